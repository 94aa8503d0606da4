#!/usr/bin/env bash
# Sets up, builds and runs the app. Stop it with Ctrl-C.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh app
cmake --build build/app --target vexmo
exec build/app/vexmo "$@"
