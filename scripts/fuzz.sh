#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and fuzzes each named one for the
# given number of seconds, starting from its committed seed corpus.
#
#   scripts/fuzz.sh TARGET... SECONDS        every target for SECONDS
#                                            e.g. scripts/fuzz.sh options monitor decoders 60
#   scripts/fuzz.sh TARGET:SECONDS...        each target for its own time
#                                            e.g. scripts/fuzz.sh analyze_stream:90 options:15
#
# Build folder: build-fuzz (FUZZ_BUILD_DIR overrides).  A folder that is
# configured already is used as it is, with IRTICK_FUZZ turned on: the
# sanitizer tree of the suite (IRTICK_SANITIZE=ON) holds the fuzz programs
# too, so CI compiles the code once for both.  A new folder gets the fuzz
# programs only.  FUZZ_JOBS targets run at once (default 2, one per core),
# the longest first.  New inputs go to a scratch corpus in the build
# folder, never into fuzz/corpus/; a crash or a failed check leaves its
# input as <build>/artifacts/<target>-crash-...  Prints each target's
# closing figures (cov, ft, exec/s).  FUZZ_SEED makes a run repeatable
# (libFuzzer's -seed; default: a new seed each run).  Exit status 0 when no
# target crashed.
set -euo pipefail
cd "$(dirname "$0")/.."

Usage() {
  echo "usage: $0 TARGET... SECONDS | $0 TARGET:SECONDS..." >&2
  exit 2
}
IsSeconds() {
  [[ $1 =~ ^[1-9][0-9]*$ ]]
}

# The plan: one "target seconds" pair per target.
plan=()
if [ $# -ge 2 ] && IsSeconds "${*: -1}"; then
  seconds=${*: -1}
  for target in "${@:1:$#-1}"; do plan+=("$target $seconds"); done
elif [ $# -ge 1 ]; then
  for pair in "$@"; do
    IsSeconds "${pair#*:}" && [ "${pair%%:*}" != "$pair" ] || Usage
    plan+=("${pair%%:*} ${pair#*:}")
  done
else
  Usage
fi
buildDir=${FUZZ_BUILD_DIR:-build-fuzz}
jobs=${FUZZ_JOBS:-2}
IsSeconds "$jobs" || Usage

# Longest first, so that the short ones fill the gaps at the end.
mapfile -t plan < <(printf '%s\n' "${plan[@]}" | sort -k2,2nr)
targets=()
for entry in "${plan[@]}"; do targets+=("${entry% *}"); done

if grep -q '^IRTICK_FUZZ:BOOL=ON$' "$buildDir/CMakeCache.txt" 2>/dev/null; then
  :  # configured for fuzzing already; left as it is (its tests may be running)
elif [ -f "$buildDir/CMakeCache.txt" ]; then
  cmake -S . -B "$buildDir" -DIRTICK_FUZZ=ON >/dev/null
else
  # Only the fuzz programs: the suite is built and run elsewhere.
  CC=clang CXX=clang++ cmake -S . -B "$buildDir" -DIRTICK_FUZZ=ON -DBUILD_TESTING=OFF \
    -DIRTICK_BUILD_BENCHMARKS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$buildDir" -j2 --target "${targets[@]/#/fuzz_}"

failedList=$buildDir/fuzz-failed.list
: >"$failedList"
mkdir -p "$buildDir/artifacts"

# Fuzzes one target; prints its figures (or the end of its log) in one
# piece when it ends, so that parallel targets do not mix their lines.
FuzzOne() {
  local target=$1 seconds=$2
  local scratch=$buildDir/corpus/$target
  local log=$buildDir/fuzz-$target.log
  local report
  mkdir -p "$scratch"
  # Leaks count as crashes too (libFuzzer's -detect_leaks is on by default).
  if "$buildDir/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=10 ${FUZZ_SEED:+-seed=$FUZZ_SEED} \
       -print_final_stats=1 -artifact_prefix="$buildDir/artifacts/$target-" \
       "$scratch" "fuzz/corpus/$target" >"$log" 2>&1; then
    report=$(
      echo "== $target: $seconds s"
      grep -E '^#[0-9]+[[:space:]]+DONE' "$log" | tail -1 || true
      grep -E '^stat::(number_of_executed_units|average_exec_per_sec)' "$log" || true
    )
  else
    report=$(
      echo "!! $target crashed or failed a check; the end of $log:"
      tail -40 "$log"
    )
    echo "$target" >>"$failedList"
  fi
  printf '%s\n' "$report"
}

echo "== fuzzing ${plan[*]/ /:} (seconds), $jobs at a time"
running=0
for entry in "${plan[@]}"; do
  if [ "$running" -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
  FuzzOne "${entry% *}" "${entry#* }" &
  running=$((running + 1))
done
wait

if [ -s "$failedList" ]; then
  echo "fuzzing failed: $(tr '\n' ' ' <"$failedList")" >&2
  exit 1
fi
echo "fuzzing passed: ${plan[*]/ /:} (seconds)"
