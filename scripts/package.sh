#!/usr/bin/env bash
# Builds the suite for /usr as a release (stripped programs) and packs it:
#   build-package/klockwarden_<version>_<architecture>.deb   the Debian package
#   build-package/klockwarden-<version>-Linux.tar.gz          the same files as a tar archive
# Install the package with  sudo apt install ./build-package/klockwarden_*.deb
# and remove it with        sudo apt remove klockwarden
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh package
cmake -S . -B build-package -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
    -DKLW_BUILD_TESTS=OFF -DKLW_BUILD_BENCHMARKS=OFF -DKLW_WARNINGS_AS_ERRORS=ON
cmake --build build-package -j "$(nproc)"
rm -f build-package/klockwarden*.deb build-package/klockwarden*.tar.gz
(cd build-package && cpack)
ls -l build-package/klockwarden*.deb build-package/klockwarden*.tar.gz
