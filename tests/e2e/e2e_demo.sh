#!/usr/bin/env bash
# "qelbo --demo" in a new profile fills the sample bookshop before the window opens, and the window
# then runs; a second "--demo" on the same profile refuses in Russian and stops without opening it.
set -uo pipefail
qelbo=$1
fail() { echo "FAIL: $*"; exit 1; }
source "$(dirname "$0")/e2e_home.sh"
export QT_QPA_PLATFORM=offscreen

"$qelbo" --demo >"$work/first.log" 2>&1 &
app_pid=$!
wait_for "$work/first.log" "Пример магазина готов"
sleep 1
kill -0 "$app_pid" 2>/dev/null || fail "the window did not stay open after filling: $(cat "$work/first.log")"
kill "$app_pid"
wait "$app_pid" 2>/dev/null
app_pid=""

variants=$(sqlite3 "$db" "SELECT COUNT(*) FROM variants")
[ "$variants" = 2400 ] || fail "expected 2400 variants, found $variants"
sales=$(sqlite3 "$db" "SELECT COUNT(*) FROM sales")
[ "$sales" -gt 1000 ] || fail "only $sales sales"
days=$(sqlite3 "$db" "SELECT COUNT(DISTINCT date(created_at, 'localtime')) FROM sales")
[ "$days" -ge 59 ] || fail "sales on $days days only"
check=$(sqlite3 "$db" "PRAGMA integrity_check")
[ "$check" = ok ] || fail "integrity_check: $check"

status=0
timeout 60 "$qelbo" --demo >"$work/second.log" 2>&1 || status=$?
[ "$status" = 1 ] || fail "a second --demo ended with status $status: $(cat "$work/second.log")"
grep -qF "в каталоге уже есть товары" "$work/second.log" || fail "no refusal: $(cat "$work/second.log")"
[ "$(sqlite3 "$db" "SELECT COUNT(*) FROM variants")" = 2400 ] || fail "the second --demo changed the catalogue"
echo "ok: $variants variants, $sales sales over $days days; a second --demo refused"
