#!/usr/bin/env bash
# Sets up, builds the sample title set from samples/ and shows it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/bootstrap.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build -j "$(nproc)"
echo "The sample title set is not built yet." >&2
exit 1
