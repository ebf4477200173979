#!/bin/sh
# Presses the physical keys of a code the way a hardware scanner does (10 ms apart, Shift for
# capitals) into a real window under Xvfb, once with the US layout and once with the Russian one.
# The code "AB-12.z/9" needs Shift, letters, digits and punctuation; on the Russian layout those keys
# give "ФИ-12юя.9", and the window must still catch "AB-12.z/9".
#
#   e2e_scan.sh <window program>                  runs both layouts, each on its own Xvfb
#   e2e_scan.sh --inside <us|ru> <window program> one layout on the current display
set -u

if [ "$1" != "--inside" ]; then
  program=$1
  status=0
  xvfb-run -a "$0" --inside us "$program" || status=1
  xvfb-run -a "$0" --inside ru "$program"
  ru=$?
  if [ $ru -eq 3 ]; then
    # This X server refuses keymap changes from clients (seen after a security update of Xvfb):
    # start one whose default layout is Russian instead, from a copy of the keymap files.
    xkb=$(mktemp -d)
    cp -r /usr/share/X11/xkb/. "$xkb"
    printf 'default partial alphanumeric_keys modifier_keys\nxkb_symbols "basic" {\n    include "ru(winkeys)"\n};\n' \
      >"$xkb/symbols/us"
    # On a loaded machine the server may still be reading that keymap when it is asked: try again.
    for _ in 1 2 3; do
      xvfb-run -a -s "-screen 0 1280x1024x24 -xkbdir $xkb" "$0" --inside ru "$program"
      ru=$?
      [ $ru -eq 3 ] || break
    done
    rm -rf "$xkb"
  fi
  [ $ru -eq 0 ] || status=1
  exit $status
fi

layout=$2
program=$3
setxkbmap "$layout" 2>/dev/null
if [ "$layout" = ru ] && ! xkbcomp -w 0 -xkb "$DISPLAY" - 2>/dev/null | grep -q Cyrillic_ef; then
  echo "note: setxkbmap ru had no effect on this X server"
  exit 3
fi

expected="code=AB-12.z/9 qty=5"
# X keycodes of the US keys: a b - 1 2 . z / 9, then Return.
keys="shift+38 shift+56 20 10 11 60 52 61 18 36"
status=0
for mode in listener field; do
  # A loaded machine can stretch xdotool's 10 ms past the scanner limit of 35 ms now and then; a
  # real fault fails every attempt.
  attempt=1
  while :; do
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
      echo "ok   $layout $mode (attempt $attempt): $got"
      break
    fi
    echo "miss $layout $mode (attempt $attempt): got '$got', expected '$expected'"
    if [ $attempt -ge 5 ]; then
      status=1
      break
    fi
    attempt=$((attempt + 1))
  done
done
exit $status
