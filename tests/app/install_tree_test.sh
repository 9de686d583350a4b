#!/bin/sh
# What `cmake --install` puts in place (and so what the Debian package holds, which cpack makes from
# the same rules) has neither the road tests' probe plug-in nor the test build of the application,
# and the installed application names neither the probe nor the variables that would load it.
#   install_tree_test.sh BUILD_DIR
set -eu
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
echo "installed:"
(cd "$prefix" && find . -type f | sort)
failed=0
if find "$prefix" -name '*road*' -o -name '*probe*' -o -name '*test_build*' | grep .; then
  echo "the install tree holds a test-only file" >&2
  failed=1
fi
[ -x "$prefix/bin/quortranslate" ] || { echo "no bin/quortranslate installed" >&2; exit 1; }
for word in quorroadprobe road-plugins QT_QPA_GENERIC_PLUGINS QUOR_TEST_CONFIGURATION; do
  if grep -rlaF "$word" "$prefix"; then
    echo "an installed file names $word" >&2
    failed=1
  fi
done
exit "$failed"
