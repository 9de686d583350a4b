# Sourced by the local stack's tests that start the identity emulator: a folder of the test's own
# ($dir, removed at the end, with the stack $pid stopped first), free loopback ports for the
# emulator and its hub, logging and eventarc, its configuration ($dir/firebase.json) and where it
# listens ($host).
dir=$(mktemp -d)
pid=""
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null || true
  rm -rf "$dir"
}
trap cleanup EXIT
set -- $(python3 -c 'import socket
s=[socket.socket() for _ in range(4)]
[x.bind(("127.0.0.1",0)) for x in s]
print(*[x.getsockname()[1] for x in s])')
cat >"$dir/firebase.json" <<JSON
{"emulators": {"auth": {"host": "127.0.0.1", "port": $1}, "hub": {"host": "127.0.0.1", "port": $2},
  "logging": {"host": "127.0.0.1", "port": $3}, "eventarc": {"host": "127.0.0.1", "port": $4},
  "ui": {"enabled": false}}}
JSON
host=127.0.0.1:$1
