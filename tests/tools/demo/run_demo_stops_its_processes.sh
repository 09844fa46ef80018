#!/usr/bin/env bash
# Runs tools/demo/run-demo in a session of its own three ways (the demo
# succeeds, the demo fails, the run is interrupted as Ctrl-C would) and fails
# when any process of that session outlives the run.
#
#   run_demo_stops_its_processes.sh RUN_DEMO BUILD
set -uo pipefail
RUN_DEMO="$1"
BUILD="$2"
SCRATCH="$(mktemp -d)"
trap 'rm -rf "$SCRATCH"' EXIT
FAILED=0

# A build tree with the real peers and the given program in the demo's place.
fake_build() {
  local tree="$SCRATCH/$1" program="$2"
  mkdir -p "$tree/tools/msgserver" "$tree/tools/restpeer" "$tree/tools/demo"
  ln -s "$BUILD/tools/msgserver/msgserver" "$tree/tools/msgserver/msgserver"
  ln -s "$BUILD/tools/restpeer/restpeer" "$tree/tools/restpeer/restpeer"
  printf '#!/bin/sh\n%s\n' "$program" >"$tree/tools/demo/demo"
  chmod +x "$tree/tools/demo/demo"
  echo "$tree"
}

# check NAME EXPECTED_STATUS TREE: runs run-demo as a session leader, so the
# session id is its pid, then looks for anything left in that session.
check() {
  local name="$1" expected="$2" tree="$3"
  setsid --wait bash -c 'echo $$ >"$0"; exec "$1" "$2"' "$SCRATCH/$name.sid" "$RUN_DEMO" "$tree" \
    >"$SCRATCH/$name.log" 2>&1
  local status=$?
  local sid
  sid="$(cat "$SCRATCH/$name.sid")"
  local left
  left="$(ps -e -o sid=,pid=,args= | awk -v sid="$sid" '$1 == sid')"
  if [ "$status" != "$expected" ]; then
    echo "$name: exit status $status, expected $expected"; cat "$SCRATCH/$name.log"; FAILED=1
  fi
  if [ -n "$left" ]; then
    echo "$name: processes left running:"; echo "$left"; FAILED=1
    for pid in $(echo "$left" | awk '{print $2}'); do kill "$pid" 2>/dev/null; done
  fi
}

check success 0 "$BUILD"
check failure 3 "$(fake_build failure 'exit 3')"
# The demo stand-in sends SIGINT to its whole process group, as a terminal
# does on Ctrl-C; the run ends with the interrupt's status.
check interrupt 130 "$(fake_build interrupt 'kill -INT 0; exec sleep 30')"

[ "$FAILED" = 0 ] && echo "run-demo left no process behind"
exit "$FAILED"
