#!/bin/sh
# The local stack with the identity emulator on free loopback ports: once it says ready, the demo
# account it printed signs in with its password and its address is verified.
set -eu
stack=$1
firebase=$2/node_modules/.bin/firebase
[ -x "$firebase" ] || { echo "firebase-tools is not installed; run scripts/setup" >&2; exit 1; }
. "$(dirname "$0")/emulator_config.sh"
"$stack" --backend-port 0 --speech-port 0 --channels-port 0 --identity-host "$host" --identity-emulator \
  "env HOME='$dir' FIREBASE_CLI_DISABLE_UPDATE_CHECK=true '$firebase' emulators:start --only auth --project demo-quor --config '$dir/firebase.json' >'$dir/emulator.log' 2>&1" \
  >"$dir/stack.log" 2>&1 &
pid=$!
for _ in $(seq 600); do
  grep -q '^ready' "$dir/stack.log" && break
  kill -0 "$pid" 2>/dev/null || { cat "$dir/stack.log" >&2; exit 1; }
  sleep 0.2
done
account=$(sed -n 's/^identity demo account \(.*\), password \(.*\)$/\1 \2/p' "$dir/stack.log")
[ -n "$account" ] || { cat "$dir/stack.log" >&2; exit 1; }
email=${account% *}
password=${account#* }
api=http://$host/identitytoolkit.googleapis.com/v1
curl -sf -H 'Content-Type: application/json' "$api/accounts:signInWithPassword?key=fake-api-key" \
  -d "{\"email\":\"$email\",\"password\":\"$password\",\"returnSecureToken\":true}" | grep -q idToken
curl -sf -H 'Content-Type: application/json' -H 'Authorization: Bearer owner' \
  "$api/projects/demo-quor/accounts:lookup" -d "{\"email\":[\"$email\"]}" |
  grep -q '"emailVerified": *true'
echo "demo account $email signs in, verified"
