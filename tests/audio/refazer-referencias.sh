#!/usr/bin/env bash
# Renders every graph in graphs/ through Chromium with the web-audio oracle and writes the
# reference WAVs next to them (graphs/NAME.wav). Developer tool: needs the oracle folder and
# Chromium (run the oracle's install.sh first); the tests themselves need neither.
#
#   tests/audio/refazer-referencias.sh [ORACLE_DIR] [NAME...]
set -euo pipefail
AQUI="$(cd "$(dirname "$0")" && pwd)"
ORACULO="${1:-}"; ORACULO="${ORACULO:-$AQUI/../../../shared/tools/webaudio-oracle}"
shift || true
cd "$AQUI/graphs"
# The browser that made the references, kept beside them.
/usr/bin/chromium --version > chromium.txt
if [ "$#" -gt 0 ]; then nomes=("$@"); else nomes=(*.json); nomes=("${nomes[@]%.json}"); fi
for n in "${nomes[@]}"; do
  node "$ORACULO/render.mjs" "$n.json" "$n.wav" > /dev/null
  echo "$n.wav"
done
