#!/usr/bin/env bash
# Velmo's Windows installer from the cross build, made with wixl (tools/packaging/velmo.wxs):
#
#   tools/package-msi.sh BUILD-WINDOWS-DIR OUT-DIR [--svn FOLDER] [--loader WebView2Loader.dll]
#
# writes OUT-DIR/velmo-<version>-x64.msi (the version is the build's VELMO_VERSION). --svn names
# a folder holding a Windows svn.exe with the DLLs beside it (a Subversion command-line build for
# Windows; none is made here): its files are installed in resources\svn\bin\, where Velmo looks
# first. --loader adds WebView2Loader.dll (from Microsoft's WebView2 SDK) beside velmo.exe.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
out=$(mkdir -p "$2" && cd "$2" && pwd)
shift 2
svn_folder= loader=
while (($#)); do
  case $1 in
    --svn) svn_folder=$(cd "$2" && pwd); shift 2 ;;
    --loader) loader=$(realpath "$2"); shift 2 ;;
    *) echo "package-msi: unknown option $1" >&2; exit 2 ;;
  esac
done
exe=$build/velmo.exe
[[ -f $exe ]] || { echo "package-msi: $exe is missing: cross-build velmo first" >&2; exit 1; }
version=$(sed -n 's/^VELMO_VERSION:STRING=//p' "$build/CMakeCache.txt")
[[ -n $version ]] || { echo "package-msi: no VELMO_VERSION in $build/CMakeCache.txt" >&2; exit 1; }

# wixl looks files up relative to the folder it runs in: everything is staged in one.
stage=$(mktemp -d /tmp/velmo-msi.XXXXXX)
trap 'rm -rf "$stage"' EXIT
mkdir -p "$stage/app"
cp "$exe" "$stage/app/velmo.exe"
x86_64-w64-mingw32-strip --strip-unneeded "$stage/app/velmo.exe"
cp "$root/icons/icon.ico" "$stage/velmo.ico"
sources=("$root/tools/packaging/velmo.wxs")
with_loader=no with_svn=no
if [[ -n $loader ]]; then
  cp "$loader" "$stage/app/WebView2Loader.dll"
  with_loader=yes
fi
if [[ -n $svn_folder ]]; then
  [[ -f $svn_folder/svn.exe ]] || { echo "package-msi: $svn_folder has no svn.exe" >&2; exit 1; }
  cp -r "$svn_folder" "$stage/svn"
  (cd "$stage" && find svn -type f | sort |
    wixl-heat -p svn/ --directory-ref SVNBIN --component-group SvnFiles --var var.SvnDir --win64 > svn.wxs)
  sources+=("$stage/svn.wxs")
  with_svn=yes
fi
msi=$out/velmo-$version-x64.msi
(cd "$stage" && wixl -a x64 -D "Version=$version" -D Source=app -D Icon=velmo.ico -D "Loader=$with_loader" \
  -D "Svn=$with_svn" -D SvnDir=svn -D Win64=yes -o "$msi" "${sources[@]}" 2> "$stage/wixl.log") ||
  { cat "$stage/wixl.log" >&2; exit 1; }
echo "$msi"
