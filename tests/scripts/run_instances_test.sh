#!/usr/bin/env bash
# The run's wait for a restarted application (scripts/run-instances): a stand-in application
# (a copy of bash, so that its exe link is a file of its own) starts a new instance of itself,
# as "Restart now" does, and exits; the run's wait returns only after that instance
# ended, and a process of the same program started by another run is not waited for.
#   run_instances_test.sh SCRIPTS_DIR
set -eu
. "$1/run-instances"
work=$(mktemp -d)
stranger=""
trap '[ -z "$stranger" ] || kill "$stranger" 2>/dev/null; rm -rf "$work"' EXIT
cp "$(command -v bash)" "$work/app"
# The first instance returns once the new one runs, as a detached start returns once the new
# program is executed.
cat >"$work/restart.sh" <<SCRIPT
if [ "\${1:-}" = again ]; then
  touch "$work/second-runs"
  while [ ! -e "$work/second-may-end" ]; do sleep 0.05; done
  touch "$work/second-ended"
  exit 0
fi
"$work/app" "$work/restart.sh" again </dev/null >/dev/null 2>&1 &
while [ ! -e "$work/second-runs" ]; do sleep 0.05; done
exit 0
SCRIPT
# Another run's instance of the same program, which this run must not wait for.
QUOR_RUN_INSTANCE=other "$work/app" -c 'while :; do sleep 0.1; done' &
stranger=$!
QUOR_RUN_INSTANCE=mine "$work/app" "$work/restart.sh"
[ -n "$(run_instances "$work/app" mine)" ] || { echo "the restarted instance was not found"; exit 1; }
(sleep 1 && touch "$work/second-may-end") &
run_instances_wait "$work/app" mine
[ -e "$work/second-ended" ] || { echo "the wait returned while the restarted instance ran"; exit 1; }
[ -z "$(run_instances "$work/app" mine)" ]
echo "waited for the restarted instance only"
