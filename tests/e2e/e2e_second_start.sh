#!/bin/sh
# Quitting and starting again at once, in the real executable: a window that wrote to the shop is
# closed (SIGTERM, as the window system's close would), and while it still writes its copy at quit a
# new start is made. That start shows a small window of its own that says it waits, and opens the
# usual window once the previous process has gone; a start that waits the same way ends on SIGTERM
# without opening anything, and so does a start refused because the shop is open. Closing a window
# that changed nothing since the last copy writes no copy.
#
# The previous process is held (SIGSTOP) from the moment it announces its closing until the waiting
# windows have been seen, so that the copy at quit lasts as long as a large shop's does on any machine.
#
#   e2e_second_start.sh <qelbo>           runs on its own Xvfb
#   e2e_second_start.sh --inside <qelbo>  on the current display
set -u

if [ "$1" != "--inside" ]; then
  exec xvfb-run -a -s "-screen 0 1280x800x24" "$0" --inside "$1"
fi
app=$2

. "$(dirname "$0")/e2e_home.sh"

held=""
waiting=""
fail() {
  echo "FAIL: $*"
  [ -n "$held" ] && kill -CONT "$held" 2>/dev/null
  [ -n "$waiting" ] && kill "$waiting" 2>/dev/null
  for f in "$work"/*.log; do
    [ -f "$f" ] && { echo "--- $f"; tail -n 40 "$f"; }
  done
  exit 1
}

backups="$XDG_DATA_HOME/ru.qelbo.desktop/backups"
closing="$config/qelbo.closing"
copies() {
  ls "$backups"/qelbo-*.db 2>/dev/null | wc -l
}

# window_of <pid>: the visible window of that process (within 30 s), or nothing.
window_of() {
  timeout 30 xdotool search --sync --onlyvisible --pid "$1" --name '^Qelbo$' 2>/dev/null | head -n 1
}

# width_of <window>: its width in pixels.
width_of() {
  xdotool getwindowgeometry --shell "$1" | sed -n 's/^WIDTH=//p'
}

# ends_by_itself <pid> <what>: the process ends within 15 s, with status 0.
ends_by_itself() {
  tries=0
  while kill -0 "$1" 2>/dev/null; do
    [ $tries -ge 150 ] && fail "$2 did not end"
    sleep 0.1
    tries=$((tries + 1))
  done
  wait "$1"
  status=$?
  [ $status -eq 0 ] || fail "$2 ended with status $status"
}

# 1. A start that writes: the sample shop fills the new profile, the window opens.
"$app" --demo >"$work/first.log" 2>&1 &
first=$!
app_pid=$first
wait_for "$work/first.log" "Пример магазина готов"
wait_for "$work/first.log" "sign-in screen"
[ -n "$(window_of "$first")" ] || fail "the first start shows no window"
# The copy at start is made off the window's thread; the quit waits for it anyway.
tries=0
until [ "$(copies)" -ge 1 ] || [ $tries -ge 300 ]; do
  sleep 0.1
  tries=$((tries + 1))
done
before=$(copies)

# 2. Its window is closed; the moment it says it is closing, it is held there.
kill -TERM "$first"
tries=0
until [ -e "$closing" ]; do
  kill -0 "$first" 2>/dev/null || fail "the first start ended before it announced its closing"
  [ $tries -ge 1500 ] && fail "the first start never announced its closing"
  sleep 0.02
  tries=$((tries + 1))
done
kill -STOP "$first"
held=$first
kill -0 "$first" 2>/dev/null || fail "the first start ended before it could be held"

# 3. A start now waits for it in a small window and opens nothing else.
"$app" >"$work/second.log" 2>&1 &
second=$!
app_pid=$second
wait_for "$work/second.log" "profile in use by process $first"
wait_for "$work/second.log" "waiting for the previous run"
small=$(window_of "$second")
[ -n "$small" ] || fail "the waiting start shows no window"
[ "$(width_of "$small")" -lt 800 ] || fail "the waiting window is $(width_of "$small") px wide, not a small one"
import -window root "$work/waiting.png" 2>/dev/null
grep -qF "sign-in screen" "$work/second.log" && fail "the waiting start opened before the previous run ended"
grep -qF "start refused" "$work/second.log" && fail "the start was refused instead of waiting"

# 4. A third start waits the same way; SIGTERM ends it, with no window left and the profile untouched.
"$app" >"$work/third.log" 2>&1 &
waiting=$!
wait_for "$work/third.log" "waiting for the previous run"
[ -n "$(window_of "$waiting")" ] || fail "the third start shows no waiting window"
kill -TERM "$waiting"
ends_by_itself "$waiting" "the waiting start on SIGTERM"
waiting=""
grep -qF "sign-in screen" "$work/third.log" && fail "the third start opened a window after SIGTERM"
echo "ok   a start while the previous run writes its copy waits in a small window; SIGTERM ends it"

# 5. The previous run goes on, writes its copy and ends; the waiting start then opens as usual.
kill -CONT "$first"
held=""
ends_by_itself "$first" "the first start"
[ "$(copies)" -eq $((before + 1)) ] || fail "the quit after changes left $(copies) copies, not $((before + 1))"
wait_for "$work/second.log" "sign-in screen"
big=$(window_of "$second")
[ -n "$big" ] || fail "the waiting start opened no window"
[ "$(width_of "$big")" -ge 1024 ] || fail "the window after waiting is $(width_of "$big") px wide"
echo "ok   the copy at quit was written, then the waiting start opened its window"

# 6. A start while that window is open is refused with a box; SIGTERM ends it.
"$app" >"$work/fourth.log" 2>&1 &
waiting=$!
wait_for "$work/fourth.log" "start refused"
[ -n "$(window_of "$waiting")" ] || fail "the refused start shows no box"
kill -TERM "$waiting"
ends_by_itself "$waiting" "the refused start on SIGTERM"
waiting=""
echo "ok   a refused start ends on SIGTERM"

# 7. The window that changed nothing is closed: no copy is written.
kill -TERM "$second"
ends_by_itself "$second" "the second start"
app_pid=""
[ "$(copies)" -eq $((before + 1)) ] || fail "a quit without changes wrote a copy ($(copies) copies)"
[ -e "$closing" ] && fail "the closing announcement was left behind"
echo "ok   a quit without changes since the last copy wrote none"
