#!/usr/bin/env bash
# Two checkouts of the same source at different paths, each building in a folder of its own with
# debug information, as scripts/test and scripts/run build: with the environment the scripts
# source (scripts/ccache-env), the second checkout's compile is a hit in the first's cache.
#   ccache_env_test.sh SCRIPTS_DIR
set -eu
scripts=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export CCACHE_DIR="$work/cache"
unset CCACHE_NOHASHDIR CCACHE_BASEDIR
for checkout in "$work/first" "$work/second/checkout"; do
  mkdir -p "$checkout/src" "$checkout/build"
  printf '#include "src/unit.h"\nint twice(int x) { return 2 * x; }\n' >"$checkout/src/unit.cpp"
  printf 'int twice(int x);\n' >"$checkout/src/unit.h"
  (
    here=$checkout
    . "$scripts/ccache-env"
    cd "$checkout/build"
    ccache g++ -g -O2 -I"$checkout" -c "$checkout/src/unit.cpp" -o unit.o
  )
done
stats=$(ccache --print-stats)
hits=$(printf '%s\n' "$stats" | awk '$1 == "direct_cache_hit" { print $2 }')
misses=$(printf '%s\n' "$stats" | awk '$1 == "cache_miss" { print $2 }')
echo "hits: $hits, misses: $misses"
[ "$hits" = 1 ] && [ "$misses" = 1 ]
