#!/usr/bin/env bash
# Builds the suite for /usr as a release (stripped programs) and packs it:
#   build-package/klockwarden_<version>_<architecture>.deb   the Debian package
#   build-package/klockwarden-<version>-Linux.tar.gz          the same files as a tar archive
# Install the package with  sudo apt install ./build-package/klockwarden_*.deb
# and remove it with        sudo apt remove klockwarden
#
#   scripts/package.sh [--no-setup]
# --no-setup installs nothing (scripts/test.sh, which has installed what it needs): without
# dpkg-dev it then makes the release build only, without Debian's flags and without packing.
# KLW_JOBS sets the build jobs, as in scripts/test.sh.
set -euo pipefail
cd "$(dirname "$0")/.."

setup=yes
case ${1:-} in
    --no-setup) setup=no ;;
    "") ;;
    *) echo "package.sh: unknown option '$1' (--no-setup)" >&2; exit 2 ;;
esac
[ "$setup" = yes ] && bash scripts/setup.sh package
jobs=${KLW_JOBS:-$(nproc)}

# Debian's hardening, as its own package builds have it: PIE, the stack protector, fortified
# library calls and relocations read-only and bound at start (bindnow). The release keeps its -O3
# and, stripped anyway, needs no debugging information.
flags=()
pack=no
if command -v dpkg-buildflags >/dev/null && command -v dpkg-shlibdeps >/dev/null; then
    export DEB_BUILD_MAINT_OPTIONS=hardening=+all
    export DEB_CXXFLAGS_MAINT_STRIP="-g -O2"
    flags=(
        "-DCMAKE_CXX_FLAGS=$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
        "-DCMAKE_EXE_LINKER_FLAGS=$(dpkg-buildflags --get LDFLAGS)"
    )
    pack=yes
else
    echo "package.sh: dpkg-dev is not installed: the release build only, no package" >&2
fi

# The package's programs and files: no tests, no benchmarks.
cmake -S . -B build-package -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
    -DKLW_BUILD_TESTS=OFF -DKLW_BUILD_BENCHMARKS=OFF -DKLW_WARNINGS_AS_ERRORS=ON "${flags[@]}"
cmake --build build-package -j "$jobs"
[ "$pack" = yes ] || exit 0

rm -f build-package/klockwarden*.deb build-package/klockwarden*.tar.gz
(cd build-package && cpack)
ls -l build-package/klockwarden*.deb build-package/klockwarden*.tar.gz
# lintian reports missing hardening as information, so it is asked for that too.
if command -v lintian >/dev/null; then
    report=$(lintian --display-info build-package/klockwarden_*.deb 2>/dev/null || true)
    [ -z "$report" ] || printf 'lintian:\n%s\n' "$report"
    if grep -q ': hardening-' <<<"$report"; then
        echo "package.sh: the programs lack some of Debian's hardening" >&2
        exit 1
    fi
fi
