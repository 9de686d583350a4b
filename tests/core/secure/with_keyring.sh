#!/bin/sh
# Runs a command against a private, unlocked Secret Service: its own session bus and a
# gnome-keyring-daemon with a throwaway keyring under a temporary HOME. Works without a desktop
# session (CI runs as root with none).
set -u
if [ -z "${QUOR_KEYRING_BUS:-}" ]; then
  export QUOR_KEYRING_BUS=1
  exec dbus-run-session -- "$0" "$@"
fi

. "$(dirname "$0")/secret_service_ready.sh"

tmp=$(mktemp -d)
export HOME="$tmp/home" XDG_DATA_HOME="$tmp/home/data" XDG_CONFIG_HOME="$tmp/home/config" \
  XDG_CACHE_HOME="$tmp/home/cache" XDG_RUNTIME_DIR="$tmp/run"
mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
# What the bus starts on demand (the accessibility bus among them) gets these folders too, not
# the caller's: the accessibility bus's socket would otherwise be one path in the shared ~/.cache
# for every test running at once.
dbus-update-activation-environment HOME XDG_DATA_HOME XDG_CONFIG_HOME XDG_CACHE_HOME \
  XDG_RUNTIME_DIR

printf '%s' 'quor-test-keyring' |
  gnome-keyring-daemon --foreground --unlock --components=secrets >"$tmp/keyring.log" 2>&1 &
keyring=$!

stop() {
  kill "$keyring" 2>/dev/null
  wait "$keyring" 2>/dev/null
  rm -rf "$tmp"
}
trap stop EXIT

# Wait until our daemon owns the name, so that the bus never activates an unlocked-less one.
if ! secret_service_ready; then
  echo "gnome-keyring-daemon did not start:" >&2
  cat "$tmp/keyring.log" >&2
  exit 1
fi

QUOR_TEST_SECRET_SERVICE=1 "$@"
rc=$?
exit $rc
