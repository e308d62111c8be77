#!/usr/bin/env bash
# Installs what is missing, builds the program and runs the main job: the demo song written as a
# project file, opened and rendered to a WAV; then the program itself, its screen served on
# 127.0.0.1 (the address is printed, and opened in the desktop's browser when there is a desktop).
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
echo "Abrindo o R9 URA: abra no navegador o endereço abaixo (Ctrl-C fecha)."
exec "$R9" servir --abrir "$@"
