#!/bin/sh
# A count of one category in the real window under Xvfb: the owner signs in, opens «Инвентаризация»
# with F11, starts a count of «Книги» by keyboard and counts the shelf with scanner bursts (one code
# the catalogue does not know). The application is then killed and started again: the open count is
# still there and counting goes on. Ctrl+Enter asks to post, naming the one book nobody counted, and
# the answer posts. qelbo.db is read with sqlite3 after each step. Everything lives in a temporary home.
#
#   e2e_stocktake.sh <qelbo> <qelbo-account-service>           runs on its own Xvfb
#   e2e_stocktake.sh --inside <qelbo> <qelbo-account-service>  on the current display
set -u

if [ "$1" != "--inside" ]; then
  exec xvfb-run -a -s "-screen 0 1600x1000x24" "$0" --inside "$1" "$2"
fi
app=$2
service=$3

. "$(dirname "$0")/e2e_home.sh"

# The window's pictures go beside the other runs' artifacts.
if [ -n "${QELBO_ARTIFACTS:-}" ]; then
  shots="$QELBO_ARTIFACTS/e2e_stocktake"
else
  shots="$(cd "$(dirname "$app")" && pwd)/e2e-artifacts/stocktake"
fi
rm -rf "$shots"
mkdir -p "$shots"

# shot <name>: the screen as a picture.
shot() {
  import -window root -crop 1280x800+0+0 "$shots/$1.png" 2>/dev/null
  return 0
}

# start_again <log>: the application started anew on its own log, its window where it was; the
# session is the one kept.
start_again() {
  log="$1"
  "$app" >"$log" 2>&1 &
  app_pid=$!
  win=$(timeout 30 xdotool search --sync --onlyvisible --name '^Qelbo$' | head -n 1)
  [ -n "$win" ] || fail "no window"
  xdotool windowmove "$win" 0 0 windowsize "$win" 1280 800 windowfocus --sync "$win" 2>/dev/null || true
  wait_for "$log" "signed in as owner"
  sleep 0.5
}

sign_in_owner
echo "ok   owner signed in"

# Three books on the shelf of «Книги» (5, 3 and 2 in the ledger) and pens of another category.
sqlite3 "$db" <<'SQL' || fail "catalogue not written"
INSERT INTO categories (id, name) VALUES (1, 'Книги'), (2, 'Ручки');
INSERT INTO products (id, title, category_id) VALUES (1, 'Азбука', 1), (2, 'Букварь', 1), (3, 'Сказки', 1),
  (4, 'Ручка', 2);
INSERT INTO variants (id, product_id, name, barcode, purchase_price, sale_price)
  VALUES (1, 1, '', '4600000000011', 10000, 35000), (2, 2, '', '4600000000028', 8000, 20000),
         (3, 3, '', '4600000000035', 9000, 25000), (4, 4, '', '4600000000042', 1000, 3000);
INSERT INTO stock_movements (variant_id, delta, kind) VALUES (1, 5, 'receipt'), (2, 3, 'receipt'),
  (3, 2, 'receipt'), (4, 10, 'receipt');
SQL

xdotool key F11
wait_for "$log" "opened /stocktake"
wait_for "$log" "counts listed: 0"
sleep 0.5
# The keyboard is at what is counted (Right moves to «Одна категория»); then the category (opened
# with Space, the first one chosen with Down and Return), then «Начать инвентаризацию».
xdotool key Right
sleep 0.3
xdotool key Tab space
sleep 0.5
xdotool key Down Return
sleep 0.3
xdotool key Tab space
wait_for "$log" "count 1 started"
wait_for "$log" "count 1 shown: 0 lines, open"
[ "$(q "SELECT scope || ' ' || category_id || ' ' || status FROM counts")" = "category 1 open" ] \
  || fail "count: $(q "SELECT * FROM counts")"
echo "ok   a count of «Книги» started"

