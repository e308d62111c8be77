#!/usr/bin/env bash
# Speed and memory of `r9ura master` beside libebur128's I + LRA + TP of the same file, in the same
# run, interleaved. For each input and mode: RODADAS runs of the master and of libebur128 under
# /usr/bin/time -v, each line with wall-clock, user and system seconds, peak memory (max RSS), the
# passes the search took, and the largest temporary disk the master held at once (the replay file
# and the WAV being written, polled every 0.2 s from /proc); then the best wall-clock of each and
# their ratio. The machine's load (uptime) before and after.
# Inputs (scripts/gerar-mixes-master.py writes them): rosa5min.wav (five minutes of pink noise) and,
# with --longa, longa60min.wav (sixty minutes of the loud mix, pista only; --so-longa: that alone).
# The temporary disk is polled only for the long file (the polling takes CPU from the runs).
# With R9URA_ANTES=another/r9ura in the environment, that build runs the same commands too.
# Usage: scripts/medir-velocidade-master.sh R9URA PASTA_DAS_MIXES [RODADAS] [--longa|--so-longa]
set -euo pipefail
r9ura=${1:?diga o executável r9ura}
pasta=${2:?diga a pasta das mixes (scripts/gerar-mixes-master.py)}
rodadas=${3:-3}
longa=${4:-}
aqui=$(cd "$(dirname "$0")" && pwd)
trabalho=$(mktemp -d)
trap 'rm -rf "$trabalho"' EXIT
cc -O2 -o "$trabalho/ebur128-medir" "$aqui/ebur128-medir.c" -lebur128 -lsndfile -lm

# The largest sum of sizes of the regular files the process holds open, the input excepted (its
# replay file is unnamed: it shows as "(deleted)").
vigiar() {  # vigiar PID ENTRADA ARQUIVO_DE_SAIDA
  local maior=0 soma alvo tam
  while kill -0 "$1" 2>/dev/null; do
    soma=0
    for fd in /proc/"$1"/fd/*; do
      alvo=$(readlink "$fd" 2>/dev/null) || continue
      case "$alvo" in /*) ;; *) continue ;; esac
      [ "$alvo" = "$2" ] && continue
      tam=$(stat -L -c %s "$fd" 2>/dev/null) || continue
      soma=$((soma + tam))
    done
    [ "$soma" -gt "$maior" ] && maior=$soma
    sleep 0.2
  done
  echo "$maior" >"$3"
}

campo() { awk -F': ' -v c="$1" '$1 ~ c {print $2}' "$2"; }
parede() {
  awk -F': ' '/Elapsed \(wall clock\)/ {n = split($2, p, ":"); s = 0; for (k = 1; k <= n; k++) s = s * 60 + p[k]; print s}' "$1"
}

rodar() {  # rodar NOME ENTRADA COMANDO...: one run; prints the line, leaves the wall time in $t
  local nome=$1 entrada=$2; shift 2
  /usr/bin/time -v -o "$trabalho/tempo.txt" "$@" >"$trabalho/saida.txt" 2>"$trabalho/erro.txt" &
  local pid=$!
  local filho=""
  for _ in $(seq 50); do filho=$(pgrep -P "$pid" | head -1) && [ -n "$filho" ] && break; sleep 0.02; done
  echo 0 >"$trabalho/disco.txt"
  [ -n "$filho" ] && [ -n "$vigiarDisco" ] && vigiar "$filho" "$(readlink -f "$entrada")" "$trabalho/disco.txt" &
  local vigia=$!
  wait "$pid" || { echo "$nome: falhou"; cat "$trabalho/erro.txt"; return 1; }
  wait "$vigia" 2>/dev/null || true
  t=$(parede "$trabalho/tempo.txt")
  local passadas
  passadas=$(sed -n 's/.*pronto em \([0-9]*\) passadas.*/\1/p' "$trabalho/erro.txt")
  printf '%-34s parede %7.2f s  usuário %7.2f s  sistema %6.2f s  pico %7.1f MB  passadas %-2s disco temp. %s\n' \
    "$nome" "$t" "$(campo 'User time' "$trabalho/tempo.txt")" "$(campo 'System time' "$trabalho/tempo.txt")" \
    "$(awk -F': ' '/Maximum resident/ {printf "%.1f", $2 / 1024}' "$trabalho/tempo.txt")" "${passadas:--}" \
    "$([ -n "$vigiarDisco" ] && awk '{printf "%.1f MB", $1 / 1048576}' "$trabalho/disco.txt" || echo -)"
}

comparar() {  # comparar ARQUIVO MODO
  local arq=$1 modo=$2 melhor="" melhorRef="" melhorAntes="" t
  echo "== $(basename "$arq") ($(du -m "$arq" | cut -f1) MB), $modo"
  for i in $(seq "$rodadas"); do
    rodar "r9ura master $modo ($i)" "$arq" "$r9ura" master "$arq" -o "$trabalho/m.wav" --modo "$modo"
    if [ -z "$melhor" ] || awk "BEGIN {exit !($t < $melhor)}"; then melhor=$t; fi
    if [ -n "${R9URA_ANTES:-}" ]; then
      # The other build may refuse a file (a length limit): that run is only reported.
      if rodar "antes: master $modo ($i)" "$arq" "$R9URA_ANTES" master "$arq" -o "$trabalho/a.wav" --modo "$modo"; then
        if [ -z "$melhorAntes" ] || awk "BEGIN {exit !($t < $melhorAntes)}"; then melhorAntes=$t; fi
      fi
    fi
    rodar "libebur128 I+LRA+TP ($i)" "$arq" "$trabalho/ebur128-medir" "$arq"
    if [ -z "$melhorRef" ] || awk "BEGIN {exit !($t < $melhorRef)}"; then melhorRef=$t; fi
  done
  printf 'melhor parede: master %.2f s, libebur128 %.2f s, razão %.2f' "$melhor" "$melhorRef" \
    "$(awk "BEGIN {print $melhor / $melhorRef}")"
  [ -n "$melhorAntes" ] && printf ', antes %.2f s' "$melhorAntes"
  printf '\n'
  rm -f "$trabalho/m.wav" "$trabalho/a.wav"
}

vigiarDisco=""
echo "carga antes: $(uptime)"
if [ "$longa" != "--so-longa" ]; then
  comparar "$pasta/rosa5min.wav" pista
  comparar "$pasta/rosa5min.wav" streaming
fi
if [ -n "$longa" ]; then
  vigiarDisco=1
  comparar "$pasta/longa60min.wav" pista
fi
echo "carga depois: $(uptime)"
