#!/usr/bin/env bash
# Sets up, builds the viewer and the sample title set from samples/ with tomebox-build, and
# opens the sample in the viewer. Without a display it says so, prints tomebox-cli's summary
# of the sample and writes a picture of the viewer's main window (build/sample.png) instead.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/bootstrap.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build -j "$(nproc)"

# The sample title set: the first built folder below build/samples with a contents list.
sample=""
for dir in build/samples/*/; do
  if ls "$dir" | grep -qix 'contents.lkt'; then sample="${dir%/}"; break; fi
done
if [ -z "$sample" ]; then
  echo "sample.sh: no built sample title set with a contents list below build/samples" >&2
  exit 1
fi
title=$(find "$sample" -maxdepth 1 -iname '*.m14' | head -n 1)
# The viewer keeps its user folder ("mvs/") below the folder it starts in: build/, not the
# source tree.
sample_abs="$PWD/$sample"

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  cd build && exec app/tomebox "$sample_abs"
fi
echo "sample.sh: no display (neither DISPLAY nor WAYLAND_DISPLAY is set); the sample title set"
echo "is $sample. tomebox-cli's summary of it follows."
echo
build/tools/tomebox-cli info "$title"
echo
build/tools/tomebox-cli contents "$sample"
(cd build && app/tomebox --screenshot sample.png "$sample_abs")
echo
echo "sample.sh: the viewer's main window on it is in build/sample.png"
