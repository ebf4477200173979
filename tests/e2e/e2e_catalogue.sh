#!/bin/sh
# The catalogue end to end, in the real qelbo executable under Xvfb: the owner creates a product with
# two variants in the editor, a scanner's burst on the stock list opens it, and a receive and a
# write-off in its stock panel change its stock, checked in qelbo.db. Everything lives in a temporary
# home. Clicks go to fixed points of the 1280×800 window, so the layout of the drawer is part of what
# is tested.
#
#   e2e_catalogue.sh <qelbo> <qelbo-account-service> [shots folder]
set -u

if [ "$1" != "--inside" ]; then
  exec xvfb-run -a -s "-screen 0 1600x1000x24" "$0" --inside "$1" "$2" "${3:-}"
fi
app=$2
service=$3
shots=${4:-}

. "$(dirname "$0")/e2e_home.sh"

fail() {
  echo "FAIL: $*"
  shot fail
  [ -f "$work/app.log" ] && { echo "--- app.log"; cat "$work/app.log"; }
  exit 1
}

# shot <name>: the screen as a picture, when a folder for them was given.
shot() {
  [ -n "$shots" ] && import -window root "$shots/e2e-catalogue-$1.png" 2>/dev/null
  return 0
}

# wait_sql <query> <expected>: up to 15 s for the database to answer expected.
wait_sql() {
  tries=0
  until [ "$(sqlite3 "$db" "$1" 2>/dev/null)" = "$2" ]; do
    [ $tries -ge 150 ] && fail "'$1' is '$(sqlite3 "$db" "$1" 2>&1)', not '$2'"
    sleep 0.1
    tries=$((tries + 1))
  done
  echo "ok   $1 = $2"
}

# click <x> <y>: a left click at a point of the window.
click() {
  xdotool mousemove --window "$win" "$1" "$2" click 1
  sleep 0.4
}

start_service

log="$work/app.log"
"$app" >"$log" 2>&1 &
app_pid=$!
win=$(timeout 30 xdotool search --sync --onlyvisible --name '^Qelbo$' | head -n 1)
[ -n "$win" ] || fail "no window"
xdotool windowmove "$win" 0 0 windowsize "$win" 1280 800 windowfocus --sync "$win" 2>/dev/null || true

# Register a shop, leave the tour.
wait_for "$log" "sign-in screen"
xdotool key --delay 60 Tab Tab Tab space
sleep 0.5
xdotool type --delay 40 "Anna"
xdotool key Tab
xdotool type --delay 40 "Lavka"
xdotool key --delay 60 Tab Tab
xdotool type --delay 40 "anna@lavka.ru"
xdotool key Tab
xdotool type --delay 40 "secret-42"
xdotool key Return
wait_for "$log" "tour started"
sleep 0.5
xdotool key Escape
wait_for "$log" "tour ended"
echo "ok   registered"

# A new product: its barcode typed into the code field, a title, a second variant, saved with Enter.
xdotool key ctrl+n
wait_for "$log" "opened /stock?new=1"
sleep 0.6
xdotool type --delay 150 "4600000000011"
xdotool key Return
sleep 0.8
xdotool type --delay 40 "Master i Margarita"
shot 1-new
click 893 397   # "Варианты"
shot 2-variants
click 950 480   # "Добавить вариант"
xdotool type --delay 40 "Myagkaya"
shot 3-second
# A person's Enter comes a moment after the last letter; xdotool's 40 ms can bunch on a loaded machine
# into a scanner's burst, whose Enter saves nothing.
sleep 0.3
xdotool key Return
wait_sql "SELECT COUNT(*) FROM variants v JOIN products p ON p.id = v.product_id WHERE p.title = 'Master i Margarita'" 2
wait_sql "SELECT barcode FROM variants ORDER BY id LIMIT 1" 4600000000011
wait_for "$log" "opened /stock"
sleep 0.6

# A scanner's burst on the stock list opens the product: X keycodes of 4600000000011 and Return, 10 ms
# apart. A loaded machine can stretch xdotool's 10 ms past the scanner limit of 35 ms now and then (the
# broken burst is then typed, or starts a new product); a real fault fails every attempt.
sleep 1.5
attempt=1
while :; do
  xdotool key --delay 10 13 15 19 19 19 19 19 19 19 19 19 10 10 36
  tries=0
  until grep -qF "opened /stock?p=1" "$log" || [ $tries -ge 30 ]; do sleep 0.1; tries=$((tries + 1)); done
  grep -qF "opened /stock?p=1" "$log" && break
  echo "miss burst (attempt $attempt)"
  [ $attempt -ge 5 ] && fail "no scanned product opened"
  attempt=$((attempt + 1))
  xdotool key Escape
  sleep 1
done
sleep 0.8
shot 4-open
echo "ok   the scan opened the product"

# Receive 5 into the first variant, then write 2 of it off.
click 1076 101   # "Принять"
xdotool key ctrl+a
xdotool type --delay 40 "5"
xdotool key Return
wait_sql "SELECT CAST(SUM(delta) AS INTEGER) FROM stock_movements WHERE variant_id = 1" 5
sleep 0.8
click 1193 101   # "Списать"
xdotool key ctrl+a
xdotool type --delay 40 "2"
xdotool key Return
wait_sql "SELECT CAST(SUM(delta) AS INTEGER) FROM stock_movements WHERE variant_id = 1" 3
wait_sql "SELECT kind || ':' || reason FROM stock_movements ORDER BY id DESC LIMIT 1" "writeoff:damaged"
sleep 0.8
shot 5-after
exit 0
