#!/usr/bin/env bash
# The test helpers' skip reports under CTest, on a small project of its own (skip-probe/): a
# binary that skips a case and passes the rest is reported as skipped, one that skips a case and
# fails another as failed, one that skips and then exits non-zero at its end (a leak found after
# main, a sanitizer's halt) as failed, one that only passes as passed, and the same for Qt Test's
# totals (also when a crash follows them); the
# test command's listing (scripts/test-skips) names the skipped case and its reason, and fails
# because the skipped binary is labelled security.
#   skip_pattern_test.sh SOURCE_ROOT
set -u
root=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/src/tests/support"
cp "$root"/tests/scripts/skip-probe/* "$work/src/"
cp "$root/tests/support/skip_report.cpp" "$work/src/tests/support/"
cmake -S "$work/src" -B "$work/build" -G Ninja -DQUOR_SOURCE_ROOT="$root" >"$work/build.log" 2>&1 &&
  cmake --build "$work/build" >>"$work/build.log" 2>&1 || { cat "$work/build.log"; exit 1; }
ctest --test-dir "$work/build" --output-junit "$work/report.xml" >"$work/ctest.log" 2>&1
failed=0
expect() {
  if grep -Eq "Test +#[0-9]+: $1 \.+ *(\*\*\*)?$2" "$work/ctest.log"; then
    echo "$1: $2"
  else
    echo "$1 was not reported as $2" >&2
    failed=1
  fi
}
expect skips_and_passes Skipped
expect skips_and_fails Failed
expect only_passes Passed
expect skips_needing_root Skipped
expect skips_and_exits_23 Failed
expect skips_and_exits_66 Failed
expect qt_totals_301 Skipped
expect qt_totals_311 Failed
expect qt_totals_then_crash Failed
listing=$("$root/scripts/test-skips" "$work/report.xml" "$work/build")
status=$?
printf '%s\n' "$listing"
case "$listing" in
  *"-- skips_and_passes (security)"*"QUOR_SKIPPED 1: Probe.Skips (the probe's reason)"*) ;;
  *) echo "the listing does not name the skipped case and its reason" >&2; failed=1 ;;
esac
case "$listing" in
  *"-- qt_totals_301"*"SKIP   : tst_probe::test_shot() no shot folder"*) ;;
  *) echo "the listing does not name the skipped Qt Test case" >&2; failed=1 ;;
esac
[ "$status" = 1 ] || { echo "a skipped security test did not fail the listing" >&2; failed=1; }
refused=$(printf '%s\n' "$listing" | grep '^a security check skipped')
if [ "$(id -u)" = 0 ]; then
  case "$refused" in
    *skips_needing_root*) ;;
    *) echo "as root, a skipped check that needs root did not fail the listing" >&2; failed=1 ;;
  esac
else
  case "$refused" in
    *skips_needing_root*) echo "a check that needs root failed a run that is not root" >&2; failed=1 ;;
  esac
  case "$listing" in
    *"-- skips_needing_root (security, runs as root only)"*) ;;
    *) echo "the listing does not say the check runs as root only" >&2; failed=1 ;;
  esac
fi
[ "$failed" = 0 ] || cat "$work/ctest.log"
exit "$failed"
