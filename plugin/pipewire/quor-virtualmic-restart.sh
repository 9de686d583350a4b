# Sourced by the install and remove scripts: restarts the user's PipeWire through its systemd
# user services when they run, and otherwise says that a restart is needed and returns 3, the
# scripts' exit status for a change that waits for PipeWire's restart (the application tells the
# user so).
restart_pipewire() {
  if command -v systemctl >/dev/null 2>&1 &&
    systemctl --user is-active --quiet pipewire.service 2>/dev/null; then
    systemctl --user try-restart pipewire.service pipewire-pulse.service wireplumber.service
    return $?
  fi
  echo "PipeWire is not running as a user service: restart it to apply the change."
  return 3
}
