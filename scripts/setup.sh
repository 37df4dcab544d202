#!/usr/bin/env bash
# Installs the Debian packages the suite needs, only when missing:
#   scripts/setup.sh            building and running (scripts/run.sh)
#   scripts/setup.sh test       also the tests, fuzzers, benchmarks and documentation pictures
#                               (scripts/test.sh)
#   scripts/setup.sh package    also building and checking the Debian package (scripts/package.sh,
#                               scripts/package_test.sh)
set -euo pipefail

# Building and running.
packages=(
    g++ cmake ninja-build pkg-config
    qt6-base-dev
    libxcb1-dev  # klockwrd asks the X display whether it can be reached before Qt connects
    qt6-translations-l10n  # Qt's own dialog texts in German
    fonts-urw-base35  # Helvetica's metrics for the dialogs (DialogLayout test, pictures)
)
for group in "$@"; do
    case $group in
        test)
            packages+=(
                libgtest-dev libgmock-dev
                libbenchmark-dev  # the benchmarks
                locales  # also the sources localedef needs: the tests make a de_DE.ISO-8859-1 locale
                zip unzip libarchive-tools fd-find ugrep  # tools/bench/run.sh: its data and its peers
                zsh fish  # FAHN's shell functions and job control are tested in bash, zsh, dash and fish
                libc-l10n  # the C library's German error texts, for the tools' write errors
                clang  # the libFuzzer targets (KLW_BUILD_FUZZERS, archive/fuzz/run.sh)
                desktop-file-utils  # desktop-file-validate on the desktop entries
                # The tests under a window manager and the pictures of docs/images.
                xvfb openbox x11-utils libx11-dev libxtst-dev xdotool wmctrl imagemagick
                icewm  # a window manager that follows the windows' hints, for the caption picture
                dbus  # dbus-run-session: the tray and notification tests on a session bus of their own
                xterm  # other programs' windows in the picture of the task list
                xfwm4  # Xfce's window manager; its settings need a session bus (dbus)
            )
            ;;
        package)
            packages+=(
                dpkg-dev file  # cpack's Debian package: dpkg-shlibdeps finds the dependencies
                lintian  # checks the package
                debootstrap  # scripts/package_test.sh installs it into a fresh Debian
            )
            ;;
        *)
            echo "setup.sh: unknown group '$group' (test, package)" >&2
            exit 2
            ;;
    esac
done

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
