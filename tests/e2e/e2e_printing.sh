#!/bin/sh
# Printing in the real window under Xvfb, every job to a PDF file (the remembered choice of printer and
# size is written into the settings before each dialog opens, as a user's earlier choice would be):
#  - the owner fills in the shop card's address and ИНН;
#  - posts a delivery with "Провести и напечатать ценники" and prints its labels on the 58×40 roll;
#  - gives a postcard without a code one with "Создать штрихкод", saves it and prints its labels on
#    every other size (43×25, 30×20, A4 3×8 and 4×11 from a later position of a used sheet);
#  - sells the postcard at the cash desk by that code and prints the receipt on 58 mm, 80 mm and A4.
# Every PDF is read back: pdftoppm makes the pictures, the application's own decoder reads every
# label's barcode as the variant's code, pdftotext finds the texts. A scanner's burst (keys 10 ms
# apart and Enter) goes into every box of the label dialog, the shop card and the print preview:
# none stays as text, and none prints or saves. qelbo.db is read with sqlite3 after each step.
# The pictures stay in e2e-artifacts/printing beside the reader (or under $QELBO_ARTIFACTS).
#
#   e2e_printing.sh <qelbo> <qelbo-account-service> <e2e_read_labels>           its own Xvfb
#   e2e_printing.sh --inside <qelbo> <qelbo-account-service> <e2e_read_labels>  the current display
set -u

if [ "$1" != "--inside" ]; then
  exec xvfb-run -a -s "-screen 0 1600x1000x24" "$0" --inside "$1" "$2" "$3"
fi
app=$2
service=$3
reader=$4

. "$(dirname "$0")/e2e_home.sh"

if [ -n "${QELBO_ARTIFACTS:-}" ]; then
  shots="$QELBO_ARTIFACTS/e2e_printing"
else
  shots="$(cd "$(dirname "$reader")" && pwd)/e2e-artifacts/printing"
fi
rm -rf "$shots"
mkdir -p "$shots"
pdfs="$work/pdf"
mkdir -p "$pdfs"

fail() {
  echo "FAIL: $*"
  shot failed
  for f in "$work"/*.log; do
    [ -f "$f" ] && { echo "--- $f"; cat "$f"; }
  done
  exit 1
}

# shot <name>: the window as a picture.
shot() {
  import -window root -crop 1280x800+0+0 "$shots/$1.png" 2>/dev/null
  return 0
}

# click <x> <y>: a left click at a point of the window; the pointer then rests in a corner.
click() {
  xdotool mousemove --window "$win" "$1" "$2" click 1 mousemove --window "$win" 1279 0
}

# burst <code>: a scanner's keys and its Enter 10 ms apart, typed as one text (a carriage return is
# the Return key) so that the Enter follows as closely as the keys; a second command of xdotool comes
# later. Xvfb stamps a key when it gets to it: on a heavily loaded machine that can be late enough
# to reach the 35 ms that end a burst.
burst() {
  xdotool type --delay 10 "$(printf '%s\r' "$1")"
}

# remember <purpose> <file.pdf> [<setting key> <value>]: the user's remembered printer for the
# purpose is that PDF file, and the size or paper is the value.
remember() {
  q "INSERT OR REPLACE INTO settings (key, value) VALUES ('print.$1.$owner', 'pdf:$pdfs/$2')" \
    || fail "settings not written"
  [ $# -lt 4 ] || q "INSERT OR REPLACE INTO settings (key, value) VALUES ('$3', '$4')" || fail "settings not written"
}

# wait_file <file>: up to 30 s for the file to be written.
wait_file() {
  tries=0
  until [ -s "$1" ]; do
    [ $tries -ge 300 ] && fail "no $(basename "$1")"
    sleep 0.1
    tries=$((tries + 1))
  done
  sleep 0.3
}

# pages <file.pdf> <stem>: its pages as pictures at 300 dpi among the artifacts; the names on stdout.
pages() {
  pdftoppm -r 300 -png "$1" "$shots/$2" || fail "pdftoppm read nothing of $(basename "$1")"
  ls "$shots/$2"-*.png
}

# text_of <file.pdf>: its text on one line, every kind of space as one.
text_of() {
  pdftotext "$1" - | sed 's/\xc2\xa0/ /g' | tr '\n' ' ' | tr -s ' '
}

# has_texts <file.pdf> <text>...: each text is in the file.
has_texts() {
  file=$1
  shift
  text=$(text_of "$file")
  for wanted in "$@"; do
    case "$text" in
      *"$wanted"*) ;;
      *) fail "'$wanted' not in $(basename "$file"): $text" ;;
    esac
  done
}

# read_labels <size> <labels> <start> <file.pdf> <stem>: the codes read off every label, one a line.
read_labels() {
  # shellcheck disable=SC2046
  "$reader" "$1" 300 "$2" "$3" $(pages "$4" "$5") | tr '\n' ' '
}

# page_width <file.pdf>: the first page's width in whole millimetres.
page_width() {
  pdfinfo "$1" | sed -n 's/^Page size: *\([0-9.]*\) x.*/\1/p' | awk '{ printf "%d", $1 * 25.4 / 72 + 0.5 }'
}

