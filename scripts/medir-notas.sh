#!/usr/bin/env bash
# A hostile project: one synth track whose clip holds N long notes sounding together (every one
# lasts to the end of its 8-bar clip), rendered with `r9ura render` by each r9ura given. Prints
# wall time, peak memory and exit code with the load. The template is the program's own demo.
#
#   scripts/medir-notas.sh N R9URA [R9URA...]
set -uo pipefail
n=$1
shift
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
"$1" demo -o "$dir/demo.r9uvo" >/dev/null
python3 - "$n" "$dir/demo.r9uvo" "$dir/hostil.r9uvo" <<'PY'
import json, sys
n = int(sys.argv[1])
d = json.load(open(sys.argv[2]))
p = d["projeto"]
synth = next(f for f in p["faixas"] if f["tipo"] == "synth")
notas = [{"p": 36 + i % 48, "t": i % 128, "d": 128 - i % 128, "v": 0.8} for i in range(n)]
synth["clipes"] = [{"id": "chostil", "ini": 0, "comp": 8, "len": 8, "notas": notas}]
p["faixas"] = [synth]
p["compassos"] = 8
p["secoes"] = []
p["loop"] = {"ini": 0, "fim": 8, "on": False}
json.dump(d, open(sys.argv[3], "w"))
PY
echo "carga: $(uptime | sed 's/.*load average: //')"
for bin in "$@"; do
    /usr/bin/time -f "$n notas  %e s  %M KB  saída %x  $bin" "$bin" render "$dir/hostil.r9uvo" -o "$dir/saida.wav" \
        >/dev/null 2>"$dir/erro" || true
    tail -n 2 "$dir/erro"
done
