#!/usr/bin/env bash
# Unpacks the Debian source package PKG (bookworm, the suite this machine runs) into DEST and
# prints the unpacked folder. A private apt configuration with its own deb-src list and state
# folder is used, so the system's sources and package lists stay untouched. A folder already
# unpacked by an earlier run is reused.
#   tools/debian-source.sh brotli build-windows/sources
set -euo pipefail
pkg=${1:?usage: debian-source.sh PKG DEST}
dest=${2:?usage: debian-source.sh PKG DEST}
mkdir -p "$dest"
dest=$(cd "$dest" && pwd)
existing=$(find "$dest" -maxdepth 1 -type d -name "$pkg-[0-9]*" -print -quit)
if [[ -n $existing && -f $existing/.unpacked ]]; then
  echo "$existing"
  exit 0
fi
apt_root=$dest/.apt
mkdir -p "$apt_root"/{lists/partial,archives/partial,etc/preferences.d}
cat > "$apt_root/etc/sources.list" <<SRC
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian bookworm main
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian-security bookworm-security main
SRC
opts=(-o "Dir::Etc::SourceList=$apt_root/etc/sources.list" -o "Dir::Etc::SourceParts=-"
      -o "Dir::Etc::Preferences=$apt_root/etc/preferences" -o "Dir::Etc::PreferencesParts=$apt_root/etc/preferences.d"
      -o "Dir::State::Lists=$apt_root/lists" -o "Dir::Cache=$apt_root" -o "Dir::Cache::archives=$apt_root/archives"
      -o "Debug::NoLocking=1" -o "APT::Sandbox::User=root")
if ! compgen -G "$apt_root/lists/*Sources*" >/dev/null; then
  apt-get "${opts[@]}" update -qq >&2
fi
work=$(mktemp -d "$dest/.fetch.XXXXXX")
# The security archive's sources are not always served by the mirror; then take the suite's own.
(cd "$work" && { apt-get "${opts[@]}" source -qq --download-only "$pkg" >&2 ||
  { rm -f ./*; apt-get "${opts[@]}" source -qq --download-only "$pkg/bookworm" >&2; }; })
dsc=$(find "$work" -maxdepth 1 -name "*.dsc" -print -quit)
[[ -n $dsc ]] || { echo "debian-source.sh: no source package found for $pkg" >&2; exit 1; }
(cd "$work" && dpkg-source --no-check -x "$(basename "$dsc")" >&2)
unpacked=$(find "$work" -mindepth 1 -maxdepth 1 -type d -name "$pkg-*" -print -quit)
final=$dest/$(basename "$unpacked")
rm -rf "$final"
mv "$unpacked" "$final"
touch "$final/.unpacked"
rm -rf "$work"
echo "$final"
