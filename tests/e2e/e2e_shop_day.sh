#!/bin/sh
# A whole shop day in the real qelbo executable under Xvfb, driven with xdotool against the development
# account service on loopback, everything in a temporary home:
#
#   1. the owner registers the shop;
#   2. imports a 2 000-book catalogue from an XLSX file through the settings screen and its preview;
#   3. a cashier is added to the shop at the account service;
#   4. the cashier sells 20 receipts with scanner bursts (some with the Russian layout active, one an
#      ISBN-10 ending in X), line and receipt discounts, and one sale that takes a book below zero;
#   5. the owner takes in a delivery with a quick-added book, writes off a damaged copy, looks at the
#      history and the reports, and exports the catalogue as CSV and XLSX;
#   6. the application is stopped and started again and opens on the restored session;
#   7. with the account service stopped, both users sign in offline.
#
# With QELBO_DAY_VARIANTS=N the shop is a large one: right after the registration the application is
# started once with --demo=N, which fills the sample bookshop of N variants and 60 days of trade, and the
# day goes on over it (the checks then count what the day added to what was there). The watchdog's
# longest stall tells how the window bore the size.
#
# After each stage qelbo.db is read with sqlite3: documents, items, ledger, per-variant totals, users.
# Stages 1-5 run in the light colour scheme and 6-7 in the dark one, each screen shot on the way, so
# every screen is pictured in both. The pictures go to $QELBO_ARTIFACTS/e2e_shop_day when it is set,
# else to e2e-artifacts/shop-day in the build folder of the executable.
#
#   e2e_shop_day.sh <qelbo> <qelbo-account-service>           runs on its own Xvfb
#   e2e_shop_day.sh --inside <qelbo> <qelbo-account-service>  on the current display
set -u

if [ "$1" != "--inside" ]; then
  exec xvfb-run -a -s "-screen 0 1280x800x24" "$0" --inside "$1" "$2"
fi
app=$2
service=$3
here=$(cd "$(dirname "$0")" && pwd)
started=$(date +%s)

. "$here/e2e_home.sh"

# A scanner's keys are judged by the X server's time stamps; an X server kept waiting for the processor
# on a busy machine stamps a burst with gaps no scanner makes. Ours runs at a higher priority where that
# is allowed, like xdotool below.
for pid in $(pgrep -x Xvfb); do
  tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | grep -qF -- "Xvfb $DISPLAY " && renice -n -10 -p "$pid" >/dev/null 2>&1
done

if [ -n "${QELBO_ARTIFACTS:-}" ]; then
  shots="$QELBO_ARTIFACTS/e2e_shop_day"
else
  shots="$(cd "$(dirname "$app")" && pwd)/e2e-artifacts/shop-day"
fi
rm -rf "$shots"
mkdir -p "$shots"

# Where a key went and what the user was told, for the waits below; the watchdog reports stalls.
export QT_LOGGING_RULES="qelbo.focus.debug=true"
export QELBO_WATCHDOG=1

