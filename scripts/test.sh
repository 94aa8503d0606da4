#!/usr/bin/env bash
# Sets up, builds and runs every test twice: a plain build, then one under
# AddressSanitizer and UndefinedBehaviorSanitizer. Then the programs whose tests drive many
# threads (the runtime's, the settings' and the download engine's) once more under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
# The tests that need a display start an X server of their own (Xvfb -displayfd, one per
# test process); every other test must find none, also on a desktop.
unset DISPLAY WAYLAND_DISPLAY

scripts/setup.sh tests
cmake --build build/tests
(cd build/tests && ctest --output-on-failure -j "$jobs")

scripts/setup.sh sanitize -DVEXMO_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
cmake --build build/sanitize
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
(cd build/sanitize && ctest --output-on-failure -j "$jobs")

threaded=(platform_runtime_tests core_tests downloads_tests)
scripts/setup.sh tsan -DVEXMO_TSAN=ON -DCMAKE_BUILD_TYPE=Debug
cmake --build build/tsan --target "${threaded[@]}"
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
# Every test is labelled with its program's name.
labels=$(IFS='|'; echo "${threaded[*]}")
(cd build/tsan && ctest --output-on-failure -j "$jobs" -L "^($labels)\$")
