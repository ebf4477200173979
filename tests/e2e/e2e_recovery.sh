#!/bin/sh
# The real executable on a damaged or emptied qelbo.db with good copies beside it: a file of garbage,
# one cut in half, one of zero bytes. Each start shows its own screen and offers the newest sound copy;
# Space on the offer (the keyboard is on it) restores it, the file is kept aside unchanged, and the
# sign-in screen follows. Read back with sqlite3.
#
#   e2e_recovery.sh <qelbo>           runs on its own Xvfb
#   e2e_recovery.sh --inside <qelbo>  on the current display
set -u

if [ "$1" != "--inside" ]; then
  exec xvfb-run -a -s "-screen 0 1600x1000x24" "$0" --inside "$1"
fi
app=$2

. "$(dirname "$0")/e2e_home.sh"

fail() {
  echo "FAIL: $*"
  for f in "$work"/*.log; do
    [ -f "$f" ] && { echo "--- $f"; tail -n 40 "$f"; }
  done
  exit 1
}

# The sample shop, and the copy the quit makes of it.
QT_QPA_PLATFORM=offscreen "$app" --demo >"$work/demo.log" 2>&1 &
app_pid=$!
wait_for "$work/demo.log" "Пример магазина готов"
wait_for "$work/demo.log" "sign-in screen"
kill "$app_pid"
wait "$app_pid" 2>/dev/null
app_pid=""
backups="$XDG_DATA_HOME/ru.qelbo.desktop/backups"
[ -n "$(ls "$backups"/qelbo-*.db 2>/dev/null)" ] || fail "no copy was made"
products=$(sqlite3 "$db" "SELECT COUNT(*) FROM products WHERE archived = 0")
sales=$(sqlite3 "$db" "SELECT COUNT(*) FROM sales")
cp "$db" "$work/good.db"

for how in garbage half zero; do
  rm -f "$db" "$db-wal" "$db-shm" "$config"/qelbo-damaged-*
  cp "$work/good.db" "$db"
  case $how in
    garbage) head -c 200000 /dev/urandom >"$db" ;;
    half) truncate -s $(($(stat -c %s "$db") / 2)) "$db" ;;
    zero) : >"$db" ;;
  esac
  cp "$db" "$work/spoilt.db"
  log="$work/$how.log"
  "$app" >"$log" 2>&1 &
  app_pid=$!
  wait_for "$log" "copy offered at start"
  win=$(timeout 30 xdotool search --sync --onlyvisible --name '^Qelbo$' | head -n 1)
  [ -n "$win" ] || fail "$how: no window"
  xdotool windowfocus --sync "$win" 2>/dev/null || true
  sleep 0.3
  xdotool key --window "$win" space 2>/dev/null || xdotool key space
  wait_for "$log" "sign-in screen"
  kill "$app_pid"
  wait "$app_pid" 2>/dev/null
  app_pid=""

  [ "$(sqlite3 "$db" "PRAGMA integrity_check")" = ok ] || fail "$how: restored file not sound"
  [ "$(sqlite3 "$db" "SELECT COUNT(*) FROM products WHERE archived = 0")" = "$products" ] || fail "$how: products"
  [ "$(sqlite3 "$db" "SELECT COUNT(*) FROM sales")" = "$sales" ] || fail "$how: sales"
  aside=$(ls "$config"/qelbo-damaged-*.db 2>/dev/null | head -n 1)
  [ -n "$aside" ] || fail "$how: the file was not kept aside"
  cmp -s "$aside" "$work/spoilt.db" || fail "$how: the file kept aside is not the one found"
  [ "$(stat -c %a "$db")" = 600 ] || fail "$how: restored file is $(stat -c %a "$db")"
  echo "ok   $how: $products products and $sales sales back, the file kept as $(basename "$aside")"
done
