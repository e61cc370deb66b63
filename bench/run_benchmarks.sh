#!/usr/bin/env bash
# Measures polysum against its peers and prints the figures side by side, with ratios
# and the targets they are held to.
#
# Usage: bench/run_benchmarks.sh [SECTION...]
#   Sections: startup stdin files smallfiles patterns smoke (default: all, in that order).
#   Sizes and repetitions come from the environment; see bench/README.md.
set -euo pipefail
shopt -s inherit_errexit

REPO_DIR=$(cd -- "$(dirname -- "${BASH_SOURCE[0]}")/.." && pwd)
readonly REPO_DIR
readonly BUILD_DIR=${BENCH_BUILD_DIR:-$REPO_DIR/build/default}
readonly POLYSUM=$BUILD_DIR/polysum
readonly SKIP_BUILD=${BENCH_SKIP_BUILD:-0}
readonly SIZE_MIB=${BENCH_SIZE_MIB:-1024}
readonly BIG_MIB=${BENCH_BIG_MIB:-4096}
readonly SMALL_FILES=${BENCH_SMALL_FILES:-10000}
readonly DIR_ENTRIES=${BENCH_DIR_ENTRIES:-100000}
readonly RUNS=${BENCH_RUNS:-3}
readonly STARTUP_RUNS=${BENCH_STARTUP_RUNS:-300}
readonly SPEED_SECONDS=${BENCH_SPEED_SECONDS:-1}

readonly ALL_SECTIONS=(startup stdin files smallfiles patterns smoke)
readonly STARTUP_TIME_LIMIT=1.30
readonly MEMORY_LIMIT_KIB=16384
readonly SMALL_FILES_TIME_LIMIT=1.00
readonly SMOKE_FLOOR=0.50

# One row per tool: polysum's tool name, the algorithm's name for openssl, the coreutils
# tool with the same algorithm ("-" when there is none), and the least fraction of the
# library's in-memory speed that digesting a file should reach. SHA-1 and SHA-256 are so
# fast with the CPU's SHA instructions that the cost of each 8 KiB read weighs more.
readonly ALGORITHMS=(
  "md5sum     md5      md5sum    0.90"
  "sha1sum    sha1     sha1sum   0.75"
  "sha256sum  sha256   sha256sum 0.75"
  "sha384sum  sha384   sha384sum 0.90"
  "sha512sum  sha512   sha512sum 0.90"
  "sha3sum224 sha3-224 -         0.90"
  "sha3sum256 sha3-256 -         0.90"
  "sha3sum384 sha3-384 -         0.90"
  "sha3sum512 sha3-512 -         0.90"
)

smoke_warned=0

die() {
  printf 'run_benchmarks.sh: %s\n' "$*" >&2
  exit 1
}

# Section titles carry the load average: figures taken under load are noisier.
heading() { printf '\n== %s ==  [load %s]\n' "$*" "$(cut -d' ' -f1 /proc/loadavg)"; }
note() { printf '   %s\n' "$*"; }

# Evaluates an arithmetic expression over decimals and prints it with DIGITS decimals.
decimal() {  # decimal DIGITS EXPRESSION
  awk "BEGIN { printf \"%.$1f\", $2 }"
}

# "ok" when VALUE OPERATOR LIMIT holds, "MISS" otherwise.
verdict() {  # verdict VALUE OPERATOR LIMIT
  awk -v value="$1" -v limit="$3" -v op="$2" 'BEGIN {
    met = (op == "<=") ? value <= limit : (op == ">=") ? value >= limit : \
          (op == "<") ? value < limit : value > limit
    print met ? "ok" : "MISS"
  }'
}

mib_per_second() {  # mib_per_second MIB SECONDS
  decimal 0 "$1 / $2"
}

# A command line for hyperfine, quoted so that it splits back into the same words.
command_line() {
  local quoted
  printf -v quoted '%q ' "$@"
  printf '%s' "${quoted% }"
}

