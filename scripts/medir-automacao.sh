#!/usr/bin/env bash
# Whole-command time of `r9ura grafo` on a graph holding N automation events on one param (steps and
# ramps in turn, in time order, over 10 s), for each r9ura given. Prints the load with the figures.
#
#   scripts/medir-automacao.sh N R9URA [R9URA...]
set -euo pipefail
n=$1
shift
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
python3 - "$n" "$dir/grafo.json" <<'PY'
import json, sys
n = int(sys.argv[1])
ev = []
for i in range(n):
    t = 10.0 * i / n
    ev.append(["setValueAtTime" if i % 2 == 0 else "linearRampToValueAtTime", (i * 37 % 100) / 100, t])
g = {"sampleRate": 44100, "channels": 1, "length": 441000,
     "nodes": [{"id": "c", "type": "constantSource", "start": 0},
               {"id": "g", "type": "gain", "params": {"gain": {"value": 0, "events": ev}}}],
     "connections": [["c", "g"], ["g", "destination"]]}
json.dump(g, open(sys.argv[2], "w"))
PY
echo "carga: $(uptime | sed 's/.*load average: //')"
for bin in "$@"; do
    /usr/bin/time -f "$n eventos  %e s  %M KB  $bin" "$bin" grafo "$dir/grafo.json" "$dir/saida.wav" >/dev/null
done
