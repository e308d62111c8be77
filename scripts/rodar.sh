#!/usr/bin/env bash
# Installs what is missing, builds the program and runs the main job: the demo song written as a
# project file, opened, and rendered to a WAV.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake --preset dev >/dev/null
cmake --build --preset dev --target r9ura
mkdir -p out
R9=./build/dev/src/cli/r9ura
"$R9" demo -o out/demo.r9uvo
"$R9" info out/demo.r9uvo
"$R9" render out/demo.r9uvo -o out/demo.wav
echo "Pronto: out/demo.r9uvo e out/demo.wav"
