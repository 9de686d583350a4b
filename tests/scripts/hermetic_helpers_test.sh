#!/bin/sh
# The suite's test helpers as CTest runs them (through the test launcher), started as CI starts
# the suite: no session bus, no runtime folder, no display, and a HOME that holds a locked login
# keyring. Each helper chain runs a program that uses the keyring as the application does
# (keyring_probe). Nothing may prompt to unlock that keyring, nothing may change that HOME, and
# nothing may be left running; and the launcher stops and fails a test that leaves a process.
#   hermetic_helpers_test.sh LAUNCHER KEYRING_PROBE SOURCE_ROOT
set -u
launcher=$1
probe=$2
root=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
home="$work/home"
mkdir -p "$home"
failed=0
fail() {
  echo "$1" >&2
  failed=1
}

# A login keyring with a password, and so locked once its daemon is gone.
env -i PATH="$PATH" HOME="$home" dbus-run-session -- sh -c '
  printf "the-callers-password" |
    gnome-keyring-daemon --unlock --foreground --components=secrets >/dev/null 2>&1 &
  keyring=$!
  for _ in $(seq 300); do
    [ -s "$HOME/.local/share/keyrings/login.keyring" ] && break
    sleep 0.1
  done
  kill "$keyring"
  wait "$keyring"' 2>/dev/null
[ -s "$home/.local/share/keyrings/login.keyring" ] || {
  echo "could not make the locked keyring" >&2
  exit 1
}
snapshot() { (cd "$home" && find . -printf '%p %s %T@\n' | sort); }
before=$(snapshot)

# Run as CI runs the suite: only the caller's HOME (with the keyring) and PATH.
as_caller() {
  env -i PATH="$PATH" HOME="$home" USER="${USER:-root}" TMPDIR="${TMPDIR:-/tmp}" \
    "$launcher" -- "$@"
}
helpers="$root/tests"
for chain in plain window-manager dbus-run-session road; do
  case $chain in
    plain) set -- "$probe" ;;
    window-manager) set -- "$helpers/app/with_window_manager.sh" "$probe" ;;
    dbus-run-session) set -- dbus-run-session -- "$probe" ;;
    road)
      set -- /bin/sh "$helpers/core/secure/with_keyring.sh" /usr/bin/env QUOR_PIPEWIRE_BUS=1 \
        /bin/sh "$helpers/audio/pipewire/with_pipewire.sh" \
        /bin/sh "$helpers/app/with_window_manager.sh" "$probe"
      ;;
  esac
  if as_caller "$@" >"$work/$chain.log" 2>&1; then
    echo "$chain: $(grep keyring_probe "$work/$chain.log")"
  else
    fail "$chain: the run failed:"
    cat "$work/$chain.log" >&2
  fi
done

# What the chains started and left, or what a bus started with the caller's HOME.
for process in /proc/[0-9]*; do
  [ "${process#/proc/}" = $$ ] && continue
  if { tr '\0' '\n' <"$process/environ"; } 2>/dev/null | grep -qxF "HOME=$home"; then
    fail "left running with the caller's HOME: ${process#/proc/} $(tr '\0' ' ' <"$process/cmdline")"
  fi
done
[ "$(snapshot)" = "$before" ] || {
  fail "the caller's HOME changed:"
  printf '%s\n' "$before" >"$work/before"
  snapshot | diff "$work/before" - >&2
}

# A test that leaves a process: stopped, named, and failed.
marker="86$$.5"
if as_caller /bin/sh -c "sleep $marker >/dev/null 2>&1 & exit 0" >"$work/leaves.log" 2>&1; then
  fail "a test that left a process running passed"
fi
grep -q "left running after the test ended, stopped: [0-9]* sleep $marker" "$work/leaves.log" ||
  fail "the launcher did not name what was left: $(cat "$work/leaves.log")"
for process in /proc/[0-9]*; do
  { tr '\0' ' ' <"$process/cmdline"; } 2>/dev/null | grep -qF "sleep $marker" &&
    fail "the process left running was not stopped: ${process#/proc/}"
done

exit "$failed"