fail() {
  echo "FAIL: $*"
  shot fail
  cp "$work"/*.log "$shots/" 2>/dev/null
  for f in "$work"/app*.log "$work/service.log"; do
    [ -f "$f" ] && { echo "--- $(basename "$f") (last 80 lines)"; tail -n 80 "$f"; }
  done
  echo "pictures: $shots"
  exit 1
}

# shot <name>: the screen as a picture, numbered in the order taken, named after the scheme in use.
shot_no=0
scheme=light
shot() {
  # The log line came first; the frame that shows it is painted a moment later.
  sleep 0.4
  shot_no=$((shot_no + 1))
  import -window root "$shots/$(printf %02d $shot_no)-$1-$scheme.png" 2>/dev/null
  return 0
}

# q <sql>: the answer of the database file.
q() {
  sqlite3 "$db" "$1"
}

# expect <sql> <expected> <what>: the database answers expected, now.
expect() {
  got=$(q "$1" 2>&1)
  [ "$got" = "$2" ] || fail "$3: '$got', expected '$2'"
}

# wait_sql <sql> <expected> <what>: up to 30 s for the database to answer expected.
wait_sql() {
  tries=0
  until [ "$(q "$1" 2>/dev/null)" = "$2" ]; do
    [ $tries -ge 300 ] && fail "$3: '$(q "$1" 2>&1)', expected '$2'"
    sleep 0.1
    tries=$((tries + 1))
  done
}

# from_here: the waits that follow look only at log lines written after this point.
from=0
from_here() {
  from=$(wc -l <"$log")
}

# seen <text>: a line containing text was logged since from_here.
seen() {
  tail -n "+$((from + 1))" "$log" | grep -qF -- "$1"
}

# wait_log <text> [seconds]: waits for such a line (30 s unless told).
wait_log() {
  tries=0
  limit=$((${2:-30} * 10))
  until seen "$1"; do
    [ $tries -ge $limit ] && fail "no '$1' in the log"
    sleep 0.1
    tries=$((tries + 1))
  done
}

# start_app <n> [argument] [seconds]: the application with its log in app<n>.log, its window placed at
# the screen's corner once it shows (within 60 s unless told).
start_app() {
  log="$work/app$1.log"
  # shellcheck disable=SC2086
  QELBO_SCHEME=$scheme "$app" ${2:-} >"$log" 2>&1 &
  app_pid=$!
  from=0
  win=$(timeout "${3:-60}" xdotool search --sync --onlyvisible --name '^Qelbo$' | head -n 1)
  [ -n "$win" ] || fail "no window"
  xdotool windowmove "$win" 0 0 windowsize "$win" 1280 800 windowfocus --sync "$win" 2>/dev/null || true
}

# stop_app: SIGTERM, which closes the application as its window would; it must end by itself, cleanly.
stop_app() {
  kill -TERM "$app_pid"
  tries=0
  while kill -0 "$app_pid" 2>/dev/null; do
    [ $tries -ge 300 ] && fail "the application did not end on SIGTERM"
    sleep 0.1
    tries=$((tries + 1))
  done
  wait "$app_pid"
  status=$?
  app_pid=""
  [ $status -eq 0 ] || fail "the application ended with status $status"
  grep -qF "quitting" "$log" || fail "the application did not quit on its own"
}

# focus_main: the keyboard to the main window again (a file dialog had it; there is no window manager).
focus_main() {
  xdotool windowfocus --sync "$win" 2>/dev/null || true
}

# escape_until <text>: Escape until text is logged: an open form inside a drawer takes the first one.
escape_until() {
  from_here
  for attempt in 1 2 3; do
    xdotool key Escape
    tries=0
    until seen "$1" || [ $tries -ge 30 ]; do
      sleep 0.1
      tries=$((tries + 1))
    done
    seen "$1" && return 0
  done
  fail "Escape never gave '$1'"
}

# click <x> <y>: a left click at a point of the main window; the pointer then rests in a corner, so
# that no picture shows something lit up under it.
click() {
  xdotool mousemove --window "$win" "$1" "$2" click 1 mousemove --window "$win" 1279 0
}

# keys_of <code>: the X key codes a scanner presses for a code (US keys: digits, X with Shift).
keys_of() {
  echo "$1" | awk '{
    for (i = 1; i <= length($0); i++) {
      c = substr($0, i, 1)
      if (c == "0") printf "19 "; else if (c ~ /[1-9]/) printf "%d ", 9 + c; else if (c == "X") printf "shift+53 "
    }
  }'
}

# scan <code>: the code's physical keys and Enter 9 ms apart, as a hardware scanner sends them. A
# scanner keeps its pace however busy the computer is; xdotool does not, so it runs at a higher priority
# where that is allowed (nice only warns where it is not).
scan() {
  # shellcheck disable=SC2046
  nice -n -10 xdotool key --delay 9 $(keys_of "$1") 36 2>/dev/null
}

# focused <text>: the widget that has the keyboard focus now is described by text.
focused() {
  grep -F "focus:" "$log" | tail -n 1 | grep -qF -- "$1"
}

# search_focus: the stock list's search field takes the focus ("/"), so that a burst broken by a busy
# machine only types into it instead of pressing the button that happens to have the focus.
search_focus() {
  focused stockSearch && return 0
  from_here
  xdotool key slash
  wait_log "stockSearch"
  # More than a scanner's 35 ms, or the slash would count as the burst's first character.
  sleep 0.2
}

# scan_into <code> <text>: scans until text is logged. A loaded machine can stretch xdotool's 9 ms past
# the scanner's 35 ms now and then: the broken burst is typed, or its tail reads as a short unknown code
# (a "not found" toast for a cashier, the quick-add dialog or a new product for the owner). What it
# opened is closed unsaved and the scan repeated; a real fault fails every try.
scan_into() {
  attempt=1
  while :; do
    from_here
    scan "$1"
    tries=0
    until seen "$2" || seen "not found:" || seen "dialog shown: quickAddDialog" || seen "opened /stock?new=1" \
        || seen "opened /stock?receipt=1" \
        || [ $tries -ge 100 ]; do
      sleep 0.1
      tries=$((tries + 1))
    done
    seen "$2" && return 0
    echo "miss $1 (attempt $attempt): $(tail -n "+$((from + 1))" "$log" | grep -v 'qelbo.focus' | tr '\n' ' ')"
    [ $attempt -ge 4 ] && fail "scan of $1 never gave '$2'"
    attempt=$((attempt + 1))
    if seen "dialog shown: quickAddDialog"; then
      xdotool key Escape
      sleep 0.5
    fi
    if seen "opened /stock?new=1" || seen "opened /stock?receipt=1"; then
      escape_until "opened /stock"
    fi
    # Whatever the broken burst left in the field goes before the next try.
    xdotool key ctrl+a BackSpace
    sleep 0.5
  done
}

# layout <us|ru>: the keyboard layout of the X server. Digits are digits in both; the X of an ISBN-10
# is a Cyrillic letter in the Russian one, and the scan field must still read an X.
layout_ok=1
layout() {
  setxkbmap "$1" 2>/dev/null
  if [ "$1" = ru ] && ! xkbcomp -w 0 -xkb "$DISPLAY" - 2>/dev/null | grep -q Cyrillic_ef; then
    [ $layout_ok = 1 ] && echo "note: this X server refuses keymap changes; the Russian scans run on the US layout"
    layout_ok=0
  fi
}

# type_text <text>: typed by a person, with the keyboard layout as it is, who then pauses: xdotool's
# 40 ms can bunch on a loaded machine, and four letters with an Enter at once are a scanner's burst.
type_text() {
  xdotool type --delay 40 "$1"
  sleep 0.2
}

# sign_in <email> <password> <role>: the sign-in form from the start, which has the e-mail field focused.
sign_in() {
  from_here
  type_text "$1"
  xdotool key Tab
  type_text "$2"
  xdotool key Return
  wait_log "signed in as $3" 60
}

# after_entry: what follows an entry into the layout once the tour has run: the low-stock reminder.
after_entry() {
  wait_log "dialog shown: lowStockAlert"
  shot "${1}-low-stock-alert"
  from_here
  xdotool key Escape
  wait_log "focus:"
}

# sign_out: the sidebar's last item.
sign_out() {
  from_here
  click 69 767
  wait_log "sign-in screen"
  wait_log "focus: "
}

# The ledger's invariants, whatever the stage: every variant's kept total is its movements' sum, every
# sale's figures add up and each of its items moved the stock by its quantity, every receipt item did
# too, and the file is sound.
check_ledger() {
  expect "PRAGMA integrity_check" ok "integrity check"
  expect "PRAGMA foreign_key_check" "" "foreign keys"
  expect "SELECT COUNT(*) FROM variants v
          LEFT JOIN stock_totals t ON t.variant_id = v.id
          LEFT JOIN (SELECT variant_id, SUM(delta) AS s FROM stock_movements GROUP BY variant_id) m
            ON m.variant_id = v.id
          WHERE abs(COALESCE(t.qty, 0) - COALESCE(m.s, 0)) > 1e-9" 0 "variants whose total is not their ledger sum"
  expect "SELECT COUNT(*) FROM stock_totals WHERE variant_id NOT IN (SELECT id FROM variants)" 0 "totals of no variant"
  expect "SELECT COUNT(*) FROM sales s
          WHERE s.subtotal <> (SELECT SUM(total) FROM sale_items WHERE sale_id = s.id)
             OR s.total <> s.subtotal - s.discount OR s.total < 0" 0 "sales whose figures do not add up"
  expect "SELECT COUNT(*) FROM sale_items WHERE total <> qty * price - discount" 0 "sale items whose total is off"
  expect "SELECT COUNT(*) FROM sale_items i WHERE (SELECT COUNT(*) FROM stock_movements m
            WHERE m.sale_id = i.sale_id AND m.variant_id = i.variant_id AND m.kind = 'sale' AND m.delta = -i.qty) <> 1" \
    0 "sale items without their one movement"
  expect "SELECT COUNT(*) FROM stock_movements WHERE kind = 'sale'" "$(q "SELECT COUNT(*) FROM sale_items")" \
    "sale movements beside sale items"
  expect "SELECT COUNT(*) FROM receipt_items i WHERE (SELECT COUNT(*) FROM stock_movements m
            WHERE m.receipt_id = i.receipt_id AND m.variant_id = i.variant_id AND m.kind = 'receipt' AND m.delta = i.qty) <> 1" \
    0 "receipt items without their one movement"
}

# plan <kind> <role or number> <field>: a field of the generated plan.
plan() {
  awk -F'|' -v k="$1" -v r="$2" -v f="$3" '$1 == k && $2 == r { print $f }' "$work/plan.txt"
}

# --- 1. The owner registers the shop -------------------------------------------------------------

stage_register() {
  start_service
  start_app 1
  wait_log "sign-in screen"
  wait_log "focus: "
  shot sign-in
  # The e-mail field has the focus; Tab twice reaches the submit button, once more the mode link.
  xdotool key --delay 60 Tab Tab Tab space
  wait_log "focus: "
  sleep 0.3
  type_text "Anna"
  xdotool key Tab
  type_text "Lavka na Sadovoi"
  xdotool key --delay 60 Tab Tab
  type_text "anna@lavka.ru"
  xdotool key Tab
  type_text "secret-42"
  shot register
  from_here
  xdotool key Return
  wait_log "signed in as owner" 60
  wait_log "tour started"
  sleep 0.5
  shot tour
  from_here
  xdotool key Escape
  wait_log "tour ended"
  shot empty-stock

  expect "SELECT role || ' ' || display_name FROM users" "owner Anna" "users after registration"
  expect "SELECT value FROM settings WHERE key = 'tour_done'" 1 "tour mark"
  q "SELECT value FROM settings WHERE key = 'session'" | grep -q userId || fail "no session stored"
  check_ledger
  echo "ok   1. the owner registered the shop"
}

# --- 1b. A large shop, when asked for ----------------------------------------------------------------

# What was there before the day's own documents; all zero for the plain day.
base_products=0; base_product_max=0; base_variants=0; base_variant_max=0; base_sales=0; base_sale_max=0
base_negative=0
stage_seed() {
  variants=${QELBO_DAY_VARIANTS:-0}
  if [ "$variants" != 0 ]; then
    stop_app
    seed_started=$(date +%s)
    start_app 1-seed "--demo=$variants" 3600
    wait_log "signed in as owner" 60
    after_entry seeded
    base_products=$(q "SELECT COUNT(*) FROM products")
    base_product_max=$(q "SELECT COALESCE(MAX(id), 0) FROM products")
    base_variants=$(q "SELECT COUNT(*) FROM variants")
    base_variant_max=$(q "SELECT COALESCE(MAX(id), 0) FROM variants")
    base_sales=$(q "SELECT COUNT(*) FROM sales")
    base_sale_max=$(q "SELECT COALESCE(MAX(id), 0) FROM sales")
    base_negative=$(q "SELECT COUNT(*) FROM stock_totals WHERE qty < 0")
    [ "$base_variants" -ge "$variants" ] || fail "the sample shop has $base_variants variants, not $variants"
    check_ledger
    echo "ok   1b. a sample shop of $base_variants variants, $base_sales sales and" \
      "$(q "SELECT COUNT(*) FROM stock_movements") movements filled in $(($(date +%s) - seed_started)) s"
  fi
}

# --- 2. The catalogue comes in from XLSX --------------------------------------------------------

# choose_file <path>: answers the file dialog that is opening (the toolkit's own, a window of its own)
# by typing the whole path into its name field.
choose_file() {
  wait_log "fileNameEdit"
  shot file-dialog
  xdotool key ctrl+a
  xdotool type --delay 20 "$1"
  from_here
  xdotool key Return
  # The name field's completion list may take the first Return; the dialog is gone when the focus
  # leaves it (for nothing at first: without a window manager no window takes over).
  tries=0
  until tail -n "+$((from + 1))" "$log" | grep -F "focus:" | grep -qvF "QFileDialog"; do
    [ $tries = 20 ] && xdotool key Return
    [ $tries -ge 100 ] && fail "the file dialog stayed open"
    sleep 0.1
    tries=$((tries + 1))
  done
  focus_main
}

# open_settings: the settings screen, from the sidebar.
open_settings() {
  from_here
  click 100 700
  wait_log "opened /settings"
}

# open_io_tab: the settings' import and export tab.
open_io_tab() {
  click 724 95
  sleep 0.5
}

# visit <key> <route> <name>: a screen by its function key, pictured once its rows are in.
visit() {
  from_here
  xdotool key "$1"
  wait_log "opened $2"
  sleep 1
  shot "$3"
}

# receipt_discount <percent>: the cash desk's receipt discount, typed into its editor.
receipt_discount() {
  from_here
  click "$receipt_link_x" "$receipt_link_y"
  wait_log "discountValue < receiptDiscountEditor"
  xdotool type --delay 40 "$1"
}

# line_discount <percent>: the first line's discount, reached from the scan field (Tab Tab, Space).
line_discount() {
  from_here
  xdotool key Tab Tab space
  wait_log "< discountValue"
  xdotool type --delay 40 "$1"
}

# to_scan_field: a click into the cash desk's scan field.
to_scan_field() {
  from_here
  click "$scan_field_x" "$scan_field_y"
  wait_log "focus: scanField"
}

# open_writeoff: the write-off book's editor, found by scanning it on the stock list, and its
# write-off form.
open_writeoff() {
  search_focus
  scan_into "$(plan book writeoff 3)" "opened /stock?p="
  wait_log "dialog shown: productEditor"
  shot product
  from_here
  click "$writeoff_x" "$writeoff_y"
  wait_log "focus: "
  shot writeoff
}

stage_import() {
  /usr/bin/python3 "$here/shop_day_data.py" "$work/catalogue.xlsx" "$work/plan.txt" || fail "no catalogue made"
  open_settings
  shot settings-categories
  from_here
  open_io_tab
  shot settings-import-export
  from_here
  click 346 165
  choose_file "$work/catalogue.xlsx"
  wait_log "preview of catalogue.xlsx shown: $(plan total books 3) to create, 0 to skip" 60
  # The preview tells what will be created before anything is written.
  expect "SELECT COUNT(*) FROM products" "$base_products" "products before the import is confirmed"
  shot import-preview
  from_here
  click 885 615
  wait_log "toast info: Импортировано товаров: 2000" 120
  shot imported

  books=$(plan total books 3)
  expect "SELECT COUNT(*) FROM products" $((base_products + books)) "products after the import"
  expect "SELECT COUNT(*) FROM variants" $((base_variants + books)) "variants after the import"
  expect "SELECT COUNT(*) FROM stock_movements
          WHERE kind = 'receipt' AND note = 'Импорт' AND user_id = 1 AND variant_id > $base_variant_max" \
    "$(q "SELECT COUNT(*) FROM variants v JOIN stock_totals t ON t.variant_id = v.id
          WHERE t.qty <> 0 AND v.id > $base_variant_max")" "import movements"
  expect "SELECT CAST(SUM(delta) AS INTEGER) FROM stock_movements WHERE variant_id > $base_variant_max" \
    "$(plan total stock 3)" "stock after the import"
  expect "SELECT COUNT(DISTINCT category_id) FROM products WHERE id > $base_product_max" 8 "categories of the import"
  expect "SELECT COUNT(*) FROM categories" "$(q "SELECT COUNT(DISTINCT name) FROM categories")" \
    "categories made twice"
  numeric=$(plan book numeric 3)
  expect "SELECT COUNT(*) FROM variants WHERE barcode = '$numeric'" 1 "a barcode from a number cell"
  expect "SELECT COUNT(*) FROM variants WHERE length(barcode) <> 13" 0 "barcodes not of 13 digits"
  expect "SELECT COUNT(*) FROM products WHERE id > $base_product_max AND (author IS NULL OR unit <> 'pcs')" 0 \
    "products without author or not in pieces"
  check_ledger
  echo "ok   2. imported $books books from XLSX"
}

# --- 3. A cashier joins the shop -----------------------------------------------------------------

stage_cashier() {
  "$service" add-cashier --owner anna@lavka.ru --email ira@lavka.ru --name Ira --password kassa-42 \
    --db "$work/accounts.db" >"$work/add-cashier.log" 2>&1 || fail "cashier not added: $(cat "$work/add-cashier.log")"
  sign_out
  shot sign-in-again
  sign_in ira@lavka.ru kassa-42 cashier
  after_entry cashier
  expect "SELECT role || ':' || email FROM users ORDER BY id" "owner:anna@lavka.ru
cashier:ira@lavka.ru" "users with the cashier"
  check_ledger
  echo "ok   3. the cashier signed in"
}

# --- 4. Twenty receipts at the cash desk ---------------------------------------------------------

sell() {
  n=$1
  codes=$(plan sale "$n" 4)
  line_pct=$(plan sale "$n" 5)
  receipt_pct=$(plan sale "$n" 6)
  negative=$(plan sale "$n" 7)
  layout "$(plan sale "$n" 3)"
  for code in $codes; do
    scan_into "$code" "cart: variant"
  done
  # The receipt discount first: its link sits higher while no line has a discount.
  if [ "$receipt_pct" != 0 ]; then
    receipt_discount "$receipt_pct"
    [ "$n" = 5 ] && shot pos-receipt-discount
  fi
  if [ "$line_pct" != 0 ]; then
    [ "$receipt_pct" != 0 ] && to_scan_field
    line_discount "$line_pct"
    [ "$n" = 3 ] && shot pos-line-discount
    from_here
    xdotool key Escape
    wait_log "focus: "
  fi
  [ "$n" = 8 ] && shot pos-both-discounts
  from_here
  xdotool key ctrl+Return
  # The day's first sale opens the till's shift with the change in the drawer, by keyboard.
  if [ "$(q "SELECT COUNT(*) FROM shifts WHERE closed_at IS NULL")" = 0 ]; then
    wait_log "asks to open a shift"
    from_here
    type_text 2000
    xdotool key Tab Tab space
    wait_log "opened with 200000 kopecks"
  fi
  if [ "$negative" = 1 ]; then
    wait_log "dialog shown: confirmDialog"
    shot pos-negative-question
    from_here
    # "Продолжить" has the focus.
    xdotool key space
  fi
  id=$((base_sale_max + n))
  wait_log "sale $id posted:"
  total=$(plan sale "$n" 10)
  seen "sale $id posted: $(plan sale "$n" 11) lines, $total kopecks" \
    || fail "sale $n: $(tail -n "+$((from + 1))" "$log" | grep 'posted:'), expected $total kopecks"
}

stage_sales() {
  from_here
  xdotool key F2
  wait_log "opened /pos"
  wait_log "focus: "
  shot pos-empty
  n=1
  while [ $n -le 20 ]; do
    sell $n
    [ $n = 1 ] && shot pos-after-sale
    n=$((n + 1))
  done
  layout us

  expect "SELECT COUNT(*) FROM sales" $((base_sales + 20)) "sales"
  expect "SELECT COUNT(*) FROM sales WHERE user_id = 2" 20 "sales by the cashier"
  expected=$(awk -F'|' -v base="$base_sale_max" '$1 == "sale" { print $2 + base ":" $8 ":" $9 ":" $10 }' "$work/plan.txt")
  expect "SELECT id || ':' || subtotal || ':' || discount || ':' || total FROM sales WHERE id > $base_sale_max ORDER BY id" \
    "$expected" "sale figures"
  expected=$(awk -F'|' '$1 == "sale" { n += $11; q += $12 } END { print n ":" q }' "$work/plan.txt")
  expect "SELECT COUNT(*) || ':' || CAST(SUM(qty) AS INTEGER) FROM sale_items WHERE sale_id > $base_sale_max" \
    "$expected" "sale items"
  expect "SELECT SUM(total) FROM sales WHERE id > $base_sale_max" "$(plan total sales 3)" "takings"
  expect "SELECT COUNT(*) FROM sale_items WHERE sale_id > $base_sale_max AND discount > 0" 4 "lines with a discount"
  expect "SELECT COUNT(*) FROM stock_totals WHERE qty < 0" $((base_negative + 1)) "variants below zero"
  # The book scanned as 500000809X with the Russian layout is the one sold in sale 6.
  expect "SELECT COUNT(*) FROM sale_items WHERE sale_id = $((base_sale_max + 6))" 1 "sale 6 lines"
  check_ledger
  expect "SELECT COUNT(*) FROM sales WHERE shift_id IS NULL" "0" "sales outside a shift"
  expect "SELECT COUNT(*) FROM shifts WHERE closed_at IS NULL" "1" "open shifts"
  echo "ok   4. 20 receipts sold"
}

# --- 5. The owner's afternoon --------------------------------------------------------------------

stage_owner() {
  sign_out
  sign_in anna@lavka.ru secret-42 owner
  # The layout opens where the cashier left it.
  wait_log "opened /pos"
  after_entry owner
  from_here
  xdotool key F1
  wait_log "opened /stock"
  shot stock

  # A delivery: one book twice, another once, and a book the shop has never had.
  receipts_before=$(q "SELECT COUNT(*) FROM receipts")
  from_here
  click "$receipt_button_x" "$receipt_button_y"
  wait_log "dialog shown: receiptDrawer"
  scan_into "$(plan book delivery 3)" "found as"
  scan_into "$(plan book delivery 3)" "found as"
  scan_into "$(plan book delivery2 3)" "found as"
  scan_into "$(plan book new 3)" "unknown code handed on: $(plan book new 3)"
  wait_log "dialog shown: quickAddDialog"
  wait_log "quickAddTitle"
  shot quick-add
  from_here
  type_text "Novinka dnya"
  xdotool key Return
  wait_log "focus: scanField"
  shot receipt
  from_here
  click "$receipt_post_x" "$receipt_post_y"
  wait_log "posted"
  wait_log "opened /stock"
  expect "SELECT COUNT(*) FROM receipts" $((receipts_before + 1)) "receipts"
  expect "SELECT v.barcode || ':' || CAST(i.qty AS INTEGER) FROM receipt_items i JOIN variants v ON v.id = i.variant_id
          WHERE i.receipt_id = (SELECT MAX(id) FROM receipts) ORDER BY i.id" \
    "$(plan book delivery 3):2
$(plan book delivery2 3):1
$(plan book new 3):1" "delivery lines"
  expect "SELECT p.title || ':' || v.purchase_price FROM variants v JOIN products p ON p.id = v.product_id
          WHERE v.barcode = '$(plan book new 3)'" "Novinka dnya:0" "quick-added book"
  expect "SELECT CAST(t.qty AS INTEGER) FROM stock_totals t JOIN variants v ON v.id = t.variant_id
          WHERE v.barcode = '$(plan book delivery 3)'" $(($(plan book delivery 6) + 2)) "stock of the delivered book"

  # A damaged copy written off in the product's stock panel.
  writeoff=$(plan book writeoff 3)
  open_writeoff
  xdotool key ctrl+a
  type_text 1
  xdotool key Return
  wait_sql "SELECT kind || ':' || reason || ':' || CAST(delta AS INTEGER) FROM stock_movements ORDER BY id DESC LIMIT 1" \
    "writeoff:damaged:-1" "the write-off"
  expect "SELECT CAST(t.qty AS INTEGER) FROM stock_totals t JOIN variants v ON v.id = t.variant_id
          WHERE v.barcode = '$writeoff'" $(($(plan book writeoff 6) - 1)) "stock of the written-off book"
  escape_until "opened /stock"

  visit F3 /history history
  visit F4 /reports reports

  # Both export formats, compared with the database.
  mkdir -p "$work/export"
  open_settings
  open_io_tab
  from_here
  click 503 165
  choose_file "$work/export/products.csv"
  wait_log "toast info:" 300
  from_here
  click 627 165
  choose_file "$work/export/products.xlsx"
  wait_log "toast info:" 300
  shot exported
  check_exports
  check_ledger
  echo "ok   5. delivery, write-off, history, reports, exports"
}

# check_exports: both files hold every variant of every live product with the database's values.
check_exports() {
  variants=$(q "SELECT COUNT(*) FROM variants v JOIN products p ON p.id = v.product_id WHERE p.archived = 0")
  first=$(q "SELECT p.title || '|' || v.barcode || '|' || v.sale_price || '|' || CAST(COALESCE(t.qty, 0) AS INTEGER)
             FROM variants v JOIN products p ON p.id = v.product_id LEFT JOIN stock_totals t ON t.variant_id = v.id
             WHERE p.archived = 0 ORDER BY CAST(p.title AS BLOB), v.id LIMIT 1")
  writeoff_row=$(q "SELECT p.title || '|' || v.barcode || '|' || v.sale_price || '|' || CAST(t.qty AS INTEGER)
             FROM variants v JOIN products p ON p.id = v.product_id JOIN stock_totals t ON t.variant_id = v.id
             WHERE v.barcode = '$(plan book writeoff 3)'")
  /usr/bin/python3 - "$work/export/products.csv" "$work/export/products.xlsx" "$variants" "$first" "$writeoff_row" <<'PY' \
    || fail "exported files differ from the database"
import csv, io, sys
import openpyxl
csv_path, xlsx_path, count, first, writeoff = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4], sys.argv[5]
header = ["Название", "Вариант", "Автор", "Издательство", "Категория", "Штрихкод", "Артикул",
          "Закупочная цена", "Цена продажи", "Остаток", "Мин. остаток"]
def key(row):
    price = float(row[8]) * 100
    return "%s|%s|%d|%d" % (row[0], row[5], round(price), round(float(row[9])))
raw = open(csv_path, "rb").read()
assert raw.startswith(b"\xef\xbb\xbf"), "no byte-order mark"
assert not raw.endswith(b"\r\n"), "line break after the last row"
rows = list(csv.reader(io.StringIO(raw[3:].decode("utf-8"), newline=""), delimiter=";"))
assert rows[0] == header, rows[0]
assert len(rows) - 1 == count, "CSV rows: %d, variants: %d" % (len(rows) - 1, count)
assert key(rows[1]) == first, "CSV first row %s, database %s" % (key(rows[1]), first)
csv_keys = {key(r) for r in rows[1:]}
assert writeoff in csv_keys, "written-off book %s not in the CSV" % writeoff
ws = openpyxl.load_workbook(xlsx_path, read_only=True).worksheets[0]
assert ws.title == "Товары", ws.title
xrows = [["" if c is None else str(c) for c in r] for r in ws.iter_rows(values_only=True)]
assert xrows[0] == header, xrows[0]
assert len(xrows) - 1 == count, "XLSX rows: %d, variants: %d" % (len(xrows) - 1, count)
assert key(xrows[1]) == first, "XLSX first row %s, database %s" % (key(xrows[1]), first)
assert {key(r) for r in xrows[1:]} == csv_keys, "CSV and XLSX differ"
for r in ws.iter_rows(min_row=2, max_row=50):
    assert r[5].data_type == "s", "barcode not a text cell"
    assert r[8].data_type == "n", "price not a number cell"
print("ok   exports: %d rows in each, first %s" % (count, first))
PY
}

# --- 6. A restart restores the session -------------------------------------------------------------

stage_restart() {
  stop_app
  scheme=dark
  start_app 2
  wait_log "signed in as owner" 60
  seen "sign-in screen" && fail "the restart showed the sign-in screen"
  after_entry restored
  shot stock
  from_here
  click "$receipt_button_x" "$receipt_button_y"
  wait_log "dialog shown: receiptDrawer"
  scan_into "$(plan book delivery 3)" "found as"
  shot receipt
  scan_into "$(plan book unknown 3)" "unknown code handed on: $(plan book unknown 3)"
  wait_log "dialog shown: quickAddDialog"
  wait_log "quickAddTitle"
  shot quick-add
  from_here
  xdotool key Escape
  wait_log "focus: scanField"
  escape_until "opened /stock"
  open_writeoff
  escape_until "opened /stock"
  from_here
  xdotool key F2
  wait_log "opened /pos"
  scan_into "$(plan book delivery 3)" "cart: variant"
  receipt_discount 5
  to_scan_field
  line_discount 10
  shot pos-discounts
  from_here
  xdotool key Escape
  wait_log "focus: "
  visit F3 /history history
  visit F4 /reports reports
  open_settings
  shot settings-categories
  open_io_tab
  shot settings-import-export
  # The same file again: the preview shows every row skipped, and nothing is imported.
  from_here
  click 346 165
  choose_file "$work/catalogue.xlsx"
  wait_log "preview of catalogue.xlsx shown: 0 to create, $(plan total books 3) to skip" 60
  shot import-preview-again
  from_here
  xdotool key Escape
  wait_log "< main"
  expect "SELECT COUNT(*) FROM products" "$((base_products + $(plan total books 3) + 1))" "products after the cancelled import"
  # The shop's card and the tour, shown again from there.
  from_here
  click "$shop_tab_x" "$shop_tab_y"
  sleep 0.5
  shot settings-shop
  from_here
  click "$tour_replay_x" "$tour_replay_y"
  wait_log "tour started, 10 steps"
  shot tour
  from_here
  xdotool key Escape
  wait_log "tour ended"
  check_ledger
  echo "ok   6. the restart opened on the owner's session"
}

# --- 7. Offline ------------------------------------------------------------------------------------

stage_offline() {
  kill "$service_pid"
  wait "$service_pid" 2>/dev/null
  service_pid=""
  sign_out
  shot sign-in
  # The registration form, and back: the e-mail field has the focus again afterwards.
  from_here
  xdotool key --delay 60 Tab Tab Tab space
  wait_log "displayNameEdit"
  shot register
  from_here
  click "$login_link_x" "$login_link_y"
  wait_log "emailEdit"
  sign_in anna@lavka.ru secret-42 owner
  grep -qF "service unreachable" "$log" || fail "the owner's sign-in did not go offline"
  after_entry offline-owner
  sign_out
  sign_in ira@lavka.ru kassa-42 cashier
  after_entry offline-cashier
  from_here
  xdotool key F2
  wait_log "opened /pos"
  wait_log "focus: "
  scan_into "$(plan book delivery2 3)" "cart: variant"
  scan_into "$(plan book negative 3)" "cart: variant"
  shot pos-cashier
  # The book already below zero: the question comes, and "Отмена" sells nothing.
  sales_before=$(q "SELECT COUNT(*) FROM sales")
  from_here
  xdotool key ctrl+Return
  wait_log "dialog shown: confirmDialog"
  shot pos-negative-question
  from_here
  xdotool key Escape
  wait_log "focus: "
  expect "SELECT COUNT(*) FROM sales" "$sales_before" "sales after a cancelled question"
  # A wrong password offline is refused by the local check.
  sign_out
  from_here
  type_text ira@lavka.ru
  xdotool key Tab
  type_text wrong-password
  xdotool key Return
  wait_log "service unreachable"
  sleep 0.5
  shot sign-in-refused
  seen "signed in as" && fail "a wrong password signed in offline"
  expect "SELECT COUNT(*) FROM users" 2 "users after offline sign-ins"
  check_ledger
  echo "ok   7. both users signed in offline"
}

# Click targets in the 1280×800 window, found on the pictures of this test.
receipt_button_x=942
receipt_button_y=42
receipt_post_x=1183
receipt_post_y=770
receipt_link_x=990
receipt_link_y=135
scan_field_x=560
scan_field_y=101
shop_tab_x=846
shop_tab_y=95
tour_replay_x=335
tour_replay_y=502
login_link_x=639
login_link_y=599
writeoff_x=1193
writeoff_y=101

stage_register
stage_seed
stage_import
stage_cashier
stage_sales
stage_owner
stage_restart
stage_offline
stop_app

# The watchdog (when the build has one) tells each run's longest stall of the event loop, and the longest
# stretch under its threshold.
for f in "$work"/app*.log; do
  stall=$(grep -h "longest stall:" "$f" | tail -n 1 | sed 's/.*longest stall: //')
  [ -n "$stall" ] && echo "watchdog, $(basename "$f" .log): longest stall $stall"
done
cp "$work"/*.log "$shots/" 2>/dev/null
echo "ok   the shop day took $(($(date +%s) - started)) s; pictures in $shots"
exit 0