sleep 0.5
for i in 1 2 3; do scan 4600000000011; sleep 0.15; done
wait_for "$log" "variant 1 counted 3"
scan 4600000000028
wait_for "$log" "variant 2 counted 1"
sleep 0.3
# The typed-quantity box open on «Букварь» («Указать количество» clicked), then a burst 10 ms a key:
# the code counts one more «Азбука», never lands in the box, and its Enter neither commits nor posts.
xdotool mousemove 1168 113 click 1
sleep 0.5
shot quantity-box
scan 4600000000011 10
wait_for "$log" "variant 1 counted 4"
sleep 0.5
shot quantity-box-after-burst
[ "$(q "SELECT counted FROM count_lines WHERE variant_id = 2")" = 1.0 ] \
  || fail "the burst went into the quantity box: $(q "SELECT * FROM count_lines")"
scan 4600000000999
wait_for "$log" "unknown code 4600000000999"
wait_for "$log" "variant 2 counted 1"
sleep 0.3
# No scanner's Enter posted anything.
[ "$(q "SELECT status FROM counts WHERE id = 1")" = open ] || fail "a scan posted the count"
[ "$(q "SELECT group_concat(variant_id || ':' || counted || ':' || expected, ' ') FROM (SELECT * FROM count_lines ORDER BY variant_id)")" = "1:4.0:5.0 2:1.0:3.0" ] \
  || fail "lines: $(q "SELECT * FROM count_lines")"
[ "$(q "SELECT code || ':' || scans FROM count_unknown")" = "4600000000999:1" ] \
  || fail "unknown: $(q "SELECT * FROM count_unknown")"
shot counting
echo "ok   four and one counted by scanner, the unknown code listed apart"

# Killed in the middle of the count: the count is in the file, and counting goes on after a restart.
kill -9 "$app_pid"
wait "$app_pid" 2>/dev/null
app_pid=""
start_again "$work/app2.log"
xdotool key F11
wait_for "$log" "counts listed: 1"
sleep 0.5
# The list takes the keyboard after the head's controls; Enter opens the count under it.
xdotool key Tab Tab Tab Tab
sleep 0.2
xdotool key Down Return
wait_for "$log" "count 1 shown: 2 lines, open"
sleep 0.5
scan 4600000000028
sleep 0.15
scan 4600000000028
wait_for "$log" "variant 2 counted 3"
echo "ok   the count survived the kill and went on counting"

sleep 0.3
xdotool key ctrl+Return
wait_for "$log" "count 1 asks to post, 1 uncounted"
sleep 0.5
shot post-question
# «Продолжить» holds the focus of the question.
xdotool key Return
wait_for "$log" "count 1 posted: 2 write-offs, 0 received, 1 zeroed"
sleep 0.3
[ "$(q "SELECT status FROM counts WHERE id = 1")" = posted ] || fail "not posted: $(q "SELECT * FROM counts")"
[ "$(q "SELECT group_concat(variant_id || ':' || qty, ' ') FROM (SELECT * FROM stock_totals ORDER BY variant_id)")" = "1:4.0 2:3.0 3:0.0 4:10.0" ] \
  || fail "stock: $(q "SELECT * FROM stock_totals")"
[ "$(q "SELECT group_concat(variant_id || ':' || delta || ':' || reason || ':' || count_id, ' ') FROM (SELECT * FROM stock_movements WHERE kind = 'writeoff' ORDER BY variant_id)")" = "1:-1.0:count:1 3:-2.0:count:1" ] \
  || fail "write-offs: $(q "SELECT * FROM stock_movements WHERE kind = 'writeoff'")"
[ "$(q "SELECT u.email FROM counts c JOIN users u ON u.id = c.closed_by")" = anna@lavka.ru ] \
  || fail "posting not recorded for the owner"
shot posted
echo "ok   posted: one Азбука short, the uncounted Сказки written off, the pens untouched"
exit 0
