#!/bin/sh
# Runs a command on a private session bus where the Secret Service's name is owned by a service
# that never answers (silent_secret_service.py).
set -u
if [ -z "${QUOR_SILENT_KEYRING_BUS:-}" ]; then
  export QUOR_SILENT_KEYRING_BUS=1
  exec dbus-run-session -- "$0" "$@"
fi

here=$(dirname "$0")
/usr/bin/python3 "$here/silent_secret_service.py" &
service=$!
trap 'kill "$service" 2>/dev/null; wait "$service" 2>/dev/null' EXIT

ready=
i=0
while [ $i -lt 300 ]; do
  if dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
      org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null |
      grep -q 'boolean true'; then
    ready=1
    break
  fi
  i=$((i + 1))
  sleep 0.1
done
if [ -z "$ready" ]; then
  echo "the silent Secret Service did not start" >&2
  exit 1
fi

QUOR_TEST_SILENT_SECRET_SERVICE=1 "$@"
