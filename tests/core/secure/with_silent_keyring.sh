#!/bin/sh
# Runs a command on a private session bus where the Secret Service's name is owned by a service
# that never answers (silent_secret_service.py).
set -u
if [ -z "${QUOR_SILENT_KEYRING_BUS:-}" ]; then
  export QUOR_SILENT_KEYRING_BUS=1
  exec dbus-run-session -- "$0" "$@"
fi

here=$(dirname "$0")
. "$here/secret_service_ready.sh"
/usr/bin/python3 "$here/silent_secret_service.py" &
service=$!
trap 'kill "$service" 2>/dev/null; wait "$service" 2>/dev/null' EXIT

if ! secret_service_ready; then
  echo "the silent Secret Service did not start" >&2
  exit 1
fi

QUOR_TEST_SILENT_SECRET_SERVICE=1 "$@"
