#!/usr/bin/env bash
# Exports the sample title set and the export showcase (a topic with a picture and a table) as
# static web sites and takes screenshots of them with headless Chromium, to see in a real
# browser what `tomebox-cli export` writes. Chromium is large, so it is installed here on
# demand, not by bootstrap.sh. The pages are opened from disk with every host name unresolvable:
# an exported site must need no network.
#
# usage: scripts/check_export_chromium.sh [build dir] [output dir]
#   writes OUTPUT/sample/, OUTPUT/showcase/ (the sites) and OUTPUT/shots/*.png
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
out=${2:-$build/export-check}
cli=$build/tools/tomebox-cli

browser=$(command -v chromium || command -v chromium-browser || true)
if [ -z "$browser" ]; then
  sudo_cmd=""; [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq --no-install-recommends chromium >/dev/null
  browser=$(command -v chromium)
fi

cmake --build "$build" --target tomebox-cli tomebox-build sample_letters >/dev/null
rm -rf "$out"
mkdir -p "$out/shots" "$out/sets"
"$build/tools/tomebox-build" "$here/tests/fixtures/export/showcase.tbs" "$out/sets/showcase" >/dev/null
QT_QPA_PLATFORM=offscreen "$cli" export "$build/samples/letters" "$out/sample"
QT_QPA_PLATFORM=offscreen "$cli" export "$out/sets/showcase" "$out/showcase"
golden=$here/../shared/golden/letters1
[ -d "$golden" ] && QT_QPA_PLATFORM=offscreen "$cli" export "$golden" "$out/golden"

profile=$(mktemp -d)
trap 'rm -rf "$profile"' EXIT
shot() {  # shot NAME PAGE WIDTH HEIGHT
  "$browser" --headless --no-sandbox --disable-gpu --hide-scrollbars --user-data-dir="$profile" \
    --host-resolver-rules="MAP * ~NOTFOUND" --window-size="$3,$4" --screenshot="$out/shots/$1.png" \
    "file://$2" >/dev/null 2>&1
  [ -s "$out/shots/$1.png" ] || { echo "check_export_chromium: no screenshot of $2" >&2; exit 1; }
  echo "$out/shots/$1.png  <- $2"
}
shot sample-index "$out/sample/index.html" 900 1100
shot sample-topics "$out/sample/topics.html" 900 900
shot sample-table "$out/sample/t3.html" 900 1100
shot showcase-picture-table "$out/showcase/t1.html" 900 1000
# The same page with its first note opened, as following the picture's popup region does.
shot showcase-note "$out/showcase/t1.html#n1" 900 1000
# The search page runs its script on the exported data (JavaScript must be on for it).
shot sample-search "$out/sample/search.html?q=made+beaver" 900 700
# A golden topic: its fonts come from the title's font table.
[ -d "$out/golden" ] && shot golden-fonts "$out/golden/t1.html" 900 700
exit 0
