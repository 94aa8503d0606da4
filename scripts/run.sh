#!/usr/bin/env bash
# Sets up, builds and runs the app: in a window on a desktop (a tablet's screen unless
# --device phone is given), else headless. Stop it with Ctrl-C or by closing the window.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh app
cmake --build build/app --target vexmo
exec build/app/vexmo "$@"
