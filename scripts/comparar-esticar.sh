#!/usr/bin/env bash
# Time-stretch speed on one five-minute stereo song: r9ura esticar ("completo" and "batidas",
# 120 -> 124 BPM) against SoundTouch's soundstretch on the same file in the same run. Each
# command runs three times; the best wall-clock and CPU times count (the CPU time is the fairer
# figure on a shared machine). Both sides read and write WAV.
# Usage: scripts/comparar-esticar.sh R9URA [PASTA]   (needs sox and soundstretch: scripts/deps.sh)
set -euo pipefail
r9ura=${1:?diga o executável r9ura}
pasta=${2:-$(mktemp -d)}
mkdir -p "$pasta"
musica="$pasta/musica5min.wav"
if [ ! -f "$musica" ]; then
  # Square bass, a sine and noise hats, pulsing at 2 Hz (120 BPM), 300 s.
  sox -n -r 44100 -b 16 -c 2 "$musica" synth 300 square 55 sine 330 synth 300 whitenoise mix \
    tremolo 2 90 gain -6 2>/dev/null
fi

melhor() {  # best of three runs: wall-clock and CPU (user + system) seconds
  python3 - "$@" <<'PY'
import resource, subprocess, sys, time
parede, cpu = [], []
for _ in range(3):
    r0 = resource.getrusage(resource.RUSAGE_CHILDREN)
    t0 = time.monotonic()
    subprocess.run(sys.argv[1:], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    parede.append(time.monotonic() - t0)
    r1 = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu.append(r1.ru_utime - r0.ru_utime + r1.ru_stime - r0.ru_stime)
print("%.3f s (CPU %.3f s)" % (min(parede), min(cpu)))
PY
}

echo "arquivo: $musica ($(soxi -d "$musica"))"
echo "r9ura completo:  $(melhor "$r9ura" esticar "$musica" --bpm 120:124 --modo completo -o "$pasta/completo.wav")"
echo "r9ura batidas:   $(melhor "$r9ura" esticar "$musica" --bpm 120:124 --modo batidas -o "$pasta/batidas.wav")"
echo "soundstretch:    $(melhor soundstretch "$musica" "$pasta/soundstretch.wav" -tempo=3.3333)"
