#!/usr/bin/env bash
# The Windows build's updater under Wine in a throw-away prefix: WinHTTP against the local HTTPS
# server of tests/updater/https_server.py (its CA made now and added to this prefix's trusted roots
# only), and a whole update: a small per-user .msi built with wixl, signed with a key made now,
# installed by Wine's msiexec in passive mode, then the restart into the installed executable.
set -euo pipefail
source "$(dirname "$0")/../windows-common.sh"
cd "$root"
windows_configure
windows_build velmo_updater_windows_tests velmo-trust-test-ca velmo-update-windows-e2e velmo-standin
tests=$build/tests/updater/windows
# Its null graphics driver lets the installer's progress window be "shown" without a display.
windows_prefix

work=$(mktemp -d /tmp/velmo-windows-updater.XXXXXX)
servers=()
stop_servers() {
  for pid in "${servers[@]}"; do kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; done
  windows_prefix_cleanup
  rm -rf "$work"
}
trap stop_servers EXIT

# start_server NAME FILES: https_server.py with its own CA in $work/NAME serving FILES; sets
# the ports in NAME_https and NAME_http.
start_server() {
  mkdir -p "$work/$1"
  python3 tests/updater/https_server.py "$work/$1" "$2" > "$work/$1.ports" &
  servers+=($!)
  for _ in $(seq 100); do [[ -s $work/$1.ports ]] && break; sleep 0.1; done
  read -r https http < "$work/$1.ports" || { echo "the test server $1 did not start" >&2; exit 1; }
  printf -v "$1_https" '%s' "$https"
  printf -v "$1_http" '%s' "$http"
}
fixtures=$root/tests/updater/fixtures
start_server trusted "$fixtures"
start_server untrusted "$fixtures"
"$wine" "$tests/velmo-trust-test-ca.exe" "$work/trusted/ca.pem"

VELMO_TEST_SERVER=https://127.0.0.1:$trusted_https VELMO_TEST_HTTP_PORT=$trusted_http \
VELMO_TEST_UNTRUSTED_SERVER=https://127.0.0.1:$untrusted_https \
  timeout 300 "$wine" "$tests/velmo_updater_windows_tests.exe" --gtest_brief=1

# The whole update. The release: a .msi holding the stand-in, signed with a key made here.
release=$work/release
mkdir -p "$release"
# wixl looks a file up relative to the folder it runs in.
cp "$tests/velmo-standin.exe" "$work/velmo-standin.exe"
(cd "$work" && wixl -D StandIn=velmo-standin.exe -o "$release/velmo-0.6.0.msi" "$root/tests/updater/windows/standin.wxs")
minisign -G -W -p "$work/release.pub" -s "$work/release.key" >/dev/null
minisign -S -s "$work/release.key" -m "$release/velmo-0.6.0.msi" -t "velmo 0.6.0 windows test build" >/dev/null
rm "$work/release.key"
start_server release "$release"
"$wine" "$tests/velmo-trust-test-ca.exe" "$work/release/ca.pem"

# The running build sits where the installer installs: %LOCALAPPDATA%\Programs\Velmo Update Test.
local_app_data=$("$wine" cmd /c echo %LOCALAPPDATA% 2>/dev/null | tr -d '\r')
install_dir=$("$wine" winepath -u "$local_app_data\\Programs\\Velmo Update Test" 2>/dev/null)
mkdir -p "$install_dir"
cp "$tests/velmo-update-windows-e2e.exe" "$install_dir/velmo.exe"
started=$work/started.txt
endpoint="https://127.0.0.1:$release_https/manifest.json?platform=windows-x86_64&version=0.6.0&package=velmo-0.6.0.msi&sig=velmo-0.6.0.msi.minisig"
output=
fail() { printf 'Windows update: %s\nthe app printed:\n%s\n' "$1" "$output" >&2; exit 1; }
status=0
output=$(VELMO_TEST_UPDATER_ENDPOINT=$endpoint VELMO_TEST_UPDATER_PUBKEY=$(cat "$work/release.pub") \
         VELMO_E2E_STARTED=$("$wine" winepath -w "$started" 2>/dev/null) \
         timeout 300 "$wine" "$install_dir/velmo.exe" | tr -d '\r') || status=$?
((status != 124)) || fail "the update run was still running after 300 s"
((status == 0)) || fail "the update run ended with status $status"
# The restarted stand-in and the installer service end by themselves.
timeout 120 "$wineserver" -w || fail "Wine's processes were still running 120 s after the update"
size=$(stat -c %s "$release/velmo-0.6.0.msi")
expected="offer 0.6.0
event {\"event\":\"Started\",\"data\":{\"contentLength\":$size}}
event {\"event\":\"Finished\"}
installed
restarted"
[[ $output == "$expected" ]] || fail "unexpected steps"
cmp -s "$tests/velmo-standin.exe" "$install_dir/velmo.exe" || fail "msiexec did not install the new velmo.exe"
[[ $(tr -d "\r" < "$started" 2>/dev/null) == "velmo 0.6.0 stand-in --restarted" ]] || fail "the restart did not start the installed velmo.exe"
temp_dir=$("$wine" winepath -u "$("$wine" cmd /c echo %TEMP% 2>/dev/null | tr -d '\r')" 2>/dev/null)
leftover=$(find "$temp_dir" -maxdepth 1 -name 'velmo-update-*' | head -1)
[[ -z $leftover ]] || fail "the downloaded installer was left in the temp folder: $leftover"
"$wine" reg query 'HKCU\Software\Microsoft\Installer\Products' /s 2>/dev/null | tr -d '\r' |
  grep -q "Velmo Update Test" || fail "Windows Installer has no record of the installed product"
echo "Windows update under Wine: checked, verified, installed by msiexec /passive, restarted"
