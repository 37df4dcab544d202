#!/usr/bin/env bash
# Installs the Debian package into a fresh Debian 12 (a chroot made with debootstrap), tries the
# programs there as a user would, removes the package again and checks that nothing of it is
# left behind:
#   sudo scripts/package_test.sh [klockwarden_<version>_<architecture>.deb]
# Without a package it builds one with scripts/package.sh. Needs root (debootstrap, chroot) and
# the Debian mirror; the fresh system is made once in build-chroot/bookworm and each run works on
# a copy of it.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "$(id -u)" -ne 0 ]; then
    echo "package_test.sh: needs root for debootstrap and chroot" >&2
    exit 1
fi
bash scripts/setup.sh package

deb=${1:-}
if [ -z "$deb" ]; then
    bash scripts/package.sh
    deb=$(ls build-package/klockwarden_*.deb | head -n1)
fi
deb=$(realpath "$deb")

base=build-chroot/bookworm
mkdir -p build-chroot
if [ ! -x "$base/usr/bin/apt-get" ]; then
    rm -rf "$base.new"
    debootstrap --variant=minbase bookworm "$base.new" http://deb.debian.org/debian
    mv "$base.new" "$base"
fi

root=$(mktemp -d "$PWD/build-chroot/run.XXXXXX")
cleanup() {
    umount "$root/proc" 2>/dev/null || true
    umount "$root/dev" 2>/dev/null || true
    rm -rf --one-file-system "$root"
}
trap cleanup EXIT
cp -a "$base/." "$root/"
mount -t proc proc "$root/proc"
mount --bind /dev "$root/dev"
cp /etc/resolv.conf "$root/etc/resolv.conf"
cp "$deb" "$root/tmp/"

chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
    DEBIAN_FRONTEND=noninteractive /bin/bash -euo pipefail -c '
files() {
    find / -xdev \( -path /proc -o -path /dev -o -path /tmp -o -path /var/cache -o \
        -path /var/lib/apt -o -path /var/lib/dpkg -o -path /var/log -o -path /root \) -prune \
        -o -print | sort
}
fail() { echo "FAILED: $*" >&2; exit 1; }

apt-get update -qq
# As on a German desktop: man to look the pages up, the German locale; strace shows which
# files the scheduler reads.
apt-get install -y -qq man-db locales strace >/dev/null
localedef -i de_DE -f UTF-8 de_DE.UTF-8
# What the package needs and recommends (Qt, and through it a part of a desktop: D-Bus,
# systemd) belongs to the system before: what they leave behind is none of the package.
apt-get install -y -qq /tmp/klockwarden_*.deb >/dev/null
apt-get remove --purge -y -qq klockwarden >/dev/null
files >/tmp/before

echo "== install, with the recommended packages as apt has it"
apt-get install -y -qq /tmp/klockwarden_*.deb
dpkg -L klockwarden >/tmp/package-files
for package in qt6-translations-l10n fonts-urw-base35 qt6-wayland; do
    dpkg-query -W -f="\${Status}" "$package" | grep -q "install ok installed" ||
        fail "$package, which the package recommends, is not installed"
done

echo "== the programs"
klockwrd --version | grep -q "^klockwrd (Klockwarden) " || fail "klockwrd --version"
klockwrd --help | grep -q "^Aufruf: klockwrd" || fail "klockwrd --help"
status=0; klockwrd --weg 2>/tmp/err || status=$?
[ "$status" -eq 2 ] && grep -q "unbekannte Option" /tmp/err || fail "klockwrd with an unknown option"
status=0; env -u DISPLAY klockwrd 2>/tmp/err || status=$?
[ "$status" -eq 1 ] && grep -q "grafische Oberfl" /tmp/err || fail "klockwrd without a display"
status=0; DISPLAY=:4711 klockwrd 2>/tmp/err || status=$?
[ "$status" -eq 1 ] && grep -q "X-Anzeige .:4711. nicht erreichen" /tmp/err ||
    fail "klockwrd with a display that cannot be reached ($status)"
# On the offscreen platform it starts for real: its first start opens the about box and waits.
# The dialog texts of Qt itself come from its German translation.
status=0
XDG_RUNTIME_DIR=$(mktemp -d) QT_QPA_PLATFORM=offscreen timeout 3 \
    strace -f -e trace=openat -o /tmp/opened klockwrd || status=$?
[ "$status" -eq 124 ] || fail "klockwrd did not keep running ($status)"
grep -E "qtbase_de\.qm\", O_RDONLY.*= [0-9]+$" /tmp/opened >/dev/null ||
    fail "klockwrd did not read the German texts of Qt"
kaz -? | grep -q "KAZ   KAtalog Zeigen" || fail "kaz -?"
fahn -? >/dev/null || fail "fahn -?"

echo "== files where desktops and man look"
for size in 16 22 24 32 48 64 128 256; do
    test -f /usr/share/icons/hicolor/${size}x${size}/apps/klockwrd.png || fail "icon $size"
done
test -f /usr/share/icons/hicolor/scalable/apps/klockwrd.svg || fail "scalable icon"
grep -q "^Icon=klockwrd$" /usr/share/applications/klockwrd.desktop || fail "desktop entry"
for page in kaz fahn klockwrd; do
    LC_ALL=C man -w "$page" | grep -qx "/usr/share/man/man1/$page.1.gz" || fail "man $page (C)"
    LANG=de_DE.UTF-8 man -w "$page" | grep -qx "/usr/share/man/de/man1/$page.1.gz" ||
        fail "man $page (de_DE.UTF-8)"
done
zcat /usr/share/man/man1/fahn.1.gz | grep -q "/usr/share/klockwarden/fahn.sh" ||
    fail "fahn.1 names the installed fahn.sh"
test -f /usr/share/klockwarden/fahn.sh || fail "fahn.sh"
test -f /usr/share/klockwarden/fahn.fish || fail "fahn.fish"
test -f /usr/share/doc/klockwarden/copyright || fail "copyright"

echo "== remove"
apt-get remove --purge -y -qq klockwarden
while read -r path; do
    if [ -f "$path" ] || [ -L "$path" ]; then
        fail "left behind: $path"
    fi
done </tmp/package-files
files >/tmp/after
if ! diff /tmp/before /tmp/after; then
    fail "the system differs from before the install"
fi
echo "== installed, used and removed cleanly"
'
