#!/bin/sh
# Presses the physical keys of a code the way a hardware scanner does (10 ms apart, Shift for
# capitals) into a real window, with the US layout and with the Russian one. Run under xvfb-run.
# The code "AB-12.z/9" needs Shift, letters, digits and punctuation; on the Russian layout those keys
# give "ФИ-12юя.9", and the window must still catch "AB-12.z/9".
set -u
program=$1
expected="code=AB-12.z/9 qty=5"
# X keycodes of the US keys: a b - 1 2 . z / 9, then Return.
keys="shift+38 shift+56 20 10 11 60 52 61 18 36"
status=0
for layout in us ru; do
  setxkbmap "$layout" || { echo "setxkbmap $layout failed"; exit 1; }
  for mode in listener field; do
    out=$(mktemp)
    "$program" "$mode" >"$out" 2>/dev/null &
    pid=$!
    tries=0
    until grep -q ready "$out" || [ $tries -ge 100 ]; do sleep 0.1; tries=$((tries + 1)); done
    # shellcheck disable=SC2086
    xdotool key --delay 10 $keys
    wait $pid
    got=$(grep -v ready "$out")
    rm -f "$out"
    if [ "$got" = "$expected" ]; then
      echo "ok   $layout $mode: $got"
    else
      echo "FAIL $layout $mode: got '$got', expected '$expected'"
      status=1
    fi
  done
done
setxkbmap us
exit $status