median() {  # median NUMBER...
  printf '%s\n' "$@" | sort -g |
    awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# Median wall time in seconds of each command line, on one line. The commands take turns,
# ROUNDS times, so that a change in the load of the shared machine weighs on all alike.
median_seconds() {  # median_seconds ROUNDS HYPERFINE_OPTION... -- COMMAND_LINE...
  local rounds=$1 options=() round
  shift
  while [[ $1 != -- ]]; do
    options+=("$1")
    shift
  done
  shift
  local json=$SCRATCH/hyperfine.json log=$SCRATCH/hyperfine.log times=$SCRATCH/times
  : >"$times"
  for ((round = 0; round < rounds; round++)); do
    if ! hyperfine --style none --export-json "$json" "${options[@]}" "$@" >"$log" 2>&1; then
      cat "$log" >&2
      die "hyperfine failed on: $*"
    fi
    jq -r '.results | to_entries[] | "\(.key) \(.value.times[])"' "$json" >>"$times"
  done
  local index medians=()
  for ((index = 0; index < $#; index++)); do
    local samples
    mapfile -t samples < <(awk -v want="$index" '$1 == want { print $2 }' "$times")
    medians+=("$(median "${samples[@]}")")
  done
  printf '%s\n' "${medians[*]}"
}

# Runs a command once and prints its wall time in seconds and its peak resident set in
# KiB. Standard input is the caller's; standard output is discarded.
seconds_and_peak_kib() {
  local report=$SCRATCH/time.out
  /usr/bin/time -f '%e %M' -o "$report" "$@" >/dev/null
  tail -n 1 "$report"
}

peak_kib() {
  local measured
  measured=$(seconds_and_peak_kib "$@")
  printf '%s' "${measured#* }"
}

instruction_count() {
  local log=$SCRATCH/callgrind.log
  valgrind --tool=callgrind --callgrind-out-file=/dev/null --log-file="$log" "$@" \
    </dev/null >/dev/null
  awk '/Collected :/ { print $NF }' "$log"
}

# Writes SIZE_MIB MiB of random bytes to PATH unless it exists, and reads it once so that
# it is in the page cache.
cached_random_file() {  # cached_random_file PATH SIZE_MIB
  if [[ ! -f $1 ]]; then
    head -c "$(($2 * 1024 * 1024))" /dev/urandom >"$1"
  fi
  cat "$1" >/dev/null
}

data_file() {
  local path=$SCRATCH/data.bin
  cached_random_file "$path" "$SIZE_MIB"
  printf '%s' "$path"
}

# SIZE_MIB MiB of text, base64 lines of the random data, cached.
text_file() {
  local path=$SCRATCH/text.txt
  if [[ ! -f $path ]]; then
    # base64 makes 77 bytes of line from 57 bytes of input.
    local size=$((SIZE_MIB * 1024 * 1024))
    head -c "$((size * 57 / 77 + 57))" "$(data_file)" | base64 -w 76 >"$path"
    truncate -s "$size" "$path"
  fi
  cat "$path" >/dev/null
  printf '%s' "$path"
}

# Writes MIB MiB to standard output by repeating the file CHUNK, whose size in MiB
# divides MIB. A pipe from cat is fast enough not to be the bottleneck.
repeat_chunk() {  # repeat_chunk CHUNK CHUNK_MIB MIB
  local i
  for ((i = 0; i < $3 / $2; i++)); do cat -- "$1"; done
}

# Whether polysum digests file operands: file mode may not be in this build yet.
file_mode_available() {
  local probe=$SCRATCH/probe.txt
  printf 'probe\n' >"$probe"
  [[ -n $("$POLYSUM" sha256sum "$probe") ]]
}

require_file_mode() {  # require_file_mode SECTION
  if file_mode_available; then return 0; fi
  note "SKIPPED: '$1' needs file operands, but '$POLYSUM sha256sum FILE' printed nothing."
  note "This build of polysum has no file digests yet."
  return 1
}

# The library's digest speed on 8 KiB blocks in memory, in MiB/s: the ceiling for
# digesting a file read 8 KiB at a time. The median of three short measurements, as one
# long one is thrown off by a burst of load.
library_ceiling_mib() {  # library_ceiling_mib OPENSSL_NAME
  local samples=() sample round
  for round in 1 2 3; do
    sample=$(openssl speed -evp "$1" -bytes 8192 -seconds "$SPEED_SECONDS" 2>/dev/null |
      awk -v name="$1" '$1 == name && $NF ~ /k$/ {
        sub(/k$/, "", $NF); printf "%.0f", $NF * 1000 / 1048576; found = 1
      } END { if (!found) exit 1 }') || die "no figure from openssl speed -evp $1 (round $round)"
    samples+=("$sample")
  done
  median "${samples[@]}"
}

# Build and tool checks.

build_polysum() {
  if [[ $SKIP_BUILD == 1 ]]; then
    [[ -x $POLYSUM ]] || die "BENCH_SKIP_BUILD=1 but $POLYSUM does not exist"
    return
  fi
  if [[ ! -f $BUILD_DIR/build.ninja ]]; then
    [[ $BUILD_DIR == "$REPO_DIR/build/default" ]] ||
      die "$BUILD_DIR is not configured; configure it or leave BENCH_BUILD_DIR unset"
    (cd "$REPO_DIR" && cmake --preset default >/dev/null)
  fi
  cmake --build "$BUILD_DIR" --target polysum polysum_microbench >/dev/null
}

check_tools() {
  local missing=() tool
  declare -A package=([hyperfine]=hyperfine [valgrind]=valgrind [/usr/bin/time]=time
    [jq]=jq [openssl]=openssl [md5sum]=coreutils)
  for tool in "${!package[@]}"; do
    command -v "$tool" >/dev/null || missing+=("${package[$tool]}")
  done
  ((${#missing[@]} == 0)) || die "missing tools; install with: apt-get install ${missing[*]}"
}

# Start-up: empty standard input, polysum invoked through a link named after each tool.

section_startup() {
  heading "Start-up, empty standard input (median of $STARTUP_RUNS runs; instructions by callgrind)"
  local links=$SCRATCH/links row tool _name peer _floor
  mkdir -p "$links"
  printf '%-11s %10s %10s %7s %6s   %13s %12s %7s\n' tool "polysum ms" "peer ms" ratio \
    "<=$STARTUP_TIME_LIMIT" "polysum instr" "peer instr" ratio
  # Five rounds of a fifth of the runs each, after a short warm-up per round.
  local timing=(5 -N --warmup 10 --runs "$(((STARTUP_RUNS + 4) / 5))" --)
  for row in "${ALGORITHMS[@]}"; do
    read -r tool _name peer _floor <<<"$row"
    ln -sf "$POLYSUM" "$links/$tool"
    local ours ours_instr
    ours_instr=$(instruction_count "$links/$tool")
    if [[ $peer == - ]]; then
      ours=$(median_seconds "${timing[@]}" "$(command_line "$links/$tool")")
      printf '%-11s %10s %10s %7s %6s   %13s %12s %7s\n' "$tool" "$(decimal 2 "$ours * 1000")" \
        - - - "$ours_instr" - -
      continue
    fi
    local peer_path medians theirs time_ratio theirs_instr
    peer_path=$(command -v "$peer")
    medians=$(median_seconds "${timing[@]}" "$(command_line "$links/$tool")" \
      "$(command_line "$peer_path")")
    read -r ours theirs <<<"$medians"
    time_ratio=$(decimal 2 "$ours / $theirs")
    theirs_instr=$(instruction_count "$peer_path")
    printf '%-11s %10s %10s %7s %6s   %13s %12s %7s\n' "$tool" "$(decimal 2 "$ours * 1000")" \
      "$(decimal 2 "$theirs * 1000")" "$time_ratio" \
      "$(verdict "$time_ratio" '<=' "$STARTUP_TIME_LIMIT")" "$ours_instr" "$theirs_instr" \
      "$(decimal 2 "$ours_instr / $theirs_instr")"
  done
  note "peer: the coreutils tool with the same algorithm; ratio: polysum / peer."
}

# Standard input: a cached file on standard input per tool, then very long streams from a
# pipe for memory.

section_stdin() {
  local text random
  text=$(text_file)
  random=$(data_file)
  heading "Standard input, $SIZE_MIB MiB from a cached file (median of $RUNS runs)"
  printf '%-11s %-7s %13s %10s %7s   %11s %8s\n' tool input "polysum MiB/s" "peer MiB/s" \
    ratio "polysum KiB" "peer KiB"
  local row tool _name peer _floor
  for row in "${ALGORITHMS[@]}"; do
    read -r tool _name peer _floor <<<"$row"
    stdin_row "$tool" "$peer" "$text" text
  done
  # Random bytes are mostly invalid UTF-8: the hardest input for the trimmer.
  stdin_row sha256sum sha256sum "$random" binary
  note "text: base64 lines; binary: random bytes. peer: the coreutils tool with the same"
  note "algorithm; ratio: polysum speed / peer speed."
  section_stdin_memory
}

# One row of the standard-input table: polysum as TOOL and PEER ("-" for none) on FILE.
# Each run is timed and measured for memory at once; the two take turns, RUNS times.
stdin_row() {  # stdin_row TOOL PEER FILE LABEL
  local round measured ours=() theirs=() ours_peak=0 theirs_peak=0 seconds peak
  for ((round = 0; round < RUNS; round++)); do
    measured=$(seconds_and_peak_kib "$POLYSUM" "$1" <"$3")
    read -r seconds peak <<<"$measured"
    ours+=("$seconds")
    if ((peak > ours_peak)); then ours_peak=$peak; fi
    [[ $2 != - ]] || continue
    measured=$(seconds_and_peak_kib "$2" <"$3")
    read -r seconds peak <<<"$measured"
    theirs+=("$seconds")
    if ((peak > theirs_peak)); then theirs_peak=$peak; fi
  done
  local ours_median theirs_speed=- ratio=-
  ours_median=$(median "${ours[@]}")
  if [[ $2 != - ]]; then
    local theirs_median
    theirs_median=$(median "${theirs[@]}")
    theirs_speed=$(mib_per_second "$SIZE_MIB" "$theirs_median")
    ratio=$(decimal 2 "$theirs_median / $ours_median")
  else
    theirs_peak=-
  fi
  printf '%-11s %-7s %13s %10s %7s   %11s %8s\n' "$1" "$4" \
    "$(mib_per_second "$SIZE_MIB" "$ours_median")" "$theirs_speed" "$ratio" "$ours_peak" \
    "$theirs_peak"
}

section_stdin_memory() {
  local chunk_mib=$((BIG_MIB < 64 ? BIG_MIB : 64))
  ((BIG_MIB % chunk_mib == 0)) || die "BENCH_BIG_MIB must be a multiple of 64 or below 64"
  local blank=$SCRATCH/blank.chunk
  write_blank_chunk "$blank" "$chunk_mib"

  heading "Standard input, $BIG_MIB MiB from a pipe: peak memory (polysum sha256sum, one run)"
  printf '%-36s %10s %8s %12s\n' input "MiB/s" "peak KiB" "<$MEMORY_LIMIT_KIB KiB"
  local stream measured seconds peak
  for stream in content blank content_blank_content content_blank; do
    measured=$(stdin_stream "$stream" "$blank" "$chunk_mib" |
      seconds_and_peak_kib "$POLYSUM" sha256sum)
    read -r seconds peak <<<"$measured"
    printf '%-36s %10s %8s %12s\n' "$(stream_label "$stream")" \
      "$(mib_per_second "$BIG_MIB" "$seconds")" "$peak" "$(verdict "$peak" '<' "$MEMORY_LIMIT_KIB")"
  done
  note "MiB/s here includes the pipe; it is a rough figure, the memory is the point."
}

# Writes MIB MiB of white space to PATH: spaces, line ends and multi-byte white space, so
# that the trimmer decodes as it does on text. The 32-byte unit doubles up to any whole
# number of MiB without cutting a character.
write_blank_chunk() {  # write_blank_chunk PATH MIB
  # Eight spaces, tab, line feed, U+00A0, U+3000, U+2003, fourteen spaces.
  printf '        \t\n\xc2\xa0\xe3\x80\x80\xe2\x80\x83              ' >"$1"
  (($(stat -c %s "$1") == 32)) || die "the white-space unit is not 32 bytes"
  while (($(stat -c %s "$1") < $2 * 1024 * 1024)); do
    cat -- "$1" "$1" >"$1.next"
    mv -- "$1.next" "$1"
  done
}

stream_label() {
  case $1 in
    content) printf 'content only (zero bytes)' ;;
    blank) printf 'white space only' ;;
    content_blank_content) printf 'content, white space, content' ;;
    content_blank) printf 'content, then trailing white space' ;;
  esac
}

stdin_stream() {  # stdin_stream KIND BLANK_CHUNK CHUNK_MIB
  case $1 in
    content) head -c "$((BIG_MIB * 1024 * 1024))" /dev/zero ;;
    blank) repeat_chunk "$2" "$3" "$BIG_MIB" ;;
    content_blank_content)
      printf 'x'
      repeat_chunk "$2" "$3" "$BIG_MIB"
      printf 'y'
      ;;
    content_blank)
      printf 'x'
      repeat_chunk "$2" "$3" "$BIG_MIB"
      ;;
  esac
}

