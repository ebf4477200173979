#!/bin/sh
# The real executable on the database server under Xvfb: settings.ini chooses a database of the run's
# cluster (as the settings tab "База данных" writes it), the cashier signs in, scans a book and sells
# it; the sale is read back on the server with psql. Then the server's port is one where nothing
# listens: the start shows its own screen and opens nothing; a retry after the settings are right
# again opens the shop, and SIGTERM at that screen ends the program. Everything lives in a temporary
# home.
#
#   e2e_server_engine.sh <qelbo> <qelbo-account-service> <conninfo file>            its own Xvfb
#   e2e_server_engine.sh --inside <qelbo> <qelbo-account-service> <conninfo file>   this display
set -u

if [ "$1" != "--inside" ]; then
  exec xvfb-run -a -s "-screen 0 1600x1000x24" "$0" --inside "$1" "$2" "$3"
fi
app=$2
service=$3
cluster=$(cat "$4") || { echo "FAIL: no cluster at $4"; exit 1; }

. "$(dirname "$0")/e2e_home.sh"

fail() {
  echo "FAIL: $*"
  for f in "$work"/*.log; do
    [ -f "$f" ] && { echo "--- $f"; cat "$f"; }
  done
  exit 1
}

socket=$(echo "$cluster" | sed 's/.*host=\([^ ]*\).*/\1/')
pgport=$(echo "$cluster" | sed 's/.*port=\([^ ]*\).*/\1/')
user=$(echo "$cluster" | sed 's/.*user=\([^ ]*\).*/\1/')
shop="qelbo_e2e_$$"
psql "$cluster" -qc "DROP DATABASE IF EXISTS $shop" -c "CREATE DATABASE $shop" >/dev/null \
  || fail "no database made on the cluster"
drop_shop() {
  psql "$cluster" -qc "DROP DATABASE IF EXISTS $shop WITH (FORCE)" >/dev/null 2>&1
  cleanup
}
trap drop_shop EXIT
on_server() { psql "host=$socket port=$pgport user=$user dbname=$shop" -Atc "$1"; }

# choose <port>: the server engine in settings.ini, as the tab keeps it, at the cluster's socket.
choose() {
  sed -i '/^\[database\]/,$d' "$config/settings.ini"
  printf '\n[database]\nengine=server\nhost=%s\nport=%s\nname=%s\nuser=%s\ntls=checked\nca_file=\n' \
    "$socket" "$1" "$shop" "$user" >>"$config/settings.ini"
}

# The home's service, and the server chosen beside it in settings.ini.
start_service() {
  "$service" --port 0 --db "$work/accounts.db" >"$work/service.log" 2>&1 &
  service_pid=$!
  wait_for "$work/service.log" "http://127.0.0.1:"
  port=$(grep -o 'http://127\.0\.0\.1:[0-9]*' "$work/service.log" | head -n 1 | sed 's/.*://')
  printf '[General]\naccount_service=http://127.0.0.1:%s\n' "$port" >"$config/settings.ini"
  choose "$pgport"
}
sign_in_cashier
[ -f "$db" ] && [ "$(sqlite3 "$db" "SELECT COUNT(*) FROM sqlite_master" 2>/dev/null)" != 0 ] \
  && fail "the file was opened although the server was chosen"
[ "$(on_server "SELECT COUNT(*) FROM users WHERE email = 'ira@lavka.ru'")" = 1 ] \
  || fail "the cashier is not on the server"
echo "ok   started on the server, the cashier signed in there"

on_server "INSERT INTO products (title, min_stock) VALUES ('Азбука', 0);
  INSERT INTO variants (product_id, name, barcode, purchase_price, sale_price)
    SELECT id, 'Основной', '4600000000011', 100, 35000 FROM products;
  INSERT INTO stock_movements (variant_id, delta, kind) SELECT id, 10, 'receipt' FROM variants;" >/dev/null \
  || fail "catalogue not written"
# Written by another connection: the storage sees it and reloads the list.
xdotool key F2
wait_for "$log" "opened /pos"
sleep 0.5
scan 4600000000011
wait_for "$log" "1 lines"
xdotool key ctrl+Return
open_shift 1000
wait_for "$log" "posted: 1 lines, 35000 kopecks"
sleep 0.5
[ "$(on_server "SELECT COUNT(*) || ':' || SUM(total) FROM sales")" = "1:35000" ] \
  || fail "sales on the server: $(on_server "SELECT * FROM sales")"
[ "$(on_server "SELECT SUM(delta) FROM stock_movements")" = 9 ] || fail "stock on the server"
echo "ok   one sale of 350,00 ₽ on the server"

kill "$app_pid"
wait "$app_pid" 2>/dev/null
app_pid=""

# Nothing listens on the port: the start's own screen, the sign-in never shown.
away=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
choose "$away"
sed -i "s|^host=.*|host=127.0.0.1|" "$config/settings.ini"
log="$work/away.log"
"$app" >"$log" 2>&1 &
app_pid=$!
wait_for "$log" "Сервер не отвечает"
win=$(timeout 30 xdotool search --sync --onlyvisible --name '^Qelbo$' | head -n 1)
[ -n "$win" ] || fail "no window for the server away"
xdotool windowfocus --sync "$win" 2>/dev/null || true
sleep 0.5
grep -q "sign-in screen\|signed in" "$log" && fail "the shop opened without its server"
echo "ok   a server away: the start's own screen"

# The settings made right again from outside, "Повторить" (focused) by Enter opens the shop.
choose "$pgport"
xdotool key Return
wait_for "$log" "signed in as cashier"
echo "ok   retried: the shop opened on the server"
kill "$app_pid"
wait "$app_pid" 2>/dev/null

choose "$away"
sed -i "s|^host=.*|host=127.0.0.1|" "$config/settings.ini"
log="$work/quit.log"
"$app" >"$log" 2>&1 &
app_pid=$!
wait_for "$log" "Сервер не отвечает"
sleep 0.5
kill "$app_pid"
tries=0
while kill -0 "$app_pid" 2>/dev/null; do
  [ $tries -ge 100 ] && fail "SIGTERM did not end the start's screen"
  sleep 0.1
  tries=$((tries + 1))
done
app_pid=""
echo "ok   SIGTERM ends the start's screen"
exit 0
