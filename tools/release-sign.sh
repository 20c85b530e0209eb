#!/usr/bin/env bash
# Signs a release's files with minisign and writes the update manifest (tools/release.sh runs it
# after building; the Windows installed-update test runs it on its own packages):
#
#   tools/release-sign.sh --key KEY --version V --base-url URL --out DIR [--notes FILE]
#       [--linux EXECUTABLE] [--windows MSI] [--deb DEB] [--bootstrapper EXE]
#
# Each file is copied into DIR under its published name and signed (prehashed) with the trusted
# comment "velmo <V> <platform>", which the updater checks against the offered version and its
# own platform:
#   --linux    velmo-V-linux-x86_64   "velmo V linux-x86_64"   (the Linux updater's package: the
#                                                              executable itself)
#   --windows  velmo-V-x64.msi        "velmo V windows-x86_64" (the Windows updater's package)
#   --deb      velmo_V_amd64.deb      "velmo V debian-amd64"   (for apt users; no updater takes it)
#   --bootstrapper  MicrosoftEdgeWebview2Setup.exe  "velmo webview2-bootstrapper windows-x86_64"
#              (what a Windows start without the WebView2 runtime fetches, checks and runs)
# DIR/update.json then offers V with the notes and, per updater platform, the package's URL
# (URL/<name>) and its signature file in base64. The secret key never leaves KEY: minisign asks
# for its password, if it has one.
set -euo pipefail
key= version= base_url= out= notes_file= linux= windows= deb= bootstrapper=
while (($#)); do
  case $1 in
    --key) key=$2 ;;
    --version) version=$2 ;;
    --base-url) base_url=${2%/} ;;
    --out) out=$2 ;;
    --notes) notes_file=$2 ;;
    --linux) linux=$2 ;;
    --windows) windows=$2 ;;
    --deb) deb=$2 ;;
    --bootstrapper) bootstrapper=$2 ;;
    *) echo "release-sign: unknown option $1" >&2; exit 2 ;;
  esac
  shift 2
done
[[ -n $key && -n $version && -n $base_url && -n $out ]] ||
  { echo "release-sign: --key, --version, --base-url and --out are needed" >&2; exit 2; }
[[ $base_url == https://* ]] || { echo "release-sign: the packages' base URL must be https://" >&2; exit 2; }
mkdir -p "$out"

entries=()
publish() {  # publish FILE NAME COMMENT [PLATFORM]
  [[ -f $1 ]] || { echo "release-sign: $1 is missing" >&2; exit 1; }
  cp "$1" "$out/$2"
  rm -f "$out/$2.minisig"
  minisign -S -s "$key" -m "$out/$2" -t "$3" >/dev/null
  [[ -z ${4:-} ]] || entries+=("$4" "$base_url/$2" "$out/$2.minisig")
}
[[ -z $linux ]] || publish "$linux" "velmo-$version-linux-x86_64" "velmo $version linux-x86_64" linux-x86_64
[[ -z $windows ]] || publish "$windows" "velmo-$version-x64.msi" "velmo $version windows-x86_64" windows-x86_64
[[ -z $deb ]] || publish "$deb" "velmo_${version}_amd64.deb" "velmo $version debian-amd64"
[[ -z $bootstrapper ]] ||
  publish "$bootstrapper" MicrosoftEdgeWebview2Setup.exe "velmo webview2-bootstrapper windows-x86_64"

notes=
[[ -z $notes_file ]] || notes=$(cat "$notes_file")
python3 - "$out/update.json" "$version" "$notes" "${entries[@]}" <<'EOF'
import base64, datetime, json, sys
path, version, notes, rest = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:]
platforms = {}
for i in range(0, len(rest), 3):
    with open(rest[i + 2], "rb") as f:
        platforms[rest[i]] = {"url": rest[i + 1], "signature": base64.b64encode(f.read()).decode()}
manifest = {"version": version, "notes": notes,
            "pub_date": datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%dT%H:%M:%SZ"),
            "platforms": platforms}
with open(path, "w", encoding="utf-8") as f:
    json.dump(manifest, f, ensure_ascii=False, indent=2)
    f.write("\n")
EOF
echo "$out/update.json"
