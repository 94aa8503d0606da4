#!/usr/bin/env bash
# Runs every test that starts an X server of its own ROUNDS times (20 unless given), twice as
# many at once as the machine has cores, while unrelated X servers start and stop beside them,
# and reports the runs that lost their display. Not part of CI: a check of the tests' X servers
# on a busy machine. Run it after building the tests (the plain build unless BUILD_DIR is
# given; for the sanitizer build, export the options scripts/test.sh exports first).
# Usage: scripts/stress-display-tests.sh [BUILD_DIR] [ROUNDS]
# Exits 1 when any run lost its display, 2 on a wrong set-up.
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$PWD
build_dir=$(realpath "${1:-build/tests}")
rounds=${2:-20}
jobs=$((2 * $(nproc)))
churners=4
[ -f "$build_dir/CTestTestfile.cmake" ] || { echo "no tests built in $build_dir" >&2; exit 2; }
unset DISPLAY WAYLAND_DISPLAY

work=$(mktemp -d /tmp/stress-display.XXXXXX)
export work
echo "stress-display: logs in $work"
real_xvfb=$(command -v Xvfb)
mkdir -p "$work/runs" "$work/noting" "$work/recording"

# Stand-ins for Xvfb, found first on the tests' PATH. The noting one only writes down the test
# that started it (from its parent's command line) and fails, so that a display test ends at
# once; the recording one writes down its process id and becomes the real server.
cat >"$work/noting/Xvfb" <<END_OF_NOTING
#!/usr/bin/env bash
tr '\0' '\n' </proc/\$PPID/cmdline | sed -n 's/^--gtest_filter=//p' >>"$work/display-tests.txt"
exit 1
END_OF_NOTING
cat >"$work/recording/Xvfb" <<END_OF_RECORDING
#!/usr/bin/env bash
echo \$\$ >>"$work/test-servers.txt"
exec "$real_xvfb" "\$@"
END_OF_RECORDING
chmod +x "$work/noting/Xvfb" "$work/recording/Xvfb"

# What the build's tests are: name, working directory, environment, time limit, command.
ctest --test-dir "$build_dir" --show-only=json-v1 >"$work/tests.json"

# Writes one runner script per test into $work/runners, with its ctest environment, working
# directory and time limit: "folders F..." for the tests of the programs built from those
# source folders, "names FILE" for the tests named in FILE.
write_runners() {
  rm -rf "$work/runners"
  python3 - "$work/tests.json" "$build_dir" "$work/runners" "$@" <<'END_OF_PYTHON'
import json, os, shlex, sys
tests_json, build_dir, out, mode, *selection = sys.argv[1:]
os.makedirs(out)
if mode == "names":
    wanted = set(open(selection[0]).read().split())
for test in json.load(open(tests_json))["tests"]:
    if "command" not in test:
        continue
    folder = os.path.relpath(os.path.dirname(test["command"][0]), build_dir)
    # The test's name as its program knows it (ctest's adds a parameter's description).
    name = next((c[len("--gtest_filter="):] for c in test["command"] if c.startswith("--gtest_filter=")), test["name"])
    if (mode == "folders" and folder not in selection) or (mode == "names" and name not in wanted):
        continue
    properties = {p["name"]: p["value"] for p in test.get("properties", [])}
    command = (["env"] + properties.get("ENVIRONMENT", []) + ["timeout", "-k", "10", str(int(properties.get("TIMEOUT", 1500)))] +
               test["command"])
    with open(os.path.join(out, name.replace("/", "_") + ".sh"), "w") as runner:
        runner.write("cd " + shlex.quote(properties.get("WORKING_DIRECTORY", build_dir)) + "\n")
        runner.write("exec " + " ".join(shlex.quote(part) for part in command) + "\n")
END_OF_PYTHON
}

# Runs runner $1 as run $2, its output kept, its exit status in the log's last line.
run_one() {
  local log status
  log="$work/runs/$(basename "$1" .sh).$2.log"
  bash "$1" >"$log" 2>&1 && status=0 || status=$?
  echo "exit status $status" >>"$log"
}
export -f run_one

# The programs that may start an X server are those built from a folder whose sources use
# the tests' X server; each of their tests runs once with the noting Xvfb.
mapfile -t folders < <(grep -rlE --include='*.cpp' --include='*.h' 'VirtualDisplay|ProgramWindow' "$source_dir/tests" |
  sed "s|^$source_dir/||" | grep -v '^tests/support/' | xargs -n1 dirname | sort -u)