sign_in_owner
owner=$(q "SELECT id FROM users WHERE email = 'anna@lavka.ru'")
[ -n "$owner" ] || fail "the owner is not in qelbo.db"
echo "ok   owner signed in"

# A book with an ISBN, a postcard without any code and a pen with the shop's own code; five postcards
# on the shelf.
sqlite3 "$db" <<'SQL' || fail "catalogue not written"
INSERT INTO products (id, title, author) VALUES (1, 'Мастер и Маргарита', 'Михаил Булгаков'),
  (2, 'Открытка «Нева»', ''), (3, 'Ручка гелевая', '');
INSERT INTO variants (id, product_id, name, barcode, purchase_price, sale_price)
  VALUES (1, 1, '', '9785389010062', 40000, 89900), (2, 2, '', NULL, 3000, 15000),
         (3, 3, '', 'QLB77', 1500, 4550);
INSERT INTO stock_movements (variant_id, delta, kind) VALUES (2, 5, 'receipt');
SQL

# The shop card: a person types the address (in Latin letters: this run's display has only the US
# layout) and the ИНН, a key every 100 ms; a burst into each takes nothing and saves nothing; the
# button saves both.
click 83 699
wait_for "$log" "opened /settings"
sleep 0.5
click 846 95
sleep 0.8
click 595 285
sleep 0.3
xdotool type --delay 200 "Nevsky pr., 46"
sleep 0.3
burst 4600000000017
wait_count "toast warn: Штрихкод не принят" 1
click 595 353
sleep 0.3
xdotool type --delay 200 "7801234567"
sleep 0.3
burst 4600000000017
wait_count "toast warn: Штрихкод не принят" 2
sleep 0.5
shot shop-card-after-bursts
[ "$(q "SELECT COUNT(*) FROM settings WHERE key IN ('shop_address', 'shop_inn')")" = 0 ] \
  || fail "a burst saved the shop card: $(q "SELECT * FROM settings WHERE key LIKE 'shop_%'")"
click 307 452
wait_for "$log" "toast info: Данные магазина сохранены"
[ "$(q "SELECT value FROM settings WHERE key = 'shop_address'")" = "Nevsky pr., 46" ] \
  || fail "address: $(q "SELECT * FROM settings WHERE key LIKE 'shop_%'")"
[ "$(q "SELECT value FROM settings WHERE key = 'shop_inn'")" = 7801234567 ] \
  || fail "ИНН: $(q "SELECT * FROM settings WHERE key LIKE 'shop_%'")"
echo "ok   the shop card keeps the typed address and ИНН, not the bursts"

