#!/bin/sh
# The goods receipt in a real window under Xvfb, typed with xdotool at scanner speed: a known book
# scanned twice, then a code the catalogue does not know, created on the spot through the quick-add
# dialog, and the delivery posted with the mouse. The file is then read with the sqlite3 program:
# one receipt, its two items and two ledger rows, the new book at purchase price 0.
#
#   e2e_receipt.sh <window program>            runs on its own Xvfb
#   e2e_receipt.sh --inside <window program>   on the current display
set -u

if [ "$1" != "--inside" ]; then
  exec xvfb-run -a -s "-screen 0 1600x1000x24" "$0" --inside "$1"
fi
program=$2

work=$(mktemp -d)
pid=""
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
export XDG_RUNTIME_DIR="$work/run" QT_QPA_PLATFORM=xcb
mkdir -p "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
db="$work/qelbo.db"
log="$work/window.log"

fail() {
  echo "FAIL: $*"
  [ -f "$log" ] && { echo "--- window log"; cat "$log"; }
  exit 1
}

# wait_for <text>: up to 30 s for a line of the window's log containing text.
wait_for() {
  tries=0
  until grep -qF -- "$1" "$log" 2>/dev/null; do
    [ $tries -ge 300 ] && fail "no '$1'"
    sleep 0.1
    tries=$((tries + 1))
  done
  echo "ok   $1"
}

# q <sql>: one value from the file.
q() {
  sqlite3 "$db" "$1"
}

"$program" init "$db" || fail "could not create the file"
q "INSERT INTO users (email, display_name, role) VALUES ('owner@example.ru', 'Owner', 'owner');"
user=$(q "SELECT id FROM users WHERE email = 'owner@example.ru';")
q "INSERT INTO products (title, unit) VALUES ('Master i Margarita', 'pcs');
   INSERT INTO variants (product_id, name, barcode, purchase_price, sale_price)
     VALUES (last_insert_rowid(), 'Основной', '9785389010062', 31000, 45000);"

"$program" "$db" "$user" >"$log" 2>"$work/window.err" &
pid=$!
wait_for "ready post="
post=$(grep -o 'post=[0-9]*,[0-9]*' "$log" | head -n 1 | sed 's/post=//')

xdotool type --delay 10 9785389010062
xdotool key --delay 10 Return
wait_for "lines=1 qty=1"
xdotool type --delay 10 9785389010062
xdotool key --delay 10 Return
wait_for "lines=1 qty=2"

xdotool type --delay 10 9780306406157
xdotool key --delay 10 Return
wait_for "quick-add"
sleep 0.3
xdotool type --delay 20 "Dune"
xdotool key Return
wait_for "lines=2 qty=2,1"

xdotool mousemove --sync "$(echo "$post" | cut -d, -f1)" "$(echo "$post" | cut -d, -f2)" click 1
wait_for "posted"
wait "$pid"
pid=""

[ "$(q 'SELECT COUNT(*) FROM receipts;')" = 1 ] || fail "receipts: $(q 'SELECT COUNT(*) FROM receipts;')"
[ "$(q "SELECT COUNT(*) FROM receipts WHERE user_id = $user AND supplier_id IS NULL AND note IS NULL;")" = 1 ] \
  || fail "receipt header"
rows=$(q "SELECT v.barcode || ':' || m.delta || ':' || m.kind || ':' || i.purchase_price
          FROM stock_movements m JOIN variants v ON v.id = m.variant_id
          JOIN receipt_items i ON i.receipt_id = m.receipt_id AND i.variant_id = m.variant_id
          ORDER BY m.id;")
expected="9785389010062:2.0:receipt:31000
9780306406157:1.0:receipt:0"
[ "$rows" = "$expected" ] || fail "ledger rows: $rows"
echo "ok   ledger: $(echo "$rows" | tr '\n' ' ')"
[ "$(q "SELECT p.title || ':' || v.purchase_price FROM variants v JOIN products p ON p.id = v.product_id
        WHERE v.barcode = '9780306406157';")" = "Dune:0" ] || fail "quick-added product"
echo "ok   quick-added book stored as Dune, purchase price 0"
exit 0
