#!/bin/sh
# Long fuzz runs: builds the sanitizer build (clang) and runs each fuzz target for the given
# seconds (default 600), FUZZ_JOBS of them at once (default 3). New inputs are kept in
# build-sanitize/fuzz/corpus/<target>, findings and logs in build-sanitize/fuzz/.
# Usage: scripts/fuzz.sh [seconds] [target...]
set -eu
cd "$(dirname "$0")/.."
seconds=${1:-600}
[ $# -gt 0 ] && shift
jobs=${FUZZ_JOBS:-3}
targets=${*:-$(ls fuzz/*_fuzz.cpp | sed 's|fuzz/||; s|_fuzz\.cpp$||')}

cmake --preset sanitize >/dev/null
set --
for t in $targets; do set -- "$@" "fuzz_$t"; done
cmake --build build-sanitize -j"$(nproc)" --target "$@"

out=build-sanitize/fuzz
export seconds out
printf '%s\n' $targets | xargs -P "$jobs" -I{} sh -c '
  t={}
  mkdir -p "$out/corpus/$t"
  dict=""
  [ -e "fuzz/$t.dict" ] && dict="-dict=fuzz/$t.dict"
  if "$out/fuzz_$t" -max_total_time="$seconds" -print_final_stats=1 $dict \
      -artifact_prefix="$out/$t-" "$out/corpus/$t" "fuzz/corpus/$t" >"$out/$t.log" 2>&1; then
    echo "$t: no finding"
  else
    echo "$t: FINDING, see $out/$t.log"
  fi'

# The closing lines of each run: executions, coverage (cov), features (ft), corpus.
for t in $targets; do
  printf '%-16s %s\n' "$t" "$(grep -E '^#[0-9]+[[:space:]]+DONE' "$out/$t.log" | tail -1)"
done
! grep -lE 'ERROR: (libFuzzer|AddressSanitizer|LeakSanitizer)|runtime error|property does not hold' \
  $(for t in $targets; do echo "$out/$t.log"; done)
