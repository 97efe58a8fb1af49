#!/usr/bin/env bash
# The real program under a virtual X server of its own (so runs side by side
# never share a display), against the server double as a program: it must
# show the server's main menu as tabs, then end on SIGTERM with its state stored.
set -euo pipefail
kalvex=$1
double=$2
work=$(mktemp -d)
double_pid= xvfb_pid= app_pid=
cleanup() {
  for pid in $app_pid $double_pid $xvfb_pid; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Waits until the file holds a line matching the pattern (up to 20 s).
wait_for() {
  for _ in $(seq 1 400); do
    grep -q -- "$2" "$1" 2>/dev/null && return 0
    sleep 0.05
  done
  echo "timed out waiting for '$2' in $1"; cat "$1"; return 1
}

"$double" --port 0 > "$work/double.out" 2>&1 &
double_pid=$!
wait_for "$work/double.out" '^127\.0\.0\.1:'
address=$(head -n 1 "$work/double.out")

exec 3> "$work/display"
Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp > "$work/xvfb.out" 2>&1 &
xvfb_pid=$!
exec 3>&-
wait_for "$work/display" '^[0-9]'
display=:$(head -n 1 "$work/display")

KALVEX_HOME="$work/home" DISPLAY=$display QT_QPA_PLATFORM=xcb "$kalvex" "$address" > "$work/app.out" 2>&1 &
app_pid=$!
# The captured server's "Favorites" is one of its home items: the server's menu reached the tabs.
wait_for "$work/app.out" 'Main menu: .* tabs (.*favorites'
kill -TERM "$app_pid"
status=0
wait "$app_pid" || status=$?
app_pid=
[ "$status" -eq 0 ] || { echo "kalvex ended with $status"; cat "$work/app.out"; exit 1; }
[ -s "$work/home/documents/ZVCacheApp" ] || { echo "no state stored"; cat "$work/app.out"; exit 1; }
echo "window shown with the server's menu, state stored"
