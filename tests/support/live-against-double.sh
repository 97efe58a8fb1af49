#!/usr/bin/env bash
# Runs a live test program against the server double started as a program of
# its own, so the tests that need a real server are known to work end to end.
set -euo pipefail
double=$1
shift
out=$(mktemp)
# KALVEX_DOUBLE_ARGS: further options of the double (a generated library, say).
"$double" --port 0 ${KALVEX_DOUBLE_ARGS:-} > "$out" &
pid=$!
trap 'kill $pid 2>/dev/null || true; rm -f "$out"' EXIT
for _ in $(seq 1 100); do
  [ -s "$out" ] && break
  sleep 0.05
done
address=$(sed -n 1p "$out")
[ -n "$address" ] || { echo "the double did not start"; exit 1; }
# Its SlimProto port is not the usual 3483: the second line names it.
KALVEX_LIVE_SERVER=$address KALVEX_LIVE_SLIMPROTO=$(sed -n 2p "$out") "$@"