# Files: one large cached file per tool against the peers and the library's ceiling.

section_files() {
  heading "Files, one cached file of $SIZE_MIB MiB (median of $RUNS runs; ceiling: openssl speed, 8 KiB blocks)"
  require_file_mode files || return 0
  local data
  data=$(data_file)
  printf '%-11s %8s %9s %8s %8s   %8s %8s %8s %5s %s\n' tool polysum coreutils dgst \
    ceiling vs-coreu vs-dgst of-ceil need verdict
  local row tool name peer floor
  for row in "${ALGORITHMS[@]}"; do
    read -r tool name peer floor <<<"$row"
    local commands=("$(command_line "$POLYSUM" "$tool" "$data")"
      "$(command_line openssl dgst "-$name" "$data")")
    [[ $peer == - ]] || commands+=("$(command_line "$peer" "$data")")
    local medians ours dgst theirs ceiling ours_speed dgst_speed misses=()
    medians=$(median_seconds "$RUNS" -N --runs 1 -- "${commands[@]}")
    read -r ours dgst theirs <<<"$medians"
    ceiling=$(library_ceiling_mib "$name")
    ours_speed=$(mib_per_second "$SIZE_MIB" "$ours")
    dgst_speed=$(mib_per_second "$SIZE_MIB" "$dgst")
    local coreutils_speed=- coreutils_ratio=-
    if [[ $peer != - ]]; then
      coreutils_speed=$(mib_per_second "$SIZE_MIB" "$theirs")
      coreutils_ratio=$(decimal 2 "$theirs / $ours")
      [[ $(verdict "$coreutils_ratio" '>' 1) == ok ]] || misses+=("slower than $peer")
    fi
    local dgst_ratio ceiling_ratio
    dgst_ratio=$(decimal 2 "$dgst / $ours")
    ceiling_ratio=$(decimal 2 "$ours_speed / $ceiling")
    [[ $(verdict "$dgst_ratio" '>' 1) == ok ]] || misses+=("slower than openssl dgst")
    [[ $(verdict "$ceiling_ratio" '>=' "$floor") == ok ]] || misses+=("below ceiling share")
    local summary=ok miss
    if ((${#misses[@]} > 0)); then
      summary="MISS:"
      for miss in "${misses[@]}"; do summary+=" [$miss]"; done
    fi
    printf '%-11s %8s %9s %8s %8s   %8s %8s %8s %5s %s\n' "$tool" "$ours_speed" \
      "$coreutils_speed" "$dgst_speed" "$ceiling" "$coreutils_ratio" "$dgst_ratio" \
      "$ceiling_ratio" "$floor" "$summary"
  done
  note "speeds in MiB/s; dgst: openssl dgst; ceiling: openssl speed -evp ALG -bytes 8192."
  note "vs-coreu, vs-dgst: polysum speed / peer speed (target > 1);"
  note "of-ceil: polysum speed / ceiling (target >= need)."
  section_file_memory
}

section_file_memory() {
  local big=$SCRATCH/sparse.bin small=$SCRATCH/small.bin
  truncate -s "${BIG_MIB}M" "$big"
  head -c 1024 /dev/urandom >"$small"
  heading "Files: peak memory, sparse $BIG_MIB MiB file against a 1 KiB file (polysum sha256sum)"
  local measured big_seconds big_peak small_peak
  measured=$(seconds_and_peak_kib "$POLYSUM" sha256sum "$big")
  read -r big_seconds big_peak <<<"$measured"
  small_peak=$(peak_kib "$POLYSUM" sha256sum "$small")
  printf '%-20s %10s %8s\n' file "MiB/s" "peak KiB"
  printf '%-20s %10s %8s\n' "$BIG_MIB MiB (sparse)" "$(mib_per_second "$BIG_MIB" "$big_seconds")" \
    "$big_peak"
  printf '%-20s %10s %8s\n' "1 KiB" - "$small_peak"
  # Resident sets wobble by a few pages between runs; growth with the file would be far more.
  note "difference: $((big_peak - small_peak)) KiB (constant memory: $(verdict \
    "$((big_peak - small_peak))" '<=' 1024) within 1024 KiB)"
}

# Many small files, named on the command line, against coreutils on the same names.

section_smallfiles() {
  heading "Many small files: $SMALL_FILES files of 1 KiB, sha256sum (median of 20 runs)"
  require_file_mode smallfiles || return 0
  local dir=$SCRATCH/small_files
  if [[ ! -d $dir ]]; then
    mkdir -p "$dir"
    head -c "$((SMALL_FILES * 1024))" /dev/urandom |
      (cd "$dir" && split -b 1024 -a 7 -d - f)
  fi
  cat "$dir"/* >/dev/null
  local names
  # Relative names keep the command line short; both tools get the very same list.
  names=$(cd "$dir" && printf '%s\n' f* | tr '\n' ' ')
  local medians ours theirs pattern
  medians=$(cd "$dir" && median_seconds 5 -N --warmup 1 --runs 4 -- \
    "$(command_line "$POLYSUM" sha256sum) $names" \
    "$(command_line "$(command -v sha256sum)") $names" \
    "$(command_line "$POLYSUM" sha256sum 'f*')")
  read -r ours theirs pattern <<<"$medians"
  local ratio
  ratio=$(decimal 2 "$ours / $theirs")
  printf '%-34s %10s\n' command "median ms"
  printf '%-34s %10s\n' "polysum sha256sum NAMES..." "$(decimal 1 "$ours * 1000")"
  printf '%-34s %10s\n' "sha256sum NAMES... (coreutils)" "$(decimal 1 "$theirs * 1000")"
  printf '%-34s %10s\n' "polysum sha256sum 'f*'" "$(decimal 1 "$pattern * 1000")"
  note "ratio polysum / coreutils on the same names: $ratio (target <= $SMALL_FILES_TIME_LIMIT:" \
    "$(verdict "$ratio" '<=' "$SMALL_FILES_TIME_LIMIT"))"
}

# Pattern expansion over one large directory.

section_patterns() {
  heading "Pattern expansion over a directory of $DIR_ENTRIES empty files (median of 5 runs)"
  require_file_mode patterns || return 0
  local dir=$SCRATCH/many_entries
  if [[ ! -d $dir ]]; then
    mkdir -p "$dir"
    (cd "$dir" && seq -f 'e%07g' 0 "$((DIR_ENTRIES - 1))" | xargs touch)
  fi
  printf '%-40s %8s %10s %9s\n' pattern "lines" "median ms" "peak KiB"
  local pattern
  # Every entry; the ten names ending in 0001 and one more character; none.
  for pattern in "$dir/*" "$dir/*0001?" "$dir/x*"; do
    local seconds peak lines
    lines=$("$POLYSUM" sha256sum "$pattern" | wc -l)
    peak=$(peak_kib "$POLYSUM" sha256sum "$pattern")
    seconds=$(median_seconds 1 -N --warmup 1 --runs 5 -- \
      "$(command_line "$POLYSUM" sha256sum "$pattern")")
    printf '%-40s %8s %10s %9s\n' "polysum sha256sum '${pattern#"$SCRATCH"/}'" "$lines" \
      "$(decimal 1 "$seconds * 1000")" "$peak"
  done
}

# SHA-256 smoke line: a library that lost the CPU's SHA instructions shows here.

section_smoke() {
  heading "SHA-256 smoke: polysum against the library's speed in memory on 8 KiB blocks"
  local speed source
  if file_mode_available; then
    local ours
    ours=$(median_seconds 1 -N --warmup 1 --runs "$RUNS" -- \
      "$(command_line "$POLYSUM" sha256sum "$(data_file)")")
    speed=$(mib_per_second "$SIZE_MIB" "$ours")
    source="polysum sha256sum on a cached $SIZE_MIB MiB file"
  else
    speed=$(microbench_sha256_mib)
    source="Digest in 8 KiB updates (polysum_microbench; this build has no file digests)"
  fi
  local ceiling share
  ceiling=$(library_ceiling_mib sha256)
  share=$(decimal 2 "$speed / $ceiling")
  printf 'sha256: %s MiB/s, library %s MiB/s, share %s (floor %s)\n' "$speed" "$ceiling" \
    "$share" "$SMOKE_FLOOR"
  note "measured: $source"
  if [[ $(verdict "$share" '>=' "$SMOKE_FLOOR") != ok ]]; then
    smoke_warned=1
    {
      printf '\n%s\n' '!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!'
      printf '!!! WARNING: polysum SHA-256 runs at %s of the library speed (< %s).\n' \
        "$share" "$SMOKE_FLOOR"
      printf '!!! Has the crypto library lost its SHA instructions, or polysum its buffer?\n'
      printf '%s\n\n' '!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!'
    } >&2
  fi
}

# SHA-256 speed of the Digest class in 8 KiB updates, in MiB/s.
microbench_sha256_mib() {
  local bench=$BUILD_DIR/bench/polysum_microbench
  [[ -x $bench ]] || die "$bench is missing; build it or run with file digests"
  "$bench" --benchmark_filter='^Digest8KiBUpdates/sha256sum$' --benchmark_min_time=1 \
    --benchmark_format=json 2>/dev/null |
    jq -r '.benchmarks[0].bytes_per_second / 1048576 | floor'
}

main() {
  local sections=("$@") section
  ((${#sections[@]} > 0)) || sections=("${ALL_SECTIONS[@]}")
  for section in "${sections[@]}"; do
    [[ " ${ALL_SECTIONS[*]} " == *" $section "* ]] ||
      die "unknown section '$section' (known: ${ALL_SECTIONS[*]})"
  done
  check_tools
  build_polysum
  SCRATCH=$(mktemp -d "${TMPDIR:-/tmp}/polysum-bench.XXXXXX")
  readonly SCRATCH
  trap 'rm -rf -- "$SCRATCH"' EXIT
  printf 'polysum: %s (%s)\n' "$POLYSUM" "$(git -C "$REPO_DIR" log -1 --format='%h %s' 2>/dev/null || echo '?')"
  printf 'library: %s; cores: %s; load: %s\n' "$(openssl version)" "$(nproc)" \
    "$(cut -d' ' -f1-3 /proc/loadavg)"
  for section in "${sections[@]}"; do
    local started=$SECONDS
    "section_$section"
    note "($section: $((SECONDS - started)) s)"
  done
  ((smoke_warned == 0))
}

main "$@"
