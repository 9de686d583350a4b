#!/bin/sh
# What `cmake --install` puts in place (and so what the Debian package holds, which cpack makes from
# the same rules) has neither the road tests' probe plug-in nor the test build of the application,
# the installed application names neither the probe nor the variables that would load it, and no
# installed build trusts the local stack's test update key.
#   install_tree_test.sh BUILD_DIR SOURCE_DIR
set -eu
build=$1
source=$2
prefix=$(mktemp -d)
scratch=$(mktemp -d)
trap 'rm -rf "$prefix" "$scratch"' EXIT
local_key=$(sed -n 's/^public=//p' "$source/tools/quor-local-stack/update-test-key")
[ -n "$local_key" ] || { echo "no public key in update-test-key" >&2; exit 1; }
failed=0

# The guard as the application's configuration applies it: ENV KEY, then whether the configure
# and the install pass.
guard_case() {
  env=$1 key=$2 configures=$3 installs=$4
  dir="$scratch/$env-$configures-$installs"
  if cmake -S "$source/tests/app/update-key-guard" -B "$dir" -DQUOR_ENV="$env" \
       -DQUOR_UPDATE_PUBLIC_KEY="$key" >"$dir.log" 2>&1; then configured=yes; else configured=no; fi
  installed=-
  if [ $configured = yes ]; then
    if cmake --install "$dir" --prefix "$dir/prefix" >>"$dir.log" 2>&1; then installed=yes
    else installed=no; fi
  fi
  if [ "$configured" != "$configures" ] || [ "$installed" != "$installs" ]; then
    echo "update key guard, environment $env, key $key: configured $configured (wanted" \
      "$configures), installed $installed (wanted $installs)" >&2
    cat "$dir.log" >&2
    failed=1
  fi
}
guard_case production "$local_key" no -
guard_case staging " $local_key" no -
guard_case local "$local_key" yes no
guard_case production "$(printf 'x%.0s' $(seq 43))=" yes yes
guard_case local "" yes yes

# The build at hand: a build that trusts the local key installs nothing; any other installs.
if grep -qxF "QUOR_UPDATE_PUBLIC_KEY:STRING=$local_key" "$build/CMakeCache.txt"; then
  if cmake --install "$build" --prefix "$prefix" >/dev/null 2>&1; then
    echo "a build that trusts the local update key was installed" >&2
    exit 1
  fi
  echo "the build trusts the local update key and its install was refused"
  exit "$failed"
fi
cmake --install "$build" --prefix "$prefix" >/dev/null
echo "installed:"
(cd "$prefix" && find . -type f | sort)
if find "$prefix" -name '*road*' -o -name '*probe*' -o -name '*test_build*' | grep .; then
  echo "the install tree holds a test-only file" >&2
  failed=1
fi
[ -x "$prefix/bin/quortranslate" ] || { echo "no bin/quortranslate installed" >&2; exit 1; }
for word in quorroadprobe road-plugins QT_QPA_GENERIC_PLUGINS QUOR_TEST_CONFIGURATION "$local_key"; do
  if grep -rlaF "$word" "$prefix"; then
    echo "an installed file names $word" >&2
    failed=1
  fi
done
exit "$failed"
