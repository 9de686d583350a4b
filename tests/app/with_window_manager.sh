#!/bin/sh
# Runs a command on a virtual X display of its own with openbox as the window manager, and stops
# both afterwards.
set -eu
if [ "${QUOR_IN_XVFB:-}" != 1 ]; then
  QUOR_IN_XVFB=1 exec xvfb-run -a -s "-screen 0 1920x1200x24" "$0" "$@"
fi
openbox --sm-disable >/dev/null 2>&1 &
wm=$!
# The window manager owns the screen before the first window maps (30 s: a busy machine may be
# slow to start it, and a window mapped before it is never managed).
for _ in $(seq 300); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window && break
  sleep 0.1
done
status=0
QT_QPA_PLATFORM=xcb "$@" || status=$?
kill "$wm" 2>/dev/null || true
wait "$wm" 2>/dev/null || true
exit "$status"
