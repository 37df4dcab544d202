#!/usr/bin/env bash
# Installs every Debian package that building and testing the suite needs, only when missing.
set -euo pipefail

packages=(
    g++ cmake ninja-build pkg-config
    libgtest-dev libgmock-dev libbenchmark-dev
    qt6-base-dev
    qt6-translations-l10n  # Qt's own dialog texts in German
    fonts-urw-base35  # Helvetica's metrics for the dialogs (DialogLayout test, pictures)
    locales  # also the sources localedef needs: the tests make a de_DE.ISO-8859-1 locale
    zip unzip libarchive-tools  # tools/bench/run.sh: its data and the peers it is timed against
    zsh  # the shell function of FAHN is tested in bash, zsh and dash
    clang  # the libFuzzer targets (KLW_BUILD_FUZZERS, archive/fuzz/run.sh)
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
    sudo_cmd=(sudo)
fi

echo "Installing: ${missing[*]}"
"${sudo_cmd[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}"