# The delivery: two books and a pen by scanner, posted with its labels on the 58×40 roll. A burst
# into the copies stays out of the box and prints nothing.
remember labels delivery-58x40.pdf "label_template:$owner" roll-58x40
xdotool key F1
wait_for "$log" "opened /stock"
sleep 0.5
click 941 41
wait_for "$log" "dialog shown: receiptDrawer"
sleep 0.3
scan 9785389010062
sleep 0.2
scan 9785389010062
sleep 0.2
scan QLB77
wait_count "found as given" 3
sleep 0.5
click 969 769
wait_for "$log" "dialog shown: labelPrintDialog"
[ "$(q "SELECT group_concat(variant_id || ':' || delta, ' ') FROM (SELECT * FROM stock_movements WHERE receipt_id IS NOT NULL ORDER BY variant_id)")" = "1:2.0 3:1.0" ] \
  || fail "delivery: $(q "SELECT * FROM stock_movements")"
sleep 0.3
click 505 237
sleep 0.3
burst 4600000000017
wait_count "toast warn: Штрихкод не принят" 3
sleep 0.3
xdotool key Return
sleep 0.5
shot labels-58x40-dialog
[ ! -e "$pdfs/delivery-58x40.pdf" ] || fail "a burst into the copies printed"
click 780 687
wait_for "$log" "toast info: Ценники отправлены на печать: 3"
wait_file "$pdfs/delivery-58x40.pdf"
codes=$(read_labels roll-58x40 3 1 "$pdfs/delivery-58x40.pdf" labels-58x40)
[ "$codes" = "9785389010062 9785389010062 QLB77 " ] || fail "58×40 labels read as: $codes"
has_texts "$pdfs/delivery-58x40.pdf" "Мастер и Маргарита" "Михаил Булгаков" "899,00 ₽" "Ручка гелевая" "45,50 ₽"
echo "ok   the delivery's three labels printed on 58×40 and read back"

# The postcard gets the shop's first own code, is saved, and its labels print from the editor.
sleep 0.5
click 308 225
wait_for "$log" "dialog shown: productEditor"
sleep 0.3
click 913 391
sleep 0.6
click 1233 593
sleep 0.8
click 948 769
wait_for "$log" "toast info: Сохранено"
code=$(q "SELECT barcode FROM variants WHERE id = 2")
[ "$code" = 2000000000015 ] || fail "the postcard's new code: $code"
echo "ok   the postcard was given $code"

# print_card <size> <labels>: the editor's "Печать ценников" on that size, a burst into the copies,
# the print; the codes read off the file must all be the postcard's.
print_card() {
  remember labels "card-$1.pdf" "label_template:$owner" "$1"
  dialogs=$(grep -cF "dialog shown: labelPrintDialog" "$log")
  click 1186 769
  wait_count "dialog shown: labelPrintDialog" $((dialogs + 1))
  sleep 0.3
  warnings=$(grep -cF "toast warn: Штрихкод не принят" "$log")
  click 505 237
  sleep 0.3
  burst 4600000000017
  wait_count "toast warn: Штрихкод не принят" $((warnings + 1))
  sleep 0.3
  [ ! -e "$pdfs/card-$1.pdf" ] || fail "a burst into the copies printed on $1"
}

# print_roll <size>: one postcard label on the roll, printed and read back.
print_roll() {
  print_card "$1"
  shot "labels-$1-dialog"
  click 780 687
  wait_file "$pdfs/card-$1.pdf"
  codes=$(read_labels "$1" 1 1 "$pdfs/card-$1.pdf" "labels-$1")
  [ "$codes" = "2000000000015 " ] || fail "$1 label read as: $codes"
  has_texts "$pdfs/card-$1.pdf" "Открытка «Нева»" "150,00 ₽"
}

print_roll roll-43x25
echo "ok   the postcard's label printed on 43×25 and read back"
print_roll roll-30x20
echo "ok   the postcard's label printed on 30×20 and read back"

