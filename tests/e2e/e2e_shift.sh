#!/bin/sh
# A cashier's shift at the real cash desk under Xvfb, by keyboard only: the first sale opens the shift
# with 1 000 ₽ of change, three receipts are sold (cash with change, card, cash and card), 500 ₽ are
# taken out, and the shift is closed with 10 ₽ less in the drawer than it should hold. qelbo.db is read
# with sqlite3 after each step. Everything lives in a temporary home.
#
#   e2e_shift.sh <qelbo> <qelbo-account-service>           runs on its own Xvfb
#   e2e_shift.sh --inside <qelbo> <qelbo-account-service>  on the current display
set -u

if [ "$1" != "--inside" ]; then
  exec xvfb-run -a -s "-screen 0 1600x1000x24" "$0" --inside "$1" "$2"
fi
app=$2
service=$3

. "$(dirname "$0")/e2e_home.sh"
export QT_LOGGING_RULES="qelbo.focus.debug=true"

fail() {
  echo "FAIL: $*"
  for f in "$work"/*.log; do
    [ -f "$f" ] && { echo "--- $f"; tail -n 80 "$f"; }
  done
  exit 1
}

q() { sqlite3 "$db" "$1"; }
expect() {
  got=$(q "$1" 2>&1)
  [ "$got" = "$2" ] || fail "$3: '$got', expected '$2'"
}

# tab_to <name>: Tab until the focus log names the widget (at most 20 presses).
tab_to() {
  i=0
  while [ $i -lt 20 ]; do
    lines=$(wc -l <"$log")
    xdotool key Tab
    sleep 0.15
    tail -n "+$((lines + 1))" "$log" | grep "focus:" | tail -n 1 | grep -q "$1" && return 0
    i=$((i + 1))
  done
  fail "the focus never reached $1"
}

# sale_line <code> <variant>: scans the code into the cart and waits for this scan's line (the log
# has the same words from earlier receipts).
sale_line() {
  from=$(wc -l <"$log")
  scan "$1"
  tries=0
  until tail -n "+$((from + 1))" "$log" | grep -qF "variant $2 added"; do
    [ $tries -ge 300 ] && fail "variant $2 not added"
    sleep 0.1
    tries=$((tries + 1))
  done
}

sign_in_cashier

# 350,00 ₽ and 1 200,00 ₽.
q "INSERT INTO products (id, title, min_stock) VALUES (1, 'Азбука', 0), (2, 'Война и мир', 0);
INSERT INTO variants (id, product_id, name, barcode, purchase_price, sale_price)
  VALUES (1, 1, 'Основной', '4600000000011', 100, 35000), (2, 2, 'Основной', '4600000000028', 100, 120000);
INSERT INTO stock_movements (variant_id, delta, kind) VALUES (1, 10, 'receipt'), (2, 10, 'receipt');" \
  || fail "catalogue not written"
xdotool key F2
wait_for "$log" "opened /pos"
sleep 0.5

# 1. Cash, 500 ₽ handed over for 350 ₽; the sale asks to open the shift first.
sale_line 4600000000011 1
tab_to cashReceived
xdotool type --delay 150 "500"
xdotool key ctrl+Return
open_shift 1000
wait_for "$log" "posted: 1 lines, 35000 kopecks"
expect "SELECT opening_cash || ':' || (closed_at IS NULL) FROM shifts" "100000:1" "the open shift"
expect "SELECT method || ':' || amount_kopecks || ':' || cash_received || ':' || change_kopecks FROM sale_payments WHERE sale_id = 1" \
  "cash:35000:50000:15000" "first sale's payment"
echo "ok   shift opened with 1 000 ₽, a cash sale with change"

# 2. By card: the choice moves with the arrow key.
sale_line 4600000000028 2
tab_to paymentChoice
xdotool key Right
sleep 0.3
xdotool key ctrl+Return
wait_for "$log" "posted: 1 lines, 120000 kopecks"
expect "SELECT group_concat(method || ':' || amount_kopecks) FROM sale_payments WHERE sale_id = 2" "card:120000" \
  "second sale's payment"
echo "ok   a card sale"

# 3. Both: 1 000 ₽ on the card, the rest (550 ₽) in cash.
sale_line 4600000000011 1
sale_line 4600000000028 2
tab_to paymentChoice
xdotool key Right Right
sleep 0.3
tab_to cardAmount
xdotool type --delay 150 "1000"
# A scanner's burst into the card's amount (a code the shop does not know): taken back, not its text,
# and its Enter completes nothing.
scan 4609999999999
wait_for "$log" "not found: 4609999999999"
sleep 0.5
expect "SELECT COUNT(*) FROM sales" 2 "sales after a burst into the card's amount"
xdotool key ctrl+Return
wait_for "$log" "posted: 2 lines, 155000 kopecks"
expect "SELECT group_concat(method || ':' || amount_kopecks, ' ') FROM (SELECT * FROM sale_payments WHERE sale_id = 3 ORDER BY method)" \
  "card:100000 cash:55000" "third sale's payments"
expect "SELECT COUNT(*) FROM sales WHERE shift_id = 1" 3 "sales in the shift"
echo "ok   a sale by cash and card"

# 4. 500 ₽ out with a note; a scanner's burst into the amount or the note is taken back, and neither
# its Enter nor the note's posts anything.
xdotool key F8
wait_for "$log" "dialog shown: shiftDialog"
sleep 0.4
xdotool type --delay 150 "500"
scan 4609999999999
sleep 0.3
xdotool key Tab
xdotool type --delay 150 "inkassacia"
scan 4609999999999
sleep 0.3
xdotool key Return
sleep 0.3
expect "SELECT COUNT(*) FROM cash_moves" 0 "cash moves after bursts and Enter"
xdotool key Tab Tab space
wait_for "$log" "of 50000 kopecks"
expect "SELECT kind || ':' || amount || ':' || note FROM cash_moves" "out:50000:inkassacia" "the cash move"
echo "ok   500 ₽ taken out"

# 5. The close: 1 000 + 350 + 550 − 500 = 1 400 ₽ should be there; 1 390 ₽ are counted.
xdotool key F10
wait_for "$log" "dialog shown: closeShiftDialog"
sleep 0.4
xdotool type --delay 150 "1390"
scan 4609999999999
sleep 0.3
expect "SELECT COUNT(*) FROM shifts WHERE closed_at IS NULL" 1 "open shifts after a burst into the count"
xdotool key Tab Tab space
wait_for "$log" "closed, counted 139000 of 140000 kopecks"
expect "SELECT counted_cash || ':' || expected_cash || ':' || (closed_at IS NOT NULL) FROM shifts" "139000:140000:1" \
  "the closed shift"
expect "SELECT COUNT(*) FROM shifts WHERE closed_at IS NULL" 0 "open shifts"
echo "ok   closed 10 ₽ short"
exit 0
