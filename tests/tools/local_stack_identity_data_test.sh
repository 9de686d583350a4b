#!/bin/bash
# The local stack with the identity emulator as scripts/run starts it (scripts/identity-emulator):
# an account made while it runs signs in again after the stack stopped and started once more.
#   local_stack_identity_data_test.sh STACK IDENTITY_EMULATOR_PACKAGE SCRIPTS_DIR
set -eu
stack=$1
firebase=$2/node_modules/.bin/firebase
. "$3/identity-emulator"
[ -x "$firebase" ] || { echo "firebase-tools is not installed; run scripts/setup" >&2; exit 1; }
. "$(dirname "$0")/emulator_config.sh"
api=http://$host/identitytoolkit.googleapis.com/v1
mkdir -p "$dir/data"
start_stack() {
  # The last start's logs say ready too.
  rm -f "$dir/stack.log" "$dir/emulator.log"
  "$stack" --backend-port 0 --speech-port 0 --channels-port 0 --identity-host "$host" \
    --identity-emulator "$(identity_emulator_command "$firebase" "$dir" "$dir/firebase.json" "$dir/data")" \
    >"$dir/stack.log" 2>&1 &
  pid=$!
  # The emulator answers before it has imported what it kept; it says when it is ready.
  for _ in $(seq 600); do
    grep -q '^ready' "$dir/stack.log" 2>/dev/null &&
      grep -q 'All emulators ready' "$dir/emulator.log" 2>/dev/null && return 0
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.2
  done
  cat "$dir/stack.log" "$dir/emulator.log" >&2
  exit 1
}
stop_stack() {
  kill "$pid"
  wait "$pid" || true
  pid=""
}
account='{"email":"kept@example.test","password":"kept-password","returnSecureToken":true}'
start_stack
curl -sf -H 'Content-Type: application/json' "$api/accounts:signUp?key=fake-api-key" -d "$account" |
  grep -q idToken
stop_stack
[ -e "$dir/data/firebase-export-metadata.json" ] || { echo "the emulator kept nothing" >&2; cat "$dir/emulator.log" >&2; exit 1; }
start_stack
curl -sf -H 'Content-Type: application/json' "$api/accounts:signInWithPassword?key=fake-api-key" \
  -d "$account" | grep -q idToken || { echo "the account is gone after the restart" >&2; cp -r "$dir" /tmp/infra-fail-$$; exit 1; }
echo "an account made before the stack restarted signs in after it"
