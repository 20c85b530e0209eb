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

# The whole update. Two releases, each a .msi holding the stand-in for a product (and folder) of
# its own, signed as a release is ("velmo 0.6.0 windows-x86_64") with a key made here.
release=$work/release
mkdir -p "$release"
minisign -G -W -p "$work/release.pub" -s "$work/release.key" >/dev/null
# wixl looks a file up relative to the folder it runs in.
cp "$tests/velmo-standin.exe" "$work/velmo-standin.exe"
make_release() {  # make_release NAME PRODUCT UPGRADE-GUID COMPONENT-GUID
  (cd "$work" && wixl -D StandIn=velmo-standin.exe -D "Product=$2" -D "UpgradeCode=$3" -D "ComponentGuid=$4" \
    -o "$release/$1.msi" "$root/tests/updater/windows/standin.wxs")
  minisign -S -s "$work/release.key" -m "$release/$1.msi" -t "velmo 0.6.0 windows-x86_64" >/dev/null
}
make_release velmo-0.6.0 "Velmo Update Test" 6F1C2B0E-5B7A-4C1D-9E2F-3A4B5C6D7E8F 2D3E4F50-6172-4839-9A0B-1C2D3E4F5061
make_release velmo-0.6.0-ended "Velmo Update Test Ended" 7A2D3C1F-6C8B-4D2E-8F3A-4B5C6D7E8F90 \
  3E4F5061-7283-494A-8B1C-2D3E4F506172
make_release velmo-0.6.0-elsewhere "Velmo Update Test Elsewhere" 8B3E4D20-7D9C-4E3F-9A4B-5C6D7E8F90A1 \
  4F506172-8394-4A5B-9C2D-3E4F50617283
rm "$work/release.key"
start_server release "$release"
"$wine" "$tests/velmo-trust-test-ca.exe" "$work/release/ca.pem"

local_app_data=$("$wine" cmd /c echo %LOCALAPPDATA% 2>/dev/null | tr -d '\r')
temp_dir=$("$wine" winepath -u "$("$wine" cmd /c echo %TEMP% 2>/dev/null | tr -d '\r')" 2>/dev/null)
started=$work/started.txt
output=
fail() { printf 'Windows update: %s\nthe app printed:\n%s\n%s\n' "$1" "$output" "${errors:-}" >&2; exit 1; }

# run_update PRODUCT MSI [VARIABLE=VALUE...]: the test app as velmo.exe where the installer
# installs, %LOCALAPPDATA%\Programs\PRODUCT (or in the folder $app_dir names, when set), updating
# itself from MSI; sets install_dir, output, errors and status. Wine's processes (the installer, a
# restarted program) are waited for.
run_update() {
  install_dir=${app_dir:-$("$wine" winepath -u "$local_app_data\\Programs\\$1" 2>/dev/null)}
  mkdir -p "$install_dir"
  cp "$tests/velmo-update-windows-e2e.exe" "$install_dir/velmo.exe"
  rm -f "$started"
  local endpoint="https://127.0.0.1:$release_https/manifest.json?platform=windows-x86_64&version=0.6.0&package=$2.msi&sig=$2.msi.minisig"
  status=0
  output=$(env "${@:3}" VELMO_TEST_UPDATER_ENDPOINT="$endpoint" VELMO_TEST_UPDATER_PUBKEY="$(cat "$work/release.pub")" \
           VELMO_E2E_STARTED="$("$wine" winepath -w "$started" 2>/dev/null)" \
           timeout 300 "$wine" "$install_dir/velmo.exe" 2>"$work/errors.txt" | tr -d '\r') || status=$?
  errors=$(tr -d '\r' < "$work/errors.txt")
  ((status != 124)) || fail "the update run was still running after 300 s"
  timeout 120 "$wineserver" -w || fail "Wine's processes were still running 120 s after the update"
}

# The velmo.exe in install_dir starts: the old test app (which says what it misses and exits 2)
# or the installed stand-in (which notes its start).
expect_startable() {
  [[ -f $install_dir/velmo.exe ]] || fail "$1: no velmo.exe is left in $install_dir ($(ls "$install_dir" | tr '\n' ' '))"
  rm -f "$started"
  local code=0
  VELMO_E2E_STARTED=$("$wine" winepath -w "$started" 2>/dev/null) timeout 60 "$wine" "$install_dir/velmo.exe" \
    >/dev/null 2>&1 || code=$?
  if cmp -s "$tests/velmo-standin.exe" "$install_dir/velmo.exe"; then
    [[ $code == 0 && -f $started ]] || fail "$1: the installed velmo.exe did not start"
  else
    cmp -s "$tests/velmo-update-windows-e2e.exe" "$install_dir/velmo.exe" || fail "$1: velmo.exe is neither build"
    [[ $code == 2 ]] || fail "$1: the old velmo.exe did not start (status $code)"
  fi
}

