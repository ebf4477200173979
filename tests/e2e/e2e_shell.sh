#!/bin/sh
# The real qelbo executable under Xvfb, driven with xdotool as a newcomer would: register a shop,
# leave the tour with Escape, walk the places with F1–F4, then start again and land inside directly.
# Everything lives in a temporary home, so a real user's data is never touched.
#
#   e2e_shell.sh <qelbo> <qelbo-account-service>           runs on its own Xvfb
#   e2e_shell.sh --inside <qelbo> <qelbo-account-service>  on the current display
set -u

if [ "$1" != "--inside" ]; then
  exec xvfb-run -a -s "-screen 0 1600x1000x24" "$0" --inside "$1" "$2"
fi
app=$2
service=$3

. "$(dirname "$0")/e2e_home.sh"

fail() {
  echo "FAIL: $*"
  for f in "$work"/app*.log; do
    [ -f "$f" ] && { echo "--- $f"; cat "$f"; }
  done
  exit 1
}

start_service

# start_app <n>: starts the application with its log in app<n>.log and waits for its window.
start_app() {
  log="$work/app$1.log"
  "$app" >"$log" 2>&1 &
  app_pid=$!
  win=$(timeout 30 xdotool search --sync --onlyvisible --name '^Qelbo$' | head -n 1)
  [ -n "$win" ] || fail "no window"
  xdotool windowfocus --sync "$win" 2>/dev/null || true
}

stop_app() {
  kill "$app_pid"
  wait "$app_pid" 2>/dev/null
  app_pid=""
}

# press <key> <expected log text>
press() {
  xdotool key --window "$win" "$1" 2>/dev/null || xdotool key "$1"
  wait_for "$log" "$2"
  echo "ok   $1 -> $2"
}

start_app 1
wait_for "$log" "sign-in screen"
# The e-mail field has the focus; Tab twice reaches the submit button, once more the mode link.
xdotool key --delay 60 Tab Tab Tab space
sleep 0.5
xdotool type --delay 40 "Anna"
xdotool key Tab
xdotool type --delay 40 "Lavka na Sadovoi"
xdotool key --delay 60 Tab Tab
xdotool type --delay 40 "anna@lavka.ru"
xdotool key Tab
xdotool type --delay 40 "secret-42"
xdotool key Return
wait_for "$log" "signed in as owner"
wait_for "$log" "opened /stock"
wait_for "$log" "tour started, 10 steps"
echo "ok   registered, tour started"
# The tour takes the keys while it runs: right goes one step on, Escape ends it there.
sleep 0.5
xdotool key Right
sleep 0.5
press Escape "tour ended at step 2 of 10"
press F2 "opened /pos"
press F3 "opened /history"
press F4 "opened /reports"
press F1 "opened /stock"

db="$config/qelbo.db"
[ "$(sqlite3 "$db" "SELECT role FROM users WHERE email = 'anna@lavka.ru'")" = owner ] || fail "no owner row"
[ "$(sqlite3 "$db" "SELECT value FROM settings WHERE key = 'tour_done'")" = 1 ] || fail "tour not marked"
sqlite3 "$db" "SELECT value FROM settings WHERE key = 'session'" | grep -q userId || fail "no session"
stop_app

# The next start opens the application directly, without the tour.
start_app 2
wait_for "$log" "signed in as owner"
wait_for "$log" "opened /stock"
press F2 "opened /pos"
grep -q "tour started" "$log" && fail "the tour started again"
stop_app
echo "ok   restart restored the session"
exit 0
