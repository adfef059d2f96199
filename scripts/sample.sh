#!/usr/bin/env bash
# Sets up, builds the sample title set from samples/ with tomebox-build, and shows it.
# (Until the viewer lands, "shows" means tomebox-cli's summary of the title.)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/bootstrap.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build -j "$(nproc)"
build/tools/tomebox-cli info build/samples/letters/LETTERS.M14
