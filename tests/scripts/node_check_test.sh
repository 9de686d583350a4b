#!/usr/bin/env bash
# The set-up's Node.js check on machines like a stock Debian 12: each case puts stand-ins for
# node, npm and apt-cache on a PATH of their own and reads what the check asks to install or says.
set -u
check=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0 passed=0

# case NAME NODE_VERSION|- NPM(yes|no) NODEJS_CANDIDATE|- NPM_CANDIDATE|- EXPECTED_STDOUT EXPECTED_STDERR_WORD|-
run_case() {
  local name=$1 node=$2 npm=$3 nodejs_candidate=$4 npm_candidate=$5 want_out=$6 want_err=$7
  local bin="$work/$name"
  mkdir -p "$bin"
  for tool in sed grep head; do ln -s "$(command -v $tool)" "$bin/$tool"; done
  [ "$node" = - ] || printf '#!/bin/sh\necho %s\n' "$node" >"$bin/node"
  [ "$npm" = no ] || printf '#!/bin/sh\necho 9.2.0\n' >"$bin/npm"
  cat >"$bin/apt-cache" <<STUB
#!/bin/sh
case "\$2" in
  nodejs) c='$nodejs_candidate' ;;
  npm) c='$npm_candidate' ;;
esac
[ "\$c" = - ] && c='(none)'
printf '%s:\n  Installed: (none)\n  Candidate: %s\n' "\$2" "\$c"
STUB
  chmod +x "$bin"/*
  local out err status
  out=$(PATH="$bin" /bin/bash -c ". '$check'; quor_node_needs" 2>"$bin.err")
  status=$?
  err=$(cat "$bin.err")
  local ok=1
  [ "$out" = "$want_out" ] || ok=0
  if [ "$want_err" = - ]; then
    [ $status = 0 ] && [ -z "$err" ] || ok=0
  else
    [ $status = 1 ] && [ "$(printf '%s\n' "$err" | wc -l)" = 1 ] && [[ $err == *"$want_err"* ]] || ok=0
  fi
  if [ $ok = 1 ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAIL $name: status $status, stdout '$out', stderr '$err'"
  fi
}

run_case ready v20.20.2 yes - - "" -
run_case newer v22.1.0 yes - - "" -
run_case debian_18_without_npm v18.20.4 no 18.20.4+dfsg-1~deb12u3 9.2.0~ds1-1 "" "Node.js 20 or later"
run_case nothing_and_only_18_offered - no 18.20.4+dfsg-1~deb12u3 - "" "no Node.js"
run_case nothing_and_20_offered - no 20.20.2-1nodesource1 - nodejs -
run_case old_node_and_epoch_20_offered v18.20.4 yes 1:20.5.0-1 - nodejs -
run_case node_20_without_npm v20.20.2 no - 9.2.0~ds1-1 npm -
run_case node_20_and_no_npm_offered v20.20.2 no - - "" "offer no npm package"
run_case odd_version_text garbage yes - - "" "Node.js 20 or later"

echo "$passed passed, $failed failed"
[ $failed = 0 ]
