#!/bin/sh
# Prints a Qt Test run's skip line and totals, and ends as that run would.
#   qt_probe.sh FAILED [crash]
echo 'SKIP   : tst_probe::test_shot() no shot folder'
echo "Totals: 3 passed, $1 failed, 1 skipped, 0 blacklisted, 5ms"
[ "${2:-}" = crash ] && kill -SEGV $$
[ "$1" = 0 ]
