#!/usr/bin/env bash
# Velmo's Debian package from a built executable:
#
#   tools/package-deb.sh BUILD-DIR OUT-DIR     # OUT-DIR/velmo_<version>_amd64.deb
#
# It installs /usr/bin/velmo, the desktop entry and the icons (hicolor theme), and the marker
# /usr/share/velmo/installed-by-package-manager, from which the updater knows that apt, not
# Velmo, updates this install. Depends: the shared libraries the executable links (as
# dpkg-shlibdeps finds them, so the packages behind tools/deps/app.txt's -dev lists) and the
# programs it runs: subversion, and ca-certificates for the update checks.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
out=$2
exe=$build/velmo
[[ -x $exe ]] || { echo "package-deb: $exe is missing: build the app first" >&2; exit 1; }
version=$(sed -n 's/^VELMO_VERSION:STRING=//p' "$build/CMakeCache.txt")
[[ -n $version ]] || { echo "package-deb: no VELMO_VERSION in $build/CMakeCache.txt" >&2; exit 1; }
arch=$(dpkg --print-architecture)

stage=$(mktemp -d /tmp/velmo-deb.XXXXXX)
trap 'rm -rf "$stage"' EXIT
tree=$stage/velmo
install -D -m 0755 "$exe" "$tree/usr/bin/velmo"
strip --strip-unneeded "$tree/usr/bin/velmo"
install -D -m 0644 /dev/stdin "$tree/usr/share/applications/com.dorlemix.velmo.desktop" <<'EOF'
[Desktop Entry]
Type=Application
Name=Velmo
GenericName=Cliente de Subversion
Comment=Copias de trabajo y repositorios de Subversion, y publicación de plugins de WordPress
Exec=velmo
Icon=velmo
Terminal=false
Categories=Development;RevisionControl;
StartupWMClass=velmo
EOF
install -D -m 0644 "$root/icons/32x32.png" "$tree/usr/share/icons/hicolor/32x32/apps/velmo.png"
install -D -m 0644 "$root/icons/128x128.png" "$tree/usr/share/icons/hicolor/128x128/apps/velmo.png"
install -D -m 0644 "$root/icons/128x128@2x.png" "$tree/usr/share/icons/hicolor/256x256/apps/velmo.png"
install -D -m 0644 /dev/stdin "$tree/usr/share/velmo/installed-by-package-manager" <<<"velmo $version"
install -D -m 0644 /dev/stdin "$tree/usr/share/doc/velmo/copyright" <<'EOF'
Velmo, a desktop Subversion client. Copyright: dorlemix.
EOF

# dpkg-shlibdeps reads a source package's control file; a minimal one in the staging folder.
mkdir -p "$stage/debian"
printf 'Source: velmo\n\nPackage: velmo\nArchitecture: any\n' > "$stage/debian/control"
libraries=$(cd "$stage" && dpkg-shlibdeps -O "velmo/usr/bin/velmo" 2>/dev/null | sed -n 's/^shlibs:Depends=//p')
[[ -n $libraries ]] || { echo "package-deb: dpkg-shlibdeps found no libraries" >&2; exit 1; }
size=$(du -sk "$tree/usr" | cut -f1)
mkdir -p "$tree/DEBIAN"
cat > "$tree/DEBIAN/control" <<EOF
Package: velmo
Version: $version
Architecture: $arch
Maintainer: dorlemix <velmo@dorlemix.com>
Installed-Size: $size
Depends: $libraries, subversion, ca-certificates
Section: vcs
Priority: optional
Homepage: https://dorlemix.com/velmo/
Description: desktop client for Subversion working copies and repositories
 Velmo runs the svn command-line client and shows working copies, history, the repository
 browser and branches, with a guided release workflow for WordPress plugins.
EOF
mkdir -p "$out"
deb=$out/velmo_${version}_${arch}.deb
dpkg-deb --root-owner-group -Zxz --build "$tree" "$deb" >/dev/null
echo "$deb"