# print_sheet <size> <start> <empty places read>: three copies from a later place of a used sheet; a
# burst into the start stays out of it too. The places before it read nothing, the next three the
# postcard's code.
print_sheet() {
  print_card "$1"
  warnings=$(grep -cF "toast warn: Штрихкод не принят" "$log")
  click 701 237
  sleep 0.3
  burst 4600000000017
  wait_count "toast warn: Штрихкод не принят" $((warnings + 1))
  sleep 0.3
  xdotool key Return
  sleep 0.3
  [ ! -e "$pdfs/card-$1.pdf" ] || fail "a burst into the start printed on $1"
  click 505 237
  xdotool key ctrl+a
  xdotool type --delay 200 3
  click 701 237
  xdotool key ctrl+a
  xdotool type --delay 200 "$2"
  sleep 0.8
  shot "labels-$1-dialog"
  click 780 687
  wait_file "$pdfs/card-$1.pdf"
  expected="$3 2000000000015 2000000000015 2000000000015 "
  codes=$(read_labels "$1" $(($2 + 2)) 1 "$pdfs/card-$1.pdf" "labels-$1")
  [ "$codes" = "$expected" ] || fail "$1 labels read as: $codes"
  has_texts "$pdfs/card-$1.pdf" "Открытка «Нева»" "150,00 ₽"
}

print_sheet a4-3x8 5 "- - - -"
echo "ok   three postcards printed on an A4 3×8 sheet from its fifth place and read back"
print_sheet a4-4x11 10 "- - - - - - - - -"
echo "ok   three postcards printed on an A4 4×11 sheet from its tenth place and read back"

# The cash desk sells the postcard by its new code and a book; the first sale opens the shift.
xdotool key Escape
sleep 0.5
xdotool key F2
wait_for "$log" "opened /pos"
sleep 0.5
scan 2000000000015
wait_for "$log" "variant 2 added, 1 lines"
scan 9785389010062
wait_for "$log" "variant 1 added, 2 lines"
sleep 0.3
xdotool key ctrl+Return
open_shift 1000
wait_for "$log" "posted: 2 lines, 104900 kopecks"
[ "$(q "SELECT group_concat(variant_id || ':' || qty, ' ') FROM (SELECT * FROM sale_items ORDER BY variant_id)")" = "1:1.0 2:1.0" ] \
  || fail "sale: $(q "SELECT * FROM sale_items")"
echo "ok   the postcard sold at the cash desk by its new code"

# print_receipt <paper> <width in mm> [key]: "Печать чека" (the button, or its Ctrl+P) on the
# remembered paper; a burst and a lone Enter in the preview print nothing, the button prints.
print_receipt() {
  remember receipt "receipt-$1.pdf" "print.receipt_paper.$owner" "$1"
  previews=$(grep -cF "dialog shown: printPreview" "$log")
  warnings=$(grep -cF "toast warn: Штрихкод не принят" "$log")
  sleep 0.3
  if [ "${3:-}" = key ]; then xdotool key ctrl+p; else click 619 41; fi
  wait_count "dialog shown: printPreview" $((previews + 1))
  sleep 0.5
  burst 4600000000017
  wait_count "toast warn: Штрихкод не принят" $((warnings + 1))
  sleep 0.3
  xdotool key Return
  sleep 0.5
  shot "receipt-$1-preview"
  [ ! -e "$pdfs/receipt-$1.pdf" ] || fail "a burst or Enter in the preview printed on $1"
  [ "$(q "SELECT COUNT(*) FROM sales")" = 1 ] || fail "a burst in the preview sold something"
  click 914 769
  wait_file "$pdfs/receipt-$1.pdf"
  [ "$(page_width "$pdfs/receipt-$1.pdf")" = "$2" ] || fail "receipt $1 is $(page_width "$pdfs/receipt-$1.pdf") mm wide"
  pages "$pdfs/receipt-$1.pdf" "receipt-$1" >/dev/null
  has_texts "$pdfs/receipt-$1.pdf" "Lavka" "Nevsky pr., 46" "7801234567" "Товарный чек № 000001" \
    "Открытка «Нева»" "Мастер и Маргарита" "1 049,00 ₽" "Anna"
}

print_receipt 58 58
print_receipt 80 80 key
print_receipt a4 210 key
echo "ok   the receipt printed on 58 mm, 80 mm and A4 with the shop's address and ИНН"
exit 0
