#!/usr/bin/env bash
# Velmo's release: both packages built from a clean tree, signed, and the update manifest.
#
#   tools/release.sh --key velmo.key --pubkey velmo.pub --out DIR [--notes FILE]
#       [--base-url https://dorlemix.com/velmo/releases/<version>] [--endpoint URL] [--bootstrapper-url URL]
#       [--svn FOLDER] [--loader WebView2Loader.dll] [--bootstrapper MicrosoftEdgeWebview2Setup.exe]
#
# The tree is the committed HEAD (git archive; a tree with uncommitted changes is refused), built
# in a folder of its own: the page, build/velmo and the Windows cross build's velmo.exe, each with
# the version of CMakeLists.txt, the update endpoint and the public key given here compiled in.
# Then tools/package-deb.sh and tools/package-msi.sh make the packages and tools/release-sign.sh
# signs them and writes DIR/update.json. The signing key stays where it is (never in the
# repository); the public key given must be its public half, which is checked by verifying the
# first signature with it.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
key= pubkey= out= notes= base_url= endpoint=https://dorlemix.com/velmo/update.json
bootstrapper_url=https://dorlemix.com/velmo/MicrosoftEdgeWebview2Setup.exe
msi_options=() bootstrapper=
while (($#)); do
  case $1 in
    --key) key=$(realpath "$2") ;;
    --pubkey) pubkey=$(realpath "$2") ;;
    --out) out=$(mkdir -p "$2" && cd "$2" && pwd) ;;
    --notes) notes=$(realpath "$2") ;;
    --base-url) base_url=$2 ;;
    --endpoint) endpoint=$2 ;;
    --bootstrapper-url) bootstrapper_url=$2 ;;
    --svn | --loader) msi_options+=("$1" "$(realpath "$2")") ;;
    --bootstrapper) bootstrapper=$(realpath "$2") ;;
    *) echo "release: unknown option $1" >&2; exit 2 ;;
  esac
  shift 2
done
[[ -n $key && -n $pubkey && -n $out ]] || { echo "release: --key, --pubkey and --out are needed" >&2; exit 2; }
cd "$repo"
[[ -z $(git status --porcelain) ]] || { echo "release: the tree has uncommitted changes; commit them first" >&2; exit 1; }
version=$(sed -n 's/^project(velmo VERSION \([^ ]*\) .*/\1/p' CMakeLists.txt)
base_url=${base_url:-https://dorlemix.com/velmo/releases/$version}
# The key file's text, base64, as the build compiles it in.
pubkey_base64=$(base64 -w0 "$pubkey")
release_values=(-DVELMO_UPDATE_ENDPOINT="$endpoint" -DVELMO_UPDATER_PUBKEY="$pubkey_base64"
                -DVELMO_WEBVIEW2_BOOTSTRAPPER_URL="$bootstrapper_url")

tree=$(mktemp -d /tmp/velmo-release.XXXXXX)
trap 'rm -rf "$tree"' EXIT
git archive HEAD | tar -x -C "$tree"
echo "release: velmo $version from $(git rev-parse --short HEAD) in $tree"
(
  cd "$tree"
  tools/install-deps.sh app windows packages >/dev/null
  tools/build-ui.sh
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMO_BUILD_TESTS=OFF -DVELMO_BUILD_BENCH=OFF \
    "${release_values[@]}" >/dev/null
  cmake --build build -j "${VELMO_JOBS:-$(nproc)}" --target velmo
  source tools/windows-common.sh
  windows_configure "${release_values[@]}"
  windows_build velmo
)
deb=$(tools/package-deb.sh "$tree/build" "$tree/packages")
# The Linux updater's package is the executable itself, stripped as the .deb's is.
install -m 0755 "$tree/build/velmo" "$tree/packages/velmo"
strip --strip-unneeded "$tree/packages/velmo"
msi=$(tools/package-msi.sh "$tree/build-windows" "$tree/packages" "${msi_options[@]}")
sign=(--key "$key" --version "$version" --base-url "$base_url" --out "$out" --linux "$tree/packages/velmo"
      --windows "$msi" --deb "$deb")
[[ -z $notes ]] || sign+=(--notes "$notes")
[[ -z $bootstrapper ]] || sign+=(--bootstrapper "$bootstrapper")
tools/release-sign.sh "${sign[@]}" >/dev/null
minisign -V -q -p "$pubkey" -m "$out/velmo-$version-x64.msi" ||
  { echo "release: $pubkey is not the public half of $key" >&2; exit 1; }
echo "release: velmo $version in $out (upload its files to $base_url/ and update.json to $endpoint)"
ls -1 "$out"
