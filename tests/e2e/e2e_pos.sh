#!/bin/sh
# A cashier at the real cash desk under Xvfb: signs in, scans three codes at scanner speed (one the
# catalogue does not know), gives the first line 10 %, completes with Ctrl+Enter. The database then
# holds exactly one sale with the right total and items. The first sale asks to open the till's shift,
# answered by keyboard with the change in the drawer. Everything lives in a temporary home.
#
#   e2e_pos.sh <qelbo> <qelbo-account-service>           runs on its own Xvfb
#   e2e_pos.sh --inside <qelbo> <qelbo-account-service>  on the current display
set -u

if [ "$1" != "--inside" ]; then
  exec xvfb-run -a -s "-screen 0 1600x1000x24" "$0" --inside "$1" "$2"
fi
app=$2
service=$3

. "$(dirname "$0")/e2e_home.sh"

fail() {
  echo "FAIL: $*"
  for f in "$work"/*.log; do
    [ -f "$f" ] && { echo "--- $f"; cat "$f"; }
  done
  exit 1
}

sign_in_cashier
echo "ok   cashier signed in"

# The catalogue: 350,00 ₽ with 10 in stock, 1 200,00 ₽ with 4 in stock.
sqlite3 "$db" <<'SQL' || fail "catalogue not written"
INSERT INTO products (id, title, min_stock) VALUES (1, 'Азбука', 0), (2, 'Война и мир', 4);
INSERT INTO variants (id, product_id, name, barcode, purchase_price, sale_price)
  VALUES (1, 1, 'Основной', '4600000000011', 100, 35000), (2, 2, 'Основной', '4600000000028', 100, 120000);
INSERT INTO stock_movements (variant_id, delta, kind) VALUES (1, 10, 'receipt'), (2, 4, 'receipt');
SQL

xdotool key F2
wait_for "$log" "opened /pos"
sleep 0.5
# Into the focused scan field, then twice with the focus elsewhere (the window-wide listener).
scan 4600000000011
wait_for "$log" "1 lines"
xdotool key Tab Tab
sleep 0.2
scan 4609999999999
wait_for "$log" "not found: 4609999999999"
scan 4600000000028
wait_for "$log" "2 lines"
echo "ok   three scans, one unknown"

# From the scan field, Tab Tab reaches the first line's discount; Space opens it.
sleep 0.3
xdotool key Tab Tab space
sleep 0.4
xdotool type --delay 150 "10"
xdotool key Escape
sleep 0.3
xdotool key ctrl+Return
# The first sale of the day opens the shift: the change, then Tab to "Открыть смену" past "Отмена".
wait_for "$log" "asks to open a shift"
sleep 0.4
xdotool type --delay 150 "1000"
xdotool key Return
sleep 0.3
[ "$(sqlite3 "$db" "SELECT COUNT(*) FROM shifts")" = 0 ] || fail "Enter in the change opened the shift"
xdotool key Tab Tab space
wait_for "$log" "opened with 100000 kopecks"
wait_for "$log" "posted: 2 lines, 151500 kopecks"
echo "ok   shift opened by keyboard, completed with Ctrl+Enter"

sleep 0.5
[ "$(sqlite3 "$db" "SELECT COUNT(*) FROM sales")" = 1 ] || fail "not exactly one sale"
[ "$(sqlite3 "$db" "SELECT subtotal || ' ' || discount || ' ' || total FROM sales")" = "151500 0 151500" ] \
  || fail "sale: $(sqlite3 "$db" "SELECT subtotal, discount, total FROM sales")"
items=$(sqlite3 "$db" "SELECT variant_id || ':' || qty || ':' || price || ':' || discount || ':' || total FROM sale_items ORDER BY id" | tr '\n' ' ')
[ "$items" = "1:1.0:35000:3500:31500 2:1.0:120000:0:120000 " ] || fail "items: $items"
[ "$(sqlite3 "$db" "SELECT u.email FROM sales s JOIN users u ON u.id = s.user_id")" = ira@lavka.ru ] \
  || fail "sale not recorded for the cashier"
[ "$(sqlite3 "$db" "SELECT group_concat(variant_id || ':' || delta) FROM stock_movements WHERE kind = 'sale'")" = "1:-1.0,2:-1.0" ] \
  || fail "movements: $(sqlite3 "$db" "SELECT * FROM stock_movements WHERE kind = 'sale'")"
echo "ok   one sale of 1 515,00 ₽ with its two items"
[ "$(sqlite3 "$db" "SELECT s.opening_cash || ':' || u.email FROM shifts s JOIN users u ON u.id = s.opened_by WHERE s.closed_at IS NULL")" = "100000:ira@lavka.ru" ] \
  || fail "shift: $(sqlite3 "$db" "SELECT * FROM shifts")"
[ "$(sqlite3 "$db" "SELECT COUNT(*) FROM sales WHERE shift_id = (SELECT id FROM shifts)")" = 1 ] \
  || fail "the sale is not in the shift"
echo "ok   the sale is in the shift opened by the cashier"
exit 0
