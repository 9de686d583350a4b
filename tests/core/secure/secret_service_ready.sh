# Sourced by the keyring wrappers: waits up to 30 s until someone owns the Secret Service's name on
# the session bus; fails if nobody does.
secret_service_ready() {
  i=0
  while [ $i -lt 300 ]; do
    if dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null |
        grep -q 'boolean true'; then
      return 0
    fi
    i=$((i + 1))
    sleep 0.1
  done
  return 1
}
