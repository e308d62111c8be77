#!/usr/bin/env bash
# The screen's tests: Debian's Chromium driven by playwright-core (pinned in tests/web) under Node's
# own test runner, against `r9ura servir --saida nula` on scratch data folders. Needs the program
# built (build/dev, or R9URA=path/to/r9ura).
set -euo pipefail
cd "$(dirname "$0")/../tests/web"
if [ ! -d node_modules/playwright-core ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
  npm ci --no-audit --no-fund --loglevel=error
fi
exec node --test --test-concurrency=1 --test-reporter=spec
