#!/bin/sh
# Runs a command on a virtual X display of its own with openbox as the window manager, and stops
# both afterwards. The server picks a free display itself (-displayfd): display numbers picked by
# looking for free ones race when many of these run at once, and two runs may share a server.
set -eu
dir=$(mktemp -d)
server=
wm=
stop() {
  [ -z "$wm" ] || kill "$wm" 2>/dev/null || true
  [ -z "$server" ] || kill "$server" 2>/dev/null || true
  [ -z "$wm" ] || wait "$wm" 2>/dev/null || true
  [ -z "$server" ] || wait "$server" 2>/dev/null || true
  rm -rf "$dir"
}
trap stop EXIT
fail() {
  echo "with_window_manager.sh: $1" >&2
  cat "$dir"/*.log >&2 2>/dev/null || true
  exit 1
}

# A busy machine may be slow to start either; two minutes each before giving up.
Xvfb -displayfd 3 -screen 0 1920x1200x24 -nolisten tcp 3>"$dir/display" >"$dir/xvfb.log" 2>&1 &
server=$!
for _ in $(seq 1200); do
  [ -s "$dir/display" ] && break
  kill -0 "$server" 2>/dev/null || fail "Xvfb did not start"
  sleep 0.1
done
[ -s "$dir/display" ] || fail "Xvfb did not start"
DISPLAY=:$(head -n 1 "$dir/display")
export DISPLAY
unset XAUTHORITY WAYLAND_DISPLAY

# The window manager owns the screen before the first window maps: the tests need what it does to
# their windows. (Before it interns the atom, xprop answers "no such atom on any window".)
# One that ends before it takes the screen is started again, a few times at most.
managed=0
for _ in 1 2 3; do
  openbox --sm-disable >>"$dir/openbox.log" 2>&1 &
  wm=$!
  for _ in $(seq 1200); do
    kill -0 "$wm" 2>/dev/null || break
    if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; then
      managed=1
      break
    fi
    sleep 0.1
  done
  [ "$managed" = 1 ] && break
  kill -0 "$wm" 2>/dev/null && fail "openbox did not take the screen"
done
[ "$managed" = 1 ] || fail "openbox did not start"

status=0
QT_QPA_PLATFORM=xcb "$@" || status=$?
# Windows the tests wait on are never managed once it is gone; say so beside their failures.
kill -0 "$wm" 2>/dev/null || {
  echo "with_window_manager.sh: openbox ended during the run" >&2
  cat "$dir/openbox.log" >&2
}
exit "$status"
