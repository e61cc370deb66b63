#!/usr/bin/env bash
# Runs piuparts on a built package as Debian's QA does: installed, removed and purged in a
# clean chroot of the distribution this machine runs, from Debian's own packages; a
# maintainer script that fails or a file left behind fails the check. Needs root.
#
# Usage: tools/check_package.sh PACKAGE.deb
# The chroot's base tarball is kept in /var/cache/polysum-piuparts and made again once a
# week; the mirror is the one this machine's apt uses for its distribution.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

if (($# != 1)) || [[ ! -f $1 ]]; then
  echo "usage: tools/check_package.sh PACKAGE.deb" >&2
  exit 2
fi
package=$(realpath "$1")

codename=$(sed -n 's/^VERSION_CODENAME=//p' /etc/os-release)
# apt's own reading of its sources, in either of their formats.
# shellcheck disable=SC2016 # the format is apt's, not the shell's
mirror=$(apt-get indextargets --format '$(REPO_URI)' "Codename: $codename" "Origin: Debian" \
  "Component: main" "Identifier: Packages" | head -n 1)
if [[ -z $codename || -z $mirror ]]; then
  echo "piuparts: no Debian mirror for '$codename' in apt's sources (after apt-get update)" >&2
  exit 1
fi

cache=/var/cache/polysum-piuparts
base=$cache/$codename-$(dpkg --print-architecture).tar.gz
mkdir -p "$cache" build
log=$PWD/build/piuparts.log
options=(--distribution="$codename" --mirror="$mirror main" --log-file="$log")
rm -f "$log"
status=0
# piuparts writes a new tarball under a temporary name and renames it when whole.
if [[ -s $base && -z $(find "$base" -mtime +6) ]]; then
  piuparts "${options[@]}" --basetgz="$base" "$package" >/dev/null || status=$?
else
  piuparts "${options[@]}" --save="$base" "$package" >/dev/null || status=$?
fi
if ((status != 0)); then
  # What went wrong: piuparts's errors, each with the output it quotes below it.
  awk '/^[0-9]+m[0-9.]+s /{error = / ERROR: /} error' "$log" |
    grep -v 'Reading database \.\.\. [0-9]*%$' >&2
  echo "piuparts: $(basename "$package") failed; the whole log is $log" >&2
  exit 1
fi
echo "piuparts: $(basename "$package") installs, removes and purges cleanly in $codename"
