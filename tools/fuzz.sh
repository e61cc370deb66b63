#!/usr/bin/env bash
# Fuzzes each fuzz target for a bounded time, with AddressSanitizer and
# UndefinedBehaviorSanitizer, starting from its committed corpus. Build the fuzz preset
# first (cmake --preset fuzz && cmake --build --preset fuzz --target polysum_fuzzers).
#
#   tools/fuzz.sh [-t seconds] [target...]
#
# The targets are named as in fuzz/NAME_fuzz.cpp, and fuzz/NAME.dict, where there is one,
# gives the fuzzer the words of its input; without names, all of them run, each for
# the given seconds (60 by default). Inputs that find new coverage go to a scratch corpus,
# build/fuzz/corpus/NAME, never into fuzz/corpus: merge them in on purpose (see
# CONTRIBUTING.md). A crash, a sanitizer report, a broken property or a hang fails the run;
# the target's report and the offending input, in hexadecimal, are printed, and the input
# is kept in build/fuzz/artifacts.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

seconds=60
while getopts t: flag; do
  case $flag in
    t) seconds=$OPTARG ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))

targets=("$@")
if ((${#targets[@]} == 0)); then
  for source in fuzz/*_fuzz.cpp; do
    name=${source#fuzz/}
    targets+=("${name%_fuzz.cpp}")
  done
fi

build=build/fuzz
artifacts=$build/artifacts
# Targets make their temporary files here, so that a crashed run leaves none elsewhere.
export TMPDIR=$PWD/$build/tmp
mkdir -p "$TMPDIR"
failed=()
for target in "${targets[@]}"; do
  binary=$build/fuzz/fuzz_$target
  if [[ ! -x $binary ]]; then
    echo "$binary is missing: build the fuzz preset first" >&2
    exit 2
  fi
  scratch=$build/corpus/$target
  log=$build/fuzz_$target.log
  mkdir -p "$scratch" "$artifacts"
  rm -f "$artifacts/$target"-*
  dictionary=()
  if [[ -f fuzz/$target.dict ]]; then
    dictionary=(-dict="fuzz/$target.dict")
  fi
  # A single input that runs for ten seconds counts as a hang.
  if "$binary" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 "${dictionary[@]}" \
    -artifact_prefix="$artifacts/$target-" "$scratch" "fuzz/corpus/$target" >"$log" 2>&1; then
    summary=$(grep -E '^#[0-9]+[[:space:]]+DONE' "$log" | tail -n 1 || true)
    echo "fuzz_$target: ${summary:-no summary, see $log}"
    continue
  fi
  failed+=("$target")
  echo "fuzz_$target FAILED; its report, without the progress lines:" >&2
  grep -Ev '^#[0-9]+[[:space:]]+(NEW|REDUCE|pulse)' "$log" >&2 || true
  for input in "$artifacts/$target"-*; do
    [[ -e $input ]] || continue
    echo "Input $input ($(wc -c <"$input") bytes), in hexadecimal:" >&2
    od -An -tx1 -v "$input" >&2
  done
done

if ((${#failed[@]} > 0)); then
  echo "Fuzzing failed: ${failed[*]}" >&2
  exit 1
fi
echo "Fuzzing: ${#targets[@]} targets, ${seconds} s each, nothing found"
