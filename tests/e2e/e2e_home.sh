# Sourced by the end-to-end scripts that drive the real executable: a temporary home (so a real
# user's data is never touched), its clean-up, waiting for a log line, and the development account
# service on a free port named in settings.ini, and the steps the cash-desk runs share. The script
# sets $service (and $app for sign_in_cashier and sign_in_owner).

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
db="$config/qelbo.db"

# fail <text>: says what failed, shows every log of the run and ends it. A script may define its own
# after sourcing this file.
fail() {
  echo "FAIL: $*"
  for f in "$work"/*.log; do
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

# start_service: the development account service on a free port, and the application pointed at it.
start_service() {
  "$service" --port 0 --db "$work/accounts.db" >"$work/service.log" 2>&1 &
  service_pid=$!
  wait_for "$work/service.log" "http://127.0.0.1:"
  port=$(grep -o 'http://127\.0\.0\.1:[0-9]*' "$work/service.log" | head -n 1 | sed 's/.*://')
  printf '[General]\naccount_service=http://127.0.0.1:%s\n' "$port" >"$config/settings.ini"
}

# scan <code> [ms]: the code's keys and Enter 8 ms (or ms) apart, as a hardware scanner sends them.
scan() {
  # shellcheck disable=SC2046
  xdotool key --delay "${2:-8}" $(echo "$1" | sed 's/./& /g') Return
}

# sign_in_cashier: the shop's owner registers at the service and adds a cashier; the application
# starts (its log in $log) and the cashier signs in by keyboard and leaves the tour.
sign_in_cashier() {
  start_service
  curl -sf -H 'Content-Type: application/json' \
    -d '{"email":"anna@lavka.ru","password":"secret-42","displayName":"Anna","shopName":"Lavka","businessType":"bookshop"}' \
    "http://127.0.0.1:$port/api/register" >/dev/null || fail "owner not registered"
  "$service" add-cashier --owner anna@lavka.ru --email ira@lavka.ru --name Ira --password kassa-42 \
    --db "$work/accounts.db" >"$work/add-cashier.log" 2>&1 || fail "cashier not added"
  log="$work/app.log"
  "$app" >"$log" 2>&1 &
  app_pid=$!
  win=$(timeout 30 xdotool search --sync --onlyvisible --name '^Qelbo$' | head -n 1)
  [ -n "$win" ] || fail "no window"
  xdotool windowfocus --sync "$win" 2>/dev/null || true
  wait_for "$log" "sign-in screen"
  sleep 0.3
  xdotool type --delay 40 "ira@lavka.ru"
  xdotool key Tab
  xdotool type --delay 40 "kassa-42"
  xdotool key Return
  wait_for "$log" "signed in as cashier"
  wait_for "$log" "tour started"
  sleep 0.5
  xdotool key Escape
  wait_for "$log" "tour ended"
}

# sign_in_owner: the shop's owner registers at the service; the application starts (its log in $log,
# its window $win at the top left, 1280 by 800) and the owner signs in by keyboard and leaves the tour.
sign_in_owner() {
  start_service
  curl -sf -H 'Content-Type: application/json' \
    -d '{"email":"anna@lavka.ru","password":"secret-42","displayName":"Anna","shopName":"Lavka","businessType":"bookshop"}' \
    "http://127.0.0.1:$port/api/register" >/dev/null || fail "owner not registered"
  log="$work/app.log"
  "$app" >"$log" 2>&1 &
  app_pid=$!
  win=$(timeout 30 xdotool search --sync --onlyvisible --name '^Qelbo$' | head -n 1)
  [ -n "$win" ] || fail "no window"
  xdotool windowmove "$win" 0 0 windowsize "$win" 1280 800 windowfocus --sync "$win" 2>/dev/null || true
  wait_for "$log" "sign-in screen"
  sleep 0.3
  xdotool type --delay 40 "anna@lavka.ru"
  xdotool key Tab
  xdotool type --delay 40 "secret-42"
  xdotool key Return
  wait_for "$log" "signed in as owner"
  wait_for "$log" "tour started"
  sleep 0.5
  xdotool key Escape
  wait_for "$log" "tour ended"
}

# q <sql>: one statement on qelbo.db, its rows on stdout.
q() {
  sqlite3 "$db" "$1"
}

# wait_count <text> <n>: up to 30 s for n lines of the log containing text.
wait_count() {
  tries=0
  until [ "$(grep -cF -- "$1" "$log" 2>/dev/null)" -ge "$2" ]; do
    [ $tries -ge 300 ] && fail "fewer than $2 '$1' in the log"
    sleep 0.1
    tries=$((tries + 1))
  done
}

# open_shift <roubles>: the day's first sale has asked to open the till's shift; the change in the
# drawer is typed and "Открыть смену" pressed by keyboard, past "Отмена". A person's keys go 150 ms
# apart: the X server stamps a key when it gets to it, and on a loaded machine keys typed faster
# arrive bunched, as a scanner's burst, which the amount rightly takes back.
open_shift() {
  wait_for "$log" "asks to open a shift"
  sleep 0.4
  xdotool type --delay 150 "$1"
  xdotool key Tab Tab space
  wait_for "$log" "opened with ${1}00 kopecks"
}
