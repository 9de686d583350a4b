#!/usr/bin/env bash
# The builds' memory budget: jobs started side by side through scripts/build-slot, as by separate
# builds at the same moment, never hold more than the budget together, a heavy source takes its
# own share, and the command's arguments and exit status pass through; every compile and link
# rule of the configured build runs through it with the memory given; the test command's builds
# run QUOR_JOBS jobs (default the cores) and hold nothing back by the load.
#   build_slot_test.sh SOURCE_DIR BUILD_DIR
set -u
source_dir=$1
build_dir=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
slot=("$source_dir/scripts/build-slot" "$work/slots")

# Each job logs "+MIB" when it starts and "-MIB" when it ends.
cat >"$work/job" <<'EOF'
#!/usr/bin/env bash
log=$1 mib=$2
(flock 9 && echo "+$mib" >&9) 9>>"$log"
sleep 0.3
(flock 9 && echo "-$mib" >&9) 9>>"$log"
EOF
chmod +x "$work/job"
most_held() {
  awk '{ held += $1; if (held > most) most = held } END { print most + 0 }' "$1"
}

# A budget of 1024 MiB: four ordinary jobs of 256 fit, a heavy one of 896 runs alone.
heavy=$work/src/heavy.cpp
mkdir -p "$work/src" && : >"$heavy"
pids=()
for n in 1 2 3 4 5 6; do
  "${slot[@]}" 1024 256 "$heavy=896" -- "$work/job" "$work/jobs.log" 256 -o o$n.o -c "$work/src/o$n.cpp" &
  pids+=($!)
done
for n in 1 2; do
  "${slot[@]}" 1024 256 "$heavy=896" -- "$work/job" "$work/jobs.log" 896 -c "$heavy" &
  pids+=($!)
done
for pid in "${pids[@]}"; do
  wait "$pid" || fail "a job failed"
done
[ "$(grep -c '^+' "$work/jobs.log")" = 8 ] || fail "not every job ran"
held=$(most_held "$work/jobs.log")
[ "$held" -le 1024 ] || fail "the jobs held $held MiB of 1024 at once"

# A share larger than the budget runs alone rather than never; arguments and status pass through.
out=$("${slot[@]}" 256 4000 -- printf '[%s]' 'two words' '' 2>&1)
[ "$out" = "[two words][]" ] || fail "arguments came through as $out"
"${slot[@]}" 256 100 -- sh -c 'exit 7'
[ $? = 7 ] || fail "the command's exit status was not passed on"

# Every compile and link rule of the configured build takes its share; the heavy sources named
# exist, and the budget is seven eighths of the memory given.
rules=$build_dir/CMakeFiles/rules.ninja
commands=$(awk '/^rule / { rule = $2 }
  /^  command = / && rule ~ /^(C|CXX)_(COMPILER|EXECUTABLE_LINKER|SHARED_LIBRARY_LINKER|MODULE_LIBRARY_LINKER)__/' "$rules")
[ -n "$commands" ] || fail "no compile or link rules in $rules"
unslotted=$(printf '%s\n' "$commands" | grep -Evc 'build-slot /tmp/quor-build-slots [0-9]+ [0-9]+( [^ ]+=[0-9]+)* -- ')
[ "$unslotted" = 0 ] || fail "$unslotted compile or link rules run outside the budget"
while read -r source; do
  [ -f "$source" ] || fail "the heavy source $source does not exist"
done < <(grep -o "$source_dir/[^ ]*=[0-9]*" "$rules" | sort -u | sed 's/=.*//')
cat >"$work/launcher.cmake" <<EOF
set(PROJECT_SOURCE_DIR "$source_dir")
include("$source_dir/cmake/QuorBuildSlots.cmake")
foreach(memory 8192 24099)
  foreach(step COMPILE LINK)
    quor_build_slot_launcher(launcher \${step} \${memory})
    list(JOIN launcher " " words)
    message("\${memory} \${step}: \${words}")
  endforeach()
endforeach()
EOF
for type in "" TSAN ASAN; do
  printf '%s\n' "${type:-optimised}"
  cmake ${type:+-DQUOR_$type=ON} -P "$work/launcher.cmake" 2>&1 |
    sed -E "s|$source_dir/||g; s|^([0-9]+ [A-Z]+): .*build-slot [^ ]+ |\1: |"
done >"$work/launchers"
server=tools/loopback-servers/speech_test_server.cpp
client=QuorRealtime/transport/beast_websocket_transport.cpp
cat >"$work/expected" <<EOF
optimised
8192 COMPILE: 7168 1340 $server=3750 $client=2640 --
8192 LINK: 7168 1885 --
24099 COMPILE: 21086 1340 $server=3750 $client=2640 --
24099 LINK: 21086 1885 --
TSAN
8192 COMPILE: 7168 1100 $server=3860 $client=2780 --
8192 LINK: 7168 1100 --
24099 COMPILE: 21086 1100 $server=3860 $client=2780 --
24099 LINK: 21086 1100 --
ASAN
8192 COMPILE: 7168 1350 $server=5450 $client=4500 --
8192 LINK: 7168 1350 --
24099 COMPILE: 21086 1350 $server=5450 $client=4500 --
24099 LINK: 21086 1350 --
EOF
diff -u "$work/expected" "$work/launchers" || fail "the launchers for the memory given differ"

# The test command's builds: QUOR_JOBS as given, else the cores, and no load limit.
mkdir -p "$work/bin"
printf '#!/bin/sh\necho "$*"\n' >"$work/bin/cmake"
chmod +x "$work/bin/cmake"
for given in 3 40 ""; do
  got=$(PATH="$work/bin:$PATH" QUOR_JOBS=$given bash -c '. "$1/scripts/build-jobs" && build_tree d' - "$source_dir")
  want="--build d --parallel ${given:-$(nproc)}"
  [ "$got" = "$want" ] || fail "QUOR_JOBS='$given' built with '$got', not '$want'"
done

[ "$failures" = 0 ] && echo "all passed"
exit $((failures > 0))
