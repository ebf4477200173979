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

work=$(mktemp -d)
service_pid=""
app_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
  [ -n "$service_pid" ] && kill "$service_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache"
export XDG_RUNTIME_DIR="$work/run" QT_QPA_PLATFORM=xcb
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
config="$XDG_CONFIG_HOME/ru.qelbo.desktop"
mkdir -p "$config"

fail() {
  echo "FAIL: $*"
  for f in "$work"/app*.log; do
    [ -f "$f" ] && { echo "--- $f"; cat "$f"; }
  done
  exit 1
}

# wait_for <file> <text>: up to 30 s for a line containing text.
wait_for() {
  tries=0
  until grep -qF -- "$2" "$1" 2>/dev/null; do
    [ $tries -ge 300 ] && fail "no '$2' in $(basename "$1")"
    sleep 0.1
    tries=$((tries + 1))
  done
}

"$service" --port 0 --db "$work/accounts.db" >"$work/service.log" 2>&1 &
service_pid=$!
wait_for "$work/service.log" "http://127.0.0.1:"
port=$(grep -o 'http://127\.0\.0\.1:[0-9]*' "$work/service.log" | head -n 1 | sed 's/.*://')
printf '[General]\naccount_service=http://127.0.0.1:%s\n' "$port" >"$config/settings.ini"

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
