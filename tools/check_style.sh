#!/usr/bin/env bash
# Fails when the sources are not as the project's own configurations and generator would
# have them: clang-format would change a line, clang-tidy has a finding in any source or
# header, shellcheck a warning in a shell script, or base/printable_table.inc is not what
# tools/generate_printable_table.py makes from the Unicode data on this machine (Debian's
# unicode-data).
#
# Usage: tools/check_style.sh [format] [tidy] [shell] [table]    (all when none is named)
# The tidy check configures build/tidy (clang, no build) for its compilation database.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

# The C++ files, committed or new, that exist; NUL-separated. The Unicode table is left to
# its generator: it is a list of initialisers that formatting would fold into long lines.
cxx_files() {
  git ls-files -z --cached --others --exclude-standard -- "$@" |
    while IFS= read -r -d '' file; do
      [[ -f $file ]] && printf '%s\0' "$file"
    done
}

check_format() {
  local count
  count=$(cxx_files '*.cpp' '*.h' | tr -cd '\0' | wc -c)
  if ! cxx_files '*.cpp' '*.h' | xargs -0 clang-format --dry-run -Werror; then
    echo "format: clang-format would change the lines above (clang-format -i FILE fixes them)" >&2
    return 1
  fi
  echo "format: the $count C++ files are as clang-format would have them"
}

# A source that no target here builds takes the flags of its nearest neighbour in the
# database; one for another system (_openbsd.cpp) cannot compile here and is left out.
tidy_sources() {
  cxx_files '*.cpp' | grep -zv '_openbsd\.cpp$'
}

check_tidy() {
  local log=build/tidy/configure.log
  mkdir -p build/tidy
  if ! cmake -S . -B build/tidy -G Ninja -DCMAKE_CXX_COMPILER=clang++ >"$log" 2>&1; then
    cat "$log" >&2
    return 1
  fi
  # Each file alone, its report printed whole and only when it has a finding.
  local count
  count=$(tidy_sources | tr -cd '\0' | wc -c)
  # shellcheck disable=SC2016 # the script's $1 is the file that xargs hands it
  if ! tidy_sources |
    xargs -0 -n 1 -P "$(nproc)" sh -c '
      report=$(clang-tidy -p build/tidy --quiet --warnings-as-errors="*" "$1" 2>&1) && exit 0
      printf "%s\n" "$report" | grep -v " generated\.$"
      exit 1' clang-tidy; then
    echo "tidy: clang-tidy has the findings above" >&2
    return 1
  fi
  echo "tidy: clang-tidy finds nothing in the $count C++ sources and their headers"
}

# Every committed or new file whose first line runs a shell, whatever its name; NUL-separated.
shell_scripts() {
  local file first
  git ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' file; do
      [[ -f $file ]] || continue
      first=
      IFS= read -r first <"$file" || true
      if [[ $first =~ ^'#!'(/usr)?/bin/(env\ )?(ba|da|k)?sh([[:space:]]|$) ]]; then
        printf '%s\0' "$file"
      fi
    done
}

check_shell() {
  local count
  count=$(shell_scripts | tr -cd '\0' | wc -c)
  if ! shell_scripts | xargs -0 shellcheck -S warning; then
    echo "shell: shellcheck has the warnings above" >&2
    return 1
  fi
  echo "shell: shellcheck warns of nothing in the $count shell scripts"
}

check_table() {
  local data=/usr/share/unicode/UnicodeData.txt table=base/printable_table.inc
  if [[ ! -r $data ]]; then
    echo "table: $data is missing: install Debian's unicode-data" >&2
    return 1
  fi
  # The second line of each names its Unicode version, so a difference of data shows first.
  if ! python3 tools/generate_printable_table.py "$data" | diff -u "$table" - >build/table.diff; then
    head -n 40 build/table.diff >&2
    echo "table: $table is not what tools/generate_printable_table.py makes from $data" >&2
    return 1
  fi
  echo "table: $table is what its generator makes from $data ($(sed -n '2s|^// \(Unicode [0-9.]*\):.*|\1|p' "$table"))"
}

checks=("$@")
if ((${#checks[@]} == 0)); then
  checks=(format tidy shell table)
fi
mkdir -p build
failed=0
for check in "${checks[@]}"; do
  case $check in
    format) check_format || failed=1 ;;
    tidy) check_tidy || failed=1 ;;
    shell) check_shell || failed=1 ;;
    table) check_table || failed=1 ;;
    *)
      echo "usage: tools/check_style.sh [format] [tidy] [shell] [table]" >&2
      exit 2
      ;;
  esac
done
exit "$failed"
