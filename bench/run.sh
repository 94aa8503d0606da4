#!/usr/bin/env bash
# Builds the benchmark programs (bench/*_bench, in build/bench, optimised as the tests are) and
# runs each in a fresh app home, which is removed afterwards.
# Usage: bench/run.sh
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh bench
# bsdtar is only the ZIP benchmark's yardstick, so it is installed here, not by setup.sh.
if ! command -v bsdtar >/dev/null; then
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq libarchive-tools
fi
cmake --build build/bench --target benchmarks

# The download comparison measures against wget too: installed for the benchmark only.
if ! command -v wget >/dev/null; then
  apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq wget ||
    echo "wget could not be installed: the download comparison leaves it out"
fi

status=0
for program in build/bench/bench/*_bench; do
  echo "== ${program##*/}"
  home=$(mktemp -d)
  VEXMO_HOME="$home" "$program" || status=1
  rm -rf "$home"
done
exit "$status"
