#!/bin/sh
# A scanner used while a box that is not meant for codes has the focus, in a real window under Xvfb:
# the owner's stock list with its goods receipt and product editor, and xdotool pressing a code's
# keys 10 ms apart and then Return, as a hardware scanner does. Scanned into a delivery line's
# quantity box, the code adds its book to the delivery; scanned into the quick-add dialog's title, the
# editor's title and the editor's purchase price, it goes nowhere. The file is then read with the
# sqlite3 program: no title changed, no quantity beyond any shop's, the receipt holds the right lines.
#
#   e2e_scan_guard.sh <window program>            runs on its own Xvfb
#   e2e_scan_guard.sh --inside <window program>   on the current display
set -u

if [ "$1" != "--inside" ]; then
  exec xvfb-run -a -s "-screen 0 1600x1000x24" "$0" --inside "$1"
fi
program=$2

work=$(mktemp -d)
pid=""
cleanup() {
  exec 3>&- 2>/dev/null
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
  [ -f "$work/window.err" ] && { echo "--- window errors"; tail -n 40 "$work/window.err"; }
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

# absent <text>: the log holds no line containing text.
absent() {
  ! grep -qF -- "$1" "$log" || fail "unexpected '$1'"
}

# say <command>: one line to the window.
say() {
  echo "$1" >&3
}

q() {
  sqlite3 "$db" "$1"
}

# burst <digits>: the X keycodes of the digits 10 ms apart, then Return, as a scanner types.
burst() {
  keys=""
  for d in $(echo "$1" | sed 's/./& /g'); do
    if [ "$d" = 0 ]; then keys="$keys 19"; else keys="$keys $((d + 9))"; fi
  done
  # shellcheck disable=SC2086
  xdotool key --delay 10 $keys 36
  sleep 0.8
}

"$program" init "$db" || fail "could not create the file"
q "INSERT INTO users (email, display_name, role) VALUES ('owner@example.ru', 'Owner', 'owner');"
user=$(q "SELECT id FROM users WHERE email = 'owner@example.ru';")
q "INSERT INTO products (title, unit) VALUES ('Master i Margarita', 'pcs');
   INSERT INTO variants (product_id, name, barcode, purchase_price, sale_price)
     VALUES (last_insert_rowid(), 'Основной', '9785389010062', 31000, 45000);
   INSERT INTO products (title, unit) VALUES ('Azbuka dlya malyshey', 'pcs');
   INSERT INTO variants (product_id, name, barcode, purchase_price, sale_price)
     VALUES (last_insert_rowid(), 'Основной', '9785521905294', 20000, 35000);"
azbuka=$(q "SELECT id FROM products WHERE title = 'Azbuka dlya malyshey';")

mkfifo "$work/commands"
"$program" "$db" "$user" <"$work/commands" >"$log" 2>"$work/window.err" &
pid=$!
exec 3>"$work/commands"
wait_for "ready"

# The delivery: one book scanned into the scan field.
say receipt
wait_for "receipt open"
burst 9785389010062
wait_for "lines=1 qty=1"

# The next book scanned while the first line's quantity box has the focus: the box keeps "1" and the
# book becomes a line of its own, as if scanned into the scan field.
say "focus receipt-qty 0"
wait_for "focused receipt-qty box=1"
burst 9785521905294
wait_for "lines=2 qty=1,1"
absent "posted"
absent "19785521905294"

# An unknown book opens the quick-add dialog; a scan into its title is taken back and only said.
say "focus receipt-scan"
wait_for "focused receipt-scan"
burst 9780306406157
wait_for "quick-add focus=quickAddTitle"
burst 9785521905294
wait_for "toast Штрихкод не принят"
xdotool type --delay 80 "Dune"
# A person's Enter comes a moment after the last letter (at once it would end a scanner's burst).
sleep 0.3
xdotool key Return
wait_for "lines=3 qty=1,1,1"

# Posted with the mouse.
say post
wait_for "post="
post=$(grep -o 'post=[0-9]*,[0-9]*' "$log" | head -n 1 | sed 's/post=//')
xdotool mousemove --sync "$(echo "$post" | cut -d, -f1)" "$(echo "$post" | cut -d, -f2)" click 1
wait_for "posted"

# The stored book's editor: a scan into its title, then into its purchase price, saves nothing and
# names the code in a toast.
say "editor $azbuka"
wait_for "editor open focus=editorTitle"
burst 9785521905294
wait_for "toast Штрихкод 9785521905294 не принят"
say "focus editor-purchase"
wait_for "focused editor-purchase box=200"
burst 9785521905294
absent "saved"
say quit
wait_for "bye"
wait "$pid"
pid=""

titles=$(q "SELECT group_concat(title, '|') FROM (SELECT title FROM products ORDER BY id);")
[ "$titles" = "Master i Margarita|Azbuka dlya malyshey|Dune" ] || fail "titles: $titles"
echo "ok   titles unchanged: $titles"
[ "$(q "SELECT COUNT(*) FROM stock_movements WHERE abs(delta) > 999999;")" = 0 ] || fail "an absurd quantity"
[ "$(q "SELECT purchase_price FROM variants WHERE barcode = '9785521905294';")" = 20000 ] \
  || fail "purchase price changed"
[ "$(q 'SELECT COUNT(*) FROM receipts;')" = 1 ] || fail "receipts: $(q 'SELECT COUNT(*) FROM receipts;')"
rows=$(q "SELECT v.barcode || ':' || m.delta || ':' || i.purchase_price
          FROM stock_movements m JOIN variants v ON v.id = m.variant_id
          JOIN receipt_items i ON i.receipt_id = m.receipt_id AND i.variant_id = m.variant_id
          ORDER BY m.id;")
expected="9785389010062:1.0:31000
9785521905294:1.0:20000
9780306406157:1.0:0"
[ "$rows" = "$expected" ] || fail "receipt lines: $rows"
echo "ok   receipt lines: $(echo "$rows" | tr '\n' ' ')"
exit 0
