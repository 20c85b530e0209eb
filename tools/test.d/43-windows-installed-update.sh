#!/usr/bin/env bash
# An installed Velmo updated end to end under Wine. velmo.exe is built twice, as 0.5.4 and 0.5.5,
# with its update endpoint and WebView2 bootstrapper URL on the local HTTPS server and the public
# half of a key made for the run; each is packaged by tools/package-msi.sh, and 0.5.5 is signed and
# offered by tools/release-sign.sh as a release is. Then, in a throw-away prefix:
#   1. msiexec installs velmo-0.5.4-x64.msi (per user): velmo.exe, resources\svn\bin\svn.exe (the
#      Windows tests' fake svn, which svn_check then runs), the Start-menu shortcut, the uninstall
#      entry;
#   2. the installed velmo.exe finds no WebView2 runtime: a bootstrapper that does not verify
#      (tampered, or another file the key signed) is never run, and the start fails with its text;
#   3. with the stand-in bootstrapper served, the first start fetches, checks and runs it silently
#      (it registers the stand-in runtime), the stand-in page checks for updates and installs 0.5.5
#      through the updater (msiexec /passive);
#   4. after Wine's restart of "Windows" the installed velmo.exe is 0.5.5 and starts, and only the
#      0.5.5 product is installed.
set -euo pipefail
source "$(dirname "$0")/../windows-common.sh"
cd "$root"
tests=$build/tests
windows_configure
windows_build webview2_standin webview2_standin_bootstrapper velmo-trust-test-ca fake_svn

work=$(mktemp -d /tmp/velmo-installed-update.XXXXXX)
server=
cleanup() {
  [[ -z $server ]] || { kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; }
  [[ -z ${prefix:-} ]] || windows_prefix_cleanup
  rm -rf "$work"
}
trap cleanup EXIT
fail() { printf 'installed update: %s\n' "$1" >&2; exit 1; }

# The release server: https_server.py serving $work/release as /files/NAME.
release=$work/release
mkdir -p "$release" "$work/server"
python3 tests/updater/https_server.py "$work/server" "$release" > "$work/server.ports" &
server=$!
for _ in $(seq 100); do [[ -s $work/server.ports ]] && break; sleep 0.1; done
read -r https _ < "$work/server.ports" || fail "the test server did not start"
files=https://127.0.0.1:$https/files

minisign -G -W -p "$work/release.pub" -s "$work/release.key" >/dev/null
# The svn.exe the packages ship in resources\svn\bin\: the Windows tests' fake svn.
mkdir -p "$work/svn"
cp "$tests/windows/fake/svn.exe" "$work/svn/svn.exe"
build_release() {  # build_release VERSION: velmo-VERSION-x64.msi in $work/packages
  windows_configure -DVELMO_VERSION="$1" -DVELMO_UPDATE_ENDPOINT="$files/update.json" \
    -DVELMO_UPDATER_PUBKEY="$(base64 -w0 "$work/release.pub")" \
    -DVELMO_WEBVIEW2_BOOTSTRAPPER_URL="$files/MicrosoftEdgeWebview2Setup.exe"
  windows_build velmo
  tools/package-msi.sh "$build" "$work/packages" --svn "$work/svn" >/dev/null
}
build_release 0.5.4
build_release 0.5.5
windows_configure  # the release values back to their defaults for the next build
bootstrapper=$tests/windows/webview2_standin_bootstrapper.exe
tools/release-sign.sh --key "$work/release.key" --version 0.5.5 --base-url "$files" --out "$release" \
  --windows "$work/packages/velmo-0.5.5-x64.msi" --bootstrapper "$bootstrapper" >/dev/null
rm "$work/release.key"
product_code() { msiinfo export "$1" Property | tr -d '\r' | sed -n 's/^ProductCode\t//p'; }
old_product=$(product_code "$work/packages/velmo-0.5.4-x64.msi")
new_product=$(product_code "$work/packages/velmo-0.5.5-x64.msi")

