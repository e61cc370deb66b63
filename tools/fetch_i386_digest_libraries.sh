#!/usr/bin/env bash
# The 32-bit build links libgcrypt and libgpg-error statically too, but Debian cannot
# install their development packages for two architectures at once. This unpacks the
# i386 packages into the build tree instead, where the i386 preset looks for them.
# Needs the i386 architecture in dpkg and fresh package lists; does nothing when the
# archives are there already.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

destination=build/i386-libs
libdir=$destination/usr/lib/i386-linux-gnu
if [[ -f $libdir/libgcrypt.a && -f $libdir/libgpg-error.a ]]; then
  exit 0
fi

download=$(mktemp -d)
chmod 755 "$download"  # apt fetches as its own user
trap 'rm -rf "$download"' EXIT
(cd "$download" && apt-get download -qq libgcrypt20-dev:i386 libgpg-error-dev:i386)
mkdir -p "$destination"
for package in "$download"/*.deb; do
  dpkg-deb -x "$package" "$destination"
done
echo "Unpacked the i386 libgcrypt and libgpg-error archives into $destination"
