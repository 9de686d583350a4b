#!/bin/sh
# Runs a command against a private PipeWire with WirePlumber: its own session bus, runtime and
# config folders, and only null sinks and sources (no sound card needed; works as root in CI).
#   with_pipewire.sh COMMAND...   start the server, run COMMAND, stop the server
#   with_pipewire.sh --restart    inside such a run: stop the server and start it again
set -u

pw_wait_ready() {
  # The server answers, and the session manager has chosen a default sink.
  i=0
  while [ $i -lt 600 ]; do
    if pw-metadata -n default 0 default.audio.sink 2>/dev/null | grep -q 'default.audio.sink'; then
      return 0
    fi
    i=$((i + 1))
    sleep 0.05
  done
  echo "pipewire did not become ready:" >&2
  cat "$QUOR_PIPEWIRE_STATE/pipewire.log" "$QUOR_PIPEWIRE_STATE/wireplumber.log" >&2
  return 1
}

pw_start() {
  pipewire >>"$QUOR_PIPEWIRE_STATE/pipewire.log" 2>&1 &
  echo $! >"$QUOR_PIPEWIRE_STATE/pipewire.pid"
  # WirePlumber needs the server's socket.
  i=0
  while [ ! -S "$XDG_RUNTIME_DIR/pipewire-0" ] && [ $i -lt 600 ]; do
    i=$((i + 1))
    sleep 0.05
  done
  wireplumber >>"$QUOR_PIPEWIRE_STATE/wireplumber.log" 2>&1 &
  echo $! >"$QUOR_PIPEWIRE_STATE/wireplumber.pid"
  pw_wait_ready
}

pw_stop() {
  for name in wireplumber pipewire; do
    if [ -f "$QUOR_PIPEWIRE_STATE/$name.pid" ]; then
      pid=$(cat "$QUOR_PIPEWIRE_STATE/$name.pid")
      kill "$pid" 2>/dev/null
      # Bounded wait, then force.
      i=0
      while kill -0 "$pid" 2>/dev/null && [ $i -lt 100 ]; do
        i=$((i + 1))
        sleep 0.05
      done
      kill -9 "$pid" 2>/dev/null
      rm -f "$QUOR_PIPEWIRE_STATE/$name.pid"
    fi
  done
  rm -f "$XDG_RUNTIME_DIR/pipewire-0" "$XDG_RUNTIME_DIR/pipewire-0.lock"
}

if [ "${1:-}" = "--restart" ]; then
  pw_stop
  pw_start
  exit $?
fi

if [ -z "${QUOR_PIPEWIRE_BUS:-}" ]; then
  export QUOR_PIPEWIRE_BUS=1
  exec dbus-run-session -- "$0" "$@"
fi

tmp=$(mktemp -d)
export HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/home/config" XDG_STATE_HOME="$tmp/home/state" \
  XDG_DATA_HOME="$tmp/home/data" XDG_RUNTIME_DIR="$tmp/run" QUOR_PIPEWIRE_STATE="$tmp"
export QUOR_PIPEWIRE_SCRIPT="$0"
unset PIPEWIRE_REMOTE PIPEWIRE_RUNTIME_DIR
mkdir -p "$XDG_CONFIG_HOME/pipewire/pipewire.conf.d" "$XDG_CONFIG_HOME/wireplumber/main.lua.d" \
  "$XDG_CONFIG_HOME/wireplumber/bluetooth.lua.d" "$XDG_STATE_HOME" "$XDG_DATA_HOME" \
  "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

cat >"$XDG_CONFIG_HOME/pipewire/pipewire.conf.d/50-quor-test.conf" <<'CONF'
context.properties = {
  default.clock.rate = 48000
  default.clock.allowed-rates = [ 48000 ]
}
context.objects = [
  { factory = adapter
    args = { factory.name = support.null-audio-sink node.name = "quor-test-speakers"
             node.description = "Test speakers" media.class = "Audio/Sink"
             audio.position = [ FL FR ] priority.session = 2000 priority.driver = 2000 } }
  { factory = adapter
    args = { factory.name = support.null-audio-sink node.name = "quor-test-mic"
             node.description = "Test microphone" media.class = "Audio/Source/Virtual"
             audio.position = [ FL FR ] priority.session = 2000 } }
]
CONF
cat >"$XDG_CONFIG_HOME/wireplumber/main.lua.d/51-quor-test.lua" <<'CONF'
alsa_monitor.enabled = false
v4l2_monitor.enabled = false
libcamera_monitor.enabled = false
stream_defaults.enabled = false
CONF
cat >"$XDG_CONFIG_HOME/wireplumber/bluetooth.lua.d/51-quor-test.lua" <<'CONF'
bluez_monitor.enabled = false
CONF

trap 'pw_stop; rm -rf "$tmp"' EXIT
pw_start || exit 1

QUOR_TEST_PIPEWIRE=1 "$@"
exit $?
