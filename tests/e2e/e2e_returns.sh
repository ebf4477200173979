#!/bin/sh
# A return at the real cash desk under Xvfb: a cashier sells two receipts, opens the return with F6,
# finds the first receipt by its number, takes two of its books back and confirms with Ctrl+Enter.
# qelbo.db then holds one return of the first sale with its two items, its refund in cash and the
# books back in stock. Everything lives in a temporary home.
#
#   e2e_returns.sh <qelbo> <qelbo-account-service>           runs on its own Xvfb
#   e2e_returns.sh --inside <qelbo> <qelbo-account-service>  on the current display
set -u

if [ "$1" != "--inside" ]; then
  exec xvfb-run -a -s "-screen 0 1600x1000x24" "$0" --inside "$1" "$2"
fi
app=$2
service=$3

. "$(dirname "$0")/e2e_home.sh"

sign_in_cashier
echo "ok   cashier signed in"

# 350,00 ₽ with 10 in stock, 1 200,00 ₽ with 4 in stock.
sqlite3 "$db" <<'SQL' || fail "catalogue not written"
INSERT INTO products (id, title, min_stock) VALUES (1, 'Азбука', 0), (2, 'Война и мир', 0);
INSERT INTO variants (id, product_id, name, barcode, purchase_price, sale_price)
  VALUES (1, 1, 'Основной', '4600000000011', 100, 35000), (2, 2, 'Основной', '4600000000028', 100, 120000);
INSERT INTO stock_movements (variant_id, delta, kind) VALUES (1, 10, 'receipt'), (2, 4, 'receipt');
SQL

xdotool key F2
wait_for "$log" "opened /pos"
sleep 0.5
# The first receipt: two of the first book and one of the second; the second receipt: one book.
scan 4600000000011
wait_for "$log" "1 lines"
scan 4600000000011
scan 4600000000028
wait_for "$log" "2 lines"
sleep 0.3
xdotool key ctrl+Return
# The first sale of the day opens the till's shift.
open_shift 1000
wait_for "$log" "posted: 2 lines, 190000 kopecks"
sleep 0.5
scan 4600000000011
wait_count "variant 1 added, 1 lines" 3
sleep 0.3
xdotool key ctrl+Return
wait_for "$log" "posted: 1 lines, 35000 kopecks"
[ "$(q "SELECT group_concat(receipt_no) FROM (SELECT receipt_no FROM sales ORDER BY id)")" = "1,2" ] \
  || fail "receipt numbers: $(q "SELECT id, receipt_no FROM sales")"
echo "ok   two receipts sold, numbered 1 and 2"

# F6 from the cash desk; the number typed and Enter find the first receipt; its first line gets 2.
sleep 0.5
xdotool key F6
wait_for "$log" "return drawer opened"
sleep 0.5
xdotool type --delay 40 "000001"
xdotool key Return
wait_for "$log" "return: sale 1 shown, 2 lines"
sleep 0.5
# The focus is in the first line's quantity: its text goes, the two comes.
xdotool key ctrl+a BackSpace
xdotool type --delay 150 "2"
sleep 0.3
# Enter alone confirms nothing.
xdotool key Return
sleep 0.5
[ "$(q "SELECT COUNT(*) FROM returns")" = 0 ] || fail "Enter alone stored a return"
# A scanner's burst into the quantity is taken back and stores nothing either.
scan 4600000000028
sleep 0.5
[ "$(q "SELECT COUNT(*) FROM returns")" = 0 ] || fail "a scan stored a return"
xdotool key ctrl+Return
wait_for "$log" "posted: 70000 kopecks"
echo "ok   two books of the first receipt returned with Ctrl+Enter"

sleep 0.5
[ "$(q "SELECT COUNT(*) FROM returns")" = 1 ] || fail "not exactly one return"
[ "$(q "SELECT sale_id || ' ' || refund_cash || ' ' || refund_card FROM returns")" = "1 70000 0" ] \
  || fail "return: $(q "SELECT * FROM returns")"
[ "$(q "SELECT u.email FROM returns r JOIN users u ON u.id = r.user_id")" = ira@lavka.ru ] \
  || fail "return not recorded for the cashier"
items=$(q "SELECT r.variant_id || ':' || r.qty || ':' || r.refund_kopecks || ':' || r.damaged || ':' || i.sale_id FROM return_items r JOIN sale_items i ON i.id = r.sale_item_id ORDER BY r.id" | tr '\n' ' ')
[ "$items" = "1:2.0:70000:0:1 " ] || fail "return items: $items"
[ "$(q "SELECT group_concat(variant_id || ':' || delta) FROM stock_movements WHERE kind = 'return' AND return_id = 1")" = "1:2.0" ] \
  || fail "movements: $(q "SELECT * FROM stock_movements WHERE kind = 'return'")"
[ "$(q "SELECT qty FROM stock_totals WHERE variant_id = 1")" = "9.0" ] \
  || fail "stock of the first book: $(q "SELECT * FROM stock_totals")"
echo "ok   one return of 700,00 ₽ in cash, the two books back in stock"
exit 0
