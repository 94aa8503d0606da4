#!/usr/bin/env bash
# Builds the benchmark programs (in build/bench, optimised as the tests are) and runs every
# one of them.
# Usage: bench/run.sh
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh bench
cmake --build build/bench --target benchmarks -j 3
for program in build/bench/bench/*_bench; do
  echo "== ${program##*/}"
  "$program"
done
