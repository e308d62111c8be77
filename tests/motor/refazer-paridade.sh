#!/usr/bin/env bash
# Renders tests/motor/paridade/*.json through Chromium with the web-audio oracle into the reference
# WAVs beside them. Developer tool (needs the oracle folder and Chromium; the tests need neither).
# Write the graphs first:  R9_PARIDADE_GRAVAR=1 build/.../r9_motor_testes --gtest_filter='*Paridade*'
#
#   tests/motor/refazer-paridade.sh [ORACLE_DIR]
set -euo pipefail
AQUI="$(cd "$(dirname "$0")" && pwd)"
ORACULO="${1:-$AQUI/../../../shared/tools/webaudio-oracle}"
cd "$AQUI/paridade"
# The browser that made the references, kept beside them.
/usr/bin/chromium --version > chromium.txt
for f in *.json; do
  node "$ORACULO/render.mjs" "$f" "${f%.json}.wav" > /dev/null
  echo "${f%.json}.wav"
done