# 1. Check, download, verify, install. The running velmo.exe stays in place, in use: Wine's
# Windows Installer, like Windows', puts the new one there at the next Windows restart and says
# so (3010); the app tells it and does not restart the old build.
run_update "Velmo Update Test" velmo-0.6.0
((status == 0)) || fail "the update run ended with status $status"
size=$(stat -c %s "$release/velmo-0.6.0.msi")
expected="offer 0.6.0
event {\"event\":\"Started\",\"data\":{\"contentLength\":$size}}
event {\"event\":\"Finished\"}
installed for the next Windows restart"
[[ $output == "$expected" ]] || fail "unexpected steps"
expect_startable "before the Windows restart"
leftover=$(find "$temp_dir" -maxdepth 1 -name 'velmo-update-*' | head -1)
[[ -z $leftover ]] || fail "the downloaded installer was left in the temp folder: $leftover"
"$wine" reg query 'HKCU\Software\Microsoft\Installer\Products' /s 2>/dev/null | tr -d '\r' |
  grep -q "Velmo Update Test" || fail "Windows Installer has no record of the installed product"
# Wine's restart of "Windows" carries out the renames the installer left for it.
"$wine" wineboot -r >/dev/null 2>&1
timeout 120 "$wineserver" -w || true
cmp -s "$tests/velmo-standin.exe" "$install_dir/velmo.exe" || fail "after the Windows restart velmo.exe is not the new build"
expect_startable "after the Windows restart"

# 2. The app ends during the install as Velmo's exit does (its children ended, then the process):
# the installer is none of them and runs to its end, and velmo.exe was never moved, so a startable
# velmo.exe is left (the old one or the new one). The next start removes the staged .msi.
run_update "Velmo Update Test Ended" velmo-0.6.0-ended VELMO_TEST_END_DURING_INSTALL=1
((status == 3)) || fail "the app did not end during the install (status $status)"
expect_startable "after the app ended during the install"
"$wine" "$tests/velmo-update-windows-e2e.exe" >/dev/null 2>&1 || true
leftover=$(find "$temp_dir" -maxdepth 1 -name 'velmo-update-*' | head -1)
[[ -z $leftover ]] || fail "the next start left the staged installer in the temp folder: $leftover"

# 3. A Velmo started from another folder than the one its package installs into: msiexec ends
# with 0 and the new build lands in its own folder, but the velmo.exe that ran is still the old
# one, so the update is refused rather than told as done (and restarted into the old build).
app_dir=$("$wine" winepath -u 'C:\Velmo elsewhere' 2>/dev/null)
run_update "Velmo Update Test Elsewhere" velmo-0.6.0-elsewhere
app_dir=
((status == 1)) || fail "the update run into another folder ended with status $status ($errors)"
[[ $errors == 'install: El instalador terminó, pero Velmo no se actualizó en C:\Velmo elsewhere\velmo.exe.' ]] ||
  fail "the update into another folder was not refused as expected: $errors"
[[ $output != *installed* && $output != *restarted* ]] || fail "the update into another folder was told as done"
cmp -s "$tests/velmo-update-windows-e2e.exe" "$install_dir/velmo.exe" || fail "the velmo.exe that ran was changed"
elsewhere_install=$("$wine" winepath -u "$local_app_data\\Programs\\Velmo Update Test Elsewhere" 2>/dev/null)
cmp -s "$tests/velmo-standin.exe" "$elsewhere_install/velmo.exe" || fail "msiexec did not install into its own folder"
leftover=$(find "$temp_dir" -maxdepth 1 -name 'velmo-update-*' | head -1)
[[ -z $leftover ]] || fail "the refused update left the installer in the temp folder: $leftover"
echo "Windows update under Wine: checked, verified, installed by msiexec /passive /norestart for the next Windows restart, a startable velmo.exe when the app ends during the install, and no success told when the package installed elsewhere"
