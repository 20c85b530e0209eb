#!/usr/bin/env bash
# Cross build of the back end for 64-bit Windows (mingw-w64) into build-windows/, and its tests
# under Wine in a throw-away prefix, headless. Non-zero exit on any failure.
set -euo pipefail
source "$(dirname "$0")/../windows-common.sh"
windows_configure
windows_build velmo_common velmo_os velmo_svn velmo_wp velmo_commands velmo-invoke velmo_windows_tests fake_svn
windows_prefix

"$wine" "$build/tests/windows/velmo_windows_tests.exe" --gtest_brief=1

# The command surface of the Windows build, through velmo-invoke.exe, with the fake svn.exe as
# the "svn" found on PATH (WINEPATH adds to the Windows PATH; the variables reach the fake).
fake_folder=$("$wine" winepath -w "$build/tests/windows/fake")
# Its standard output is in text mode (CR LF).
invoke() { WINEPATH=$fake_folder "$@" "$wine" "$build/tests/tools/velmo-invoke.exe" | tr -d "\r" | sort; }
expect() {
  if [[ "$1" != "$2" ]]; then
    printf 'velmo-invoke.exe under Wine answered:\n%s\nexpected:\n%s\n' "$1" "$2" >&2
    exit 1
  fi
}
status_xml='<?xml version="1.0" encoding="UTF-8"?>
<status><target path="C:\wc"><entry path="C:\wc\café.txt"><wc-status item="modified" revision="3" props="none">
<commit revision="2"><author>ana</author><date>2026-01-01T00:00:00.000000Z</date></commit></wc-status></entry></target></status>'
expect "$(printf '%s\n' '{"id":1,"cmd":"svn_check"}' \
  '{"id":2,"cmd":"open_in_tool","args":{"cmd":"C:\\tools\\open.bat","path":"C:\\wc\\a&b.txt"}}' |
  invoke env FAKE_SVN_OUT=$'1.14.2\r\n')" \
  '{"id":1,"ok":"1.14.2"}
{"id":2,"err":"No se pudo lanzar '"'"'C:\\tools\\open.bat'"'"': batch files (.bat, .cmd) cannot be used as the tool: cmd.exe would interpret characters of the file name"}'
expect "$(echo '{"id":1,"cmd":"svn_status","args":{"path":"C:\\wc"}}' | invoke env FAKE_SVN_OUT="$status_xml")" \
  '{"id":1,"ok":[{"path":"C:\\wc\\café.txt","status":"modified","revision":"3"}]}'
expect "$(echo '{"id":1,"cmd":"svn_update","args":{"path":"C:\\wc"}}' | invoke env FAKE_SVN_EXIT=3221225477)" \
  '{"id":1,"err":"svn falló (código -1073741819)"}'
echo "velmo-invoke.exe under Wine: 3 sessions as expected"
