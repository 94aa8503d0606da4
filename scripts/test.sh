#!/usr/bin/env bash
# Sets up, builds and runs every test twice: a plain build, then one under
# AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

scripts/setup.sh tests
cmake --build build/tests
(cd build/tests && ctest --output-on-failure -j "$jobs")

scripts/setup.sh sanitize -DVEXMO_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
cmake --build build/sanitize
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
(cd build/sanitize && ctest --output-on-failure -j "$jobs")