windows_prefix
"$wine" "$tests/updater/windows/velmo-trust-test-ca.exe" "$work/server/ca.pem"
winpath() { "$wine" winepath -w "$1" 2>/dev/null | tr -d '\r'; }
unixpath() { "$wine" winepath -u "$1" 2>/dev/null | tr -d '\r'; }
env_path() { unixpath "$("$wine" cmd /c echo "%$1%" 2>/dev/null | tr -d '\r')"; }
installed_versions() {  # the uninstall entries' "CODE VERSION" lines
  for hive in HKLM HKCU; do
    "$wine" reg query "$hive\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall" /s 2>/dev/null | tr -d '\r' |
      awk '/\\Uninstall\\\{/ { code = substr($0, index($0, "{")) } /DisplayVersion/ && code { print code, $3 }'
  done
}

# 1. The installer.
timeout 300 "$wine" msiexec /i "$(winpath "$work/packages/velmo-0.5.4-x64.msi")" /passive /norestart ||
  fail "msiexec did not install velmo-0.5.4-x64.msi (status $?)"
timeout 120 "$wineserver" -w || true
install_dir=$(env_path LOCALAPPDATA)/Programs/Velmo
exe=$install_dir/velmo.exe
[[ -f $exe ]] || fail "no velmo.exe in $install_dir"
[[ -f $install_dir/resources/svn/bin/svn.exe ]] || fail "no resources\\svn\\bin\\svn.exe in $install_dir"
[[ -f "$(env_path APPDATA)/Microsoft/Windows/Start Menu/Programs/Velmo.lnk" ]] || fail "no Start-menu shortcut"
[[ $(installed_versions) == "$old_product 0.5.4" ]] || fail "the uninstall entries are not 0.5.4's alone: $(installed_versions)"

# start SCENE NAME: the installed velmo.exe with the stand-in runtime playing SCENE; sets status,
# and leaves its log and standard error in $work/NAME.
start() {
  local case=$work/$2
  mkdir -p "$case"
  printf '%s\n' "$1" > "$case/scene.txt"
  status=0
  VELMO_STANDIN_DIR=$(winpath "$case") VELMO_STANDIN_RUNTIME=$(winpath "$tests/windows/standin/WebView2Loader.dll") \
  VELMO_STANDIN_BOOTSTRAPPER_LOG=$(winpath "$work/bootstrapper.log") FAKE_SVN_OUT=$'1.14.2\r\n' \
    timeout 300 "$wine" "$exe" < /dev/null > /dev/null 2> "$case/stderr.txt" || status=$?
  ((status != 124)) || fail "$2: velmo.exe was still running after 300 s"
  timeout 120 "$wineserver" -w || fail "$2: Wine's processes were still running 120 s after velmo.exe ended"
}
# answer LOG ID: the page's answer to call ID as JSON ([ok, value]).
answer() {
  python3 - "$1" "$2" <<'EOF'
import json, sys
for line in open(sys.argv[1], encoding="utf-8"):
    if line.startswith("post "):
        message = json.loads(line[5:])
        if message.get("id") == int(sys.argv[2]):
            print(json.dumps(message["answer"], separators=(",", ":")))
EOF
}
invoke() { printf 'message %s:{"kind":"invoke","cmd":"%s","args":%s}' "$1" "$2" "${3:-{\}}"; }

# 2. Downloaded files that do not verify are never run.
cp "$release/MicrosoftEdgeWebview2Setup.exe" "$work/saved-bootstrapper.exe"
cp "$release/MicrosoftEdgeWebview2Setup.exe.minisig" "$work/saved-bootstrapper.exe.minisig"
printf 'x' >> "$release/MicrosoftEdgeWebview2Setup.exe"
cp "$release/velmo-0.5.5-x64.msi" "$work/saved-package"
cp "$release/velmo-0.5.5-x64.msi.minisig" "$work/saved-package.minisig"
for refused in "tampered:no está firmado con la clave de Velmo; no se ha ejecutado" \
               "signed-package:el archivo descargado no es el instalador de WebView2; no se ha ejecutado"; do
  name=${refused%%:*}
  if [[ $name == signed-package ]]; then
    cp "$work/saved-package" "$release/MicrosoftEdgeWebview2Setup.exe"
    cp "$work/saved-package.minisig" "$release/MicrosoftEdgeWebview2Setup.exe.minisig"
  fi
  start "close" "$name"
  [[ $status == 101 ]] || fail "$name bootstrapper: velmo.exe ended with $status, not 101"
  grep -qF "${refused#*:}" "$work/$name/stderr.txt" || fail "$name bootstrapper: $(cat "$work/$name/stderr.txt")"
  grep -qF "El entorno WebView2 de Microsoft no está instalado y no se ha podido instalar" "$work/$name/stderr.txt" ||
    fail "$name bootstrapper: the text does not say what is missing: $(cat "$work/$name/stderr.txt")"
  [[ ! -e $work/bootstrapper.log ]] || fail "$name bootstrapper: the unverified download was run"
