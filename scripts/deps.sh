#!/usr/bin/env bash
# Installs every Debian package the project needs to build and test. Idempotent: updates the
# package lists once, then installs only what is missing. Works as root or through sudo.
set -euo pipefail

PACOTES=(
  build-essential cmake ninja-build pkg-config ccache git
  libgtest-dev libgmock-dev libbenchmark-dev
  nlohmann-json3-dev libsqlite3-dev zlib1g-dev libpugixml-dev libssl-dev
  libsndfile1-dev libsoxr-dev
  librtaudio-dev librtmidi-dev libcurl4-openssl-dev libcpp-httplib-dev libbrotli-dev
  python3 python3-mido unzip sox
  libebur128-dev
  bpm-tools aubio-tools soundstretch  # scripts/comparar-bpm.py, scripts/comparar-esticar.sh
  chromium fonts-noto-color-emoji fonts-dejavu-core  # the screen's tests (tests/web, playwright-core from npm)
  sqlite3  # tests/web/semear.mjs writes a working copy into a data folder
  python3-numpy ffmpeg  # scripts/gerar-mixes-master.py, scripts/medir-teto.py
)

if [ "$(id -u)" -eq 0 ]; then SUDO=""; else SUDO="sudo"; fi

faltam=()
for p in "${PACOTES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    faltam+=("$p")
  fi
done

# Node.js and npm run the screen's tests; a machine may already have them from elsewhere.
if ! command -v node >/dev/null || ! command -v npm >/dev/null; then faltam+=(nodejs npm); fi

if [ ${#faltam[@]} -eq 0 ]; then
  echo "deps: tudo instalado"
  exit 0
fi

echo "deps: instalando ${faltam[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${faltam[@]}"
