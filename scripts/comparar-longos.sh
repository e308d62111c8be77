#!/usr/bin/env bash
# Long files: `r9ura esticar --modo completo` (120 -> 124 BPM) beside SoundTouch's soundstretch on
# the same 5-minute and 60-minute stereo WAVs in the same run, and `r9ura medir` beside ffmpeg's
# ebur128 meter (with true peak) on the 60-minute one. Every command runs RODADAS times under
# /usr/bin/time -v; each line gives wall-clock, user and system seconds and peak memory (max RSS)
# of every run, then the best wall-clock time. The load of the machine is printed before and after.
# The inputs are bright and not tuned for the stretcher: white noise on both channels over a square
# bass (left) and a 330 Hz sine (right), a sine sweeping 3.5 -> 4.4 kHz over the whole file, all
# pulsing at 2 Hz.
# With R9URA_ANTES=another/r9ura in the environment, that build runs the same commands too (before
# and after a change, in the same run).
# Usage: scripts/comparar-longos.sh R9URA [PASTA] [RODADAS]   (sox, soundstretch, ffmpeg: scripts/deps.sh)
set -euo pipefail
r9ura=${1:?diga o executável r9ura}
pasta=${2:-$(mktemp -d)}
rodadas=${3:-3}
mkdir -p "$pasta"

gerar() {  # gerar ARQUIVO SEGUNDOS
  [ -f "$1" ] && return
  sox -n -r 44100 -b 16 -c 2 "$1" synth "$2" square 55 sine 330 synth "$2" whitenoise mix \
    synth "$2" sine mix 3520-4400 tremolo 2 80 gain -8 2>/dev/null
}

medir() {  # medir NOME COMANDO...: RODADAS runs, then the best wall-clock
  local nome=$1; shift
  local melhor=""
  for i in $(seq "$rodadas"); do
    /usr/bin/time -v -o "$pasta/tempo.txt" "$@" >/dev/null 2>"$pasta/erro.txt" || {
      echo "$nome: falhou"; cat "$pasta/erro.txt"; return 1; }
    local parede usuario sistema rss
    parede=$(awk -F': ' '/Elapsed \(wall clock\)/ {n = split($2, p, ":"); s = 0; for (k = 1; k <= n; k++) s = s * 60 + p[k]; print s}' "$pasta/tempo.txt")
    usuario=$(awk -F': ' '/User time/ {print $2}' "$pasta/tempo.txt")
    sistema=$(awk -F': ' '/System time/ {print $2}' "$pasta/tempo.txt")
    rss=$(awk -F': ' '/Maximum resident/ {printf "%.1f", $2 / 1024}' "$pasta/tempo.txt")
    printf '%-28s rodada %d: parede %6.2f s  usuário %6.2f s  sistema %5.2f s  pico %7.1f MB\n' \
      "$nome" "$i" "$parede" "$usuario" "$sistema" "$rss"
    if [ -z "$melhor" ] || awk "BEGIN {exit !($parede < $melhor)}"; then melhor=$parede; fi
  done
  printf '%-28s melhor parede: %.2f s\n' "$nome" "$melhor"
}

echo "carga antes: $(uptime)"
for minutos in 5 60; do
  arq="$pasta/longo${minutos}min.wav"
  gerar "$arq" $((minutos * 60))
  echo "== $arq ($(soxi -d "$arq"), $(du -m "$arq" | cut -f1) MB)"
  medir "r9ura esticar ${minutos} min" "$r9ura" esticar "$arq" --bpm 120:124 --modo completo -o "$pasta/r9ura${minutos}.wav"
  if [ -n "${R9URA_ANTES:-}" ]; then
    medir "antes: esticar ${minutos} min" "$R9URA_ANTES" esticar "$arq" --bpm 120:124 --modo completo -o "$pasta/antes${minutos}.wav" || true
    rm -f "$pasta/antes${minutos}.wav"
  fi
  medir "soundstretch ${minutos} min" soundstretch "$arq" "$pasta/soundstretch${minutos}.wav" -tempo=3.3333
  rm -f "$pasta/r9ura${minutos}.wav" "$pasta/soundstretch${minutos}.wav"
done
arq="$pasta/longo60min.wav"
medir "r9ura medir 60 min" "$r9ura" medir "$arq"
[ -n "${R9URA_ANTES:-}" ] && { medir "antes: medir 60 min" "$R9URA_ANTES" medir "$arq" || true; }
medir "ffmpeg ebur128 60 min" ffmpeg -nostats -hide_banner -i "$arq" -af ebur128=peak=true -f null -
echo "carga depois: $(uptime)"