done
leftover=$(find "$(env_path TEMP)" -maxdepth 1 -name 'velmo-webview2-setup-*' | head -1)
[[ -z $leftover ]] || fail "a refused bootstrapper was left in the temp folder: $leftover"
cp "$work/saved-bootstrapper.exe" "$release/MicrosoftEdgeWebview2Setup.exe"
cp "$work/saved-bootstrapper.exe.minisig" "$release/MicrosoftEdgeWebview2Setup.exe.minisig"

# 3. The first start: the runtime bootstrapped, then the update.
start "$(printf '%s\n' \
  "$(invoke 1 'plugin:app|version')" 'wait "id":1,' "$(invoke 4 svn_check)" 'wait "id":4,' \
  "$(invoke 2 'plugin:updater|check')" 'wait "id":2,' \
  "$(invoke 3 'plugin:updater|download_and_install' '{"rid":1,"onEvent":"__CHANNEL__:9"}')" 'wait "id":3,' \
  close)" update
[[ $status == 0 ]] || fail "the updating start ended with $status: $(cat "$work/update/stderr.txt")"
grep -qF "/silent /install" "$work/bootstrapper.log" || fail "the bootstrapper was not run silently: $(cat "$work/bootstrapper.log")"
[[ $(grep -c . "$work/bootstrapper.log") == 1 ]] || fail "the bootstrapper ran more than once"
[[ $(answer "$work/update/log.txt" 1) == '[true,"0.5.4"]' ]] || fail "the installed build is not 0.5.4"
[[ $(answer "$work/update/log.txt" 4) == '[true,"1.14.2"]' ]] ||
  fail "svn_check did not run the installed resources\\svn\\bin\\svn.exe: $(answer "$work/update/log.txt" 4)"
offer=$(answer "$work/update/log.txt" 2)
[[ $offer == '[true,{'*'"version":"0.5.5"'* ]] || fail "the check did not offer 0.5.5: $offer"
installed=$(answer "$work/update/log.txt" 3)
case $installed in
  '[true,null]') how="installed at once" ;;
  '[true,{"restartWindows":true}]')  # in use: replaced at the next Windows restart
    how="installed for the next Windows restart"
    "$wine" wineboot -r >/dev/null 2>&1
    timeout 120 "$wineserver" -w || true ;;
  *) fail "the update did not install: $installed" ;;
esac

# 4. The installed Velmo is 0.5.5, starts, and 0.5.4 is no longer installed.
start "$(printf '%s\n' "$(invoke 1 'plugin:app|version')" 'wait "id":1,' close)" updated
[[ $status == 0 ]] || fail "the updated velmo.exe ended with $status: $(cat "$work/updated/stderr.txt")"
[[ $(answer "$work/updated/log.txt" 1) == '[true,"0.5.5"]' ]] ||
  fail "the installed velmo.exe is not 0.5.5: $(answer "$work/updated/log.txt" 1)"
[[ $(installed_versions) == "$new_product 0.5.5" ]] ||
  fail "the uninstall entries are not 0.5.5's alone (0.5.4 was $old_product): $(installed_versions)"
echo "Installed update under Wine: 0.5.4 installed by msiexec, the WebView2 bootstrapper checked before it ran, 0.5.5 $how by the updater in passive mode, and only 0.5.5 left"
