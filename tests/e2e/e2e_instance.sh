#!/bin/sh
# One running copy per profile, with the real executable under Xvfb: a second start shows its message
# box, the first one hears it, and the second leaves with 0 once the box is closed with Enter. After
# the first is killed with SIGKILL (its lock file left behind) the next start opens its window.
#
#   e2e_instance.sh <qelbo>            runs on its own Xvfb
#   e2e_instance.sh --inside <qelbo>   on the current display
set -u

if [ "$1" != "--inside" ]; then
  exec xvfb-run -a -s "-screen 0 1600x1000x24" "$0" --inside "$1"
fi
app=$2

. "$(dirname "$0")/e2e_home.sh"

fail() {
  echo "FAIL: $*"
  for f in "$work"/app*.log; do
    [ -f "$f" ] && { echo "--- $f"; cat "$f"; }
  done
  exit 1
}

# A window of process $1, visible, within 30 s.
window_of() {
  timeout 30 xdotool search --sync --onlyvisible --pid "$1" --name '^Qelbo$' 2>/dev/null | head -n 1
}

"$app" >"$work/app1.log" 2>&1 &
app_pid=$!
[ -n "$(window_of $app_pid)" ] || fail "no window of the first start"
[ -f "$config/qelbo.lock" ] || fail "no lock file beside the database"
echo "ok   first start has its window and the lock"

"$app" >"$work/app2.log" 2>&1 &
second=$!
box=$(window_of $second)
[ -n "$box" ] || fail "no message box of the second start"
wait_for "$work/app1.log" "a second start asked for the window"
echo "ok   second start shows its box; the first was asked for its window"
# Keys from XTEST go to the window with the input focus (a key sent to a window is ignored).
xdotool windowfocus --sync "$box" 2>/dev/null || true
sleep 0.3
xdotool key Return
tries=0
while kill -0 "$second" 2>/dev/null; do
  [ $tries -ge 100 ] && fail "the second start did not leave after Enter"
  sleep 0.1
  tries=$((tries + 1))
done
wait "$second"
code=$?
[ "$code" -eq 0 ] || fail "the second start left with $code"
kill -0 "$app_pid" 2>/dev/null || fail "the first start is gone"
echo "ok   second start left with 0, the first still runs"

kill -9 "$app_pid"
wait "$app_pid" 2>/dev/null
[ -f "$config/qelbo.lock" ] || fail "SIGKILL should leave the lock file behind"
"$app" >"$work/app3.log" 2>&1 &
app_pid=$!
[ -n "$(window_of $app_pid)" ] || fail "no window after the first was killed"
sleep 1
kill -0 "$app_pid" 2>/dev/null || fail "the start after SIGKILL left"
grep -q "profile in use" "$work/app3.log" && fail "the start after SIGKILL found the profile taken"
echo "ok   after SIGKILL the next start takes the profile"
echo "PASS"
