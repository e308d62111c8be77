#!/usr/bin/env bash
# Installs what is missing, builds the program and runs the main job.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake --preset dev >/dev/null
cmake --build --preset dev --target r9ura
mkdir -p out
./build/dev/src/cli/r9ura demo -o out/demo.r9uvo
./build/dev/src/cli/r9ura info out/demo.r9uvo
