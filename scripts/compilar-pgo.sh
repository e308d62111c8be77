#!/usr/bin/env bash
# The optimised build guided by a run of the program (build/pgo): compiles with recording on, renders
# the demo song to train it, then compiles again from the record. Every run starts from a fresh
# record, so the profile always matches the sources. Afterwards: build/pgo/src/cli/r9ura and the
# benchmarks in build/pgo/bench.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
perfil="$PWD/build/pgo/perfil"
rm -rf "$perfil"
cmake --preset pgo -DR9_PGO=gerar -DR9_PGO_DIR="$perfil" >/dev/null
cmake --build --preset pgo --target r9ura
echo "Treinando com a música de demonstração..."
treino="$(mktemp -d)"
trap 'rm -rf "$treino"' EXIT
./build/pgo/src/cli/r9ura render --demo -o "$treino/demo.wav" >/dev/null
cmake --preset pgo -DR9_PGO=usar -DR9_PGO_DIR="$perfil" >/dev/null
cmake --build --preset pgo
echo "Pronto: build/pgo/src/cli/r9ura e os benchmarks em build/pgo/bench"