write_runners folders "${folders[@]}"
echo "stress-display: looking for the tests that start an X server among the $(ls "$work/runners" | wc -l) tests of ${folders[*]}"
ls "$work"/runners/*.sh | PATH="$work/noting:$PATH" xargs -P "$jobs" -I{} bash -c 'run_one {} looking'
rm -f "$work"/runs/*
touch "$work/display-tests.txt"
sort -u "$work/display-tests.txt" -o "$work/display-tests.txt"
count=$(wc -l <"$work/display-tests.txt")
((count > 0)) || { echo "stress-display: no test started an X server" >&2; exit 2; }
write_runners names "$work/display-tests.txt"

# Unrelated X servers: each churner starts one (with a short-lived client, as the tests' own
# checks are), keeps it a moment and stops it, again and again, so that display numbers are
# taken and given back throughout. A sampler notes how many X servers run on the machine.
churn() {
  local pipe number server
  while [ ! -e "$work/stop" ]; do
    pipe=$(mktemp -u "$work/churn.XXXXXX")
    mkfifo "$pipe"
    "$real_xvfb" -displayfd 3 -nolisten tcp -screen 0 640x480x24 3>"$pipe" 2>/dev/null &
    server=$!
    read -r -t 30 number <"$pipe" || number=""
    rm -f "$pipe"
    [ -z "$number" ] || DISPLAY=":$number" xdotool getdisplaygeometry >/dev/null 2>&1 || true
    echo "$number" >>"$work/churned.txt"
    sleep "0.$((RANDOM % 9 + 1))"
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
  done
}
sample() {
  while [ ! -e "$work/stop" ]; do
    ps -e -o comm= | grep -cx Xvfb >>"$work/servers-running.txt" || true
    sleep 2
  done
}
helpers=()
stop_helpers() {
  touch "$work/stop"
  wait "${helpers[@]}" 2>/dev/null || true
  # A test stopped at its time limit leaves its X server behind.
  local pid
  for pid in $(cat "$work/test-servers.txt" 2>/dev/null); do
    [ "$(cat "/proc/$pid/comm" 2>/dev/null)" != Xvfb ] || kill "$pid" 2>/dev/null || true
  done
}
trap stop_helpers EXIT
for ((i = 0; i < churners; i++)); do
  churn &
  helpers+=($!)
done
sample &
helpers+=($!)

echo "stress-display: $count tests × $rounds rounds, $jobs at once, beside $churners churners of unrelated X servers;" \
  "load $(cut -d' ' -f1-3 /proc/loadavg)"
started=$SECONDS
for ((round = 1; round <= rounds; round++)); do
  for runner in "$work"/runners/*.sh; do echo "$runner $round"; done
done | shuf | PATH="$work/recording:$PATH" xargs -P "$jobs" -L1 bash -c 'run_one "$0" "$1"'
stop_helpers
trap - EXIT

# A lost display: the test's server did not start or took no client, or the test, the program
# it started or an xdotool call could not open it.
lost='took no client|did not start|display.isRunning|cannot open the display|Can.t open display|X library answered'
failed=$(grep -L '^exit status 0$' "$work"/runs/*.log || true)
lost_runs=$([ -z "$failed" ] || grep -lE "$lost" $failed || true)
servers=$(sort -n "$work/servers-running.txt")
echo "stress-display: $(ls "$work/runs" | wc -l) runs in $((SECONDS - started)) s; load now $(cut -d' ' -f1-3 /proc/loadavg)"
echo "stress-display: the tests started $(wc -l <"$work/test-servers.txt") X servers and the churners" \
  "$(wc -l <"$work/churned.txt"); $(head -1 <<<"$servers") to $(tail -1 <<<"$servers") X servers ran on the machine"
echo "stress-display: $(grep -c . <<<"$failed") runs failed, $(grep -c . <<<"$lost_runs") of them lost their display"
for log in $failed; do
  reason=$(grep -hE "$lost" "$log" | head -1 || true)
  [ -n "$reason" ] || reason=$(grep -hE ': Failure$|exit status' "$log" | head -1 || true)
  echo "  $(basename "$log" .log): $reason"
done
[ -z "$lost_runs" ]
