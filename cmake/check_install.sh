#!/usr/bin/env bash
# Installs the build into a fresh prefix, as `cmake --install build --prefix ~/.local` does, and
# checks that everything lies where desktops, man and the shell look for it:
#   cmake/check_install.sh <build directory>
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
fail() {
    echo "FAILED: $*" >&2
    exit 1
}

cmake --install "$build" --prefix "$prefix" >/dev/null

expected=(
    bin/klockwrd bin/kaz bin/fahn
    share/applications/klockwrd.desktop
    share/icons/hicolor/scalable/apps/klockwrd.svg
    share/klockwarden/fahn.sh share/klockwarden/fahn.fish
    share/doc/klockwarden/copyright share/doc/klockwarden/changelog.gz
)
for size in 16 22 24 32 48 64 128 256; do
    expected+=("share/icons/hicolor/${size}x${size}/apps/klockwrd.png")
done
for page in klockwrd kaz fahn; do
    expected+=("share/man/man1/$page.1.gz" "share/man/de/man1/$page.1.gz")
done
for file in "${expected[@]}"; do
    [ -f "$prefix/$file" ] || fail "$file is not installed"
    grep -qxF "$prefix/$file" "$build/install_manifest.txt" || fail "$file is not in the manifest"
done
if [ -e "$prefix/share/pixmaps" ]; then
    fail "share/pixmaps, which no icon lookup searches outside /usr"
fi

# The pages name the installed jump function, and man finds them in the C locale too.
page=$(zcat "$prefix/share/man/man1/fahn.1.gz")
grep -qF "$prefix/share/klockwarden/fahn.sh" <<<"$page" ||
    fail "fahn.1 does not name $prefix/share/klockwarden/fahn.sh"
if grep -qF /usr/local/share/klockwarden <<<"$page"; then
    fail "fahn.1 still names /usr/local"
fi
grep -qF "$prefix/share/klockwarden/fahn.fish" <<<"$page" ||
    fail "fahn.1 does not name $prefix/share/klockwarden/fahn.fish"
grep -qF ". $prefix/share/klockwarden/fahn.sh" "$prefix/share/klockwarden/fahn.sh" ||
    fail "fahn.sh does not name where it lies"
grep -qF "source $prefix/share/klockwarden/fahn.fish" "$prefix/share/klockwarden/fahn.fish" ||
    fail "fahn.fish does not name where it lies"
if command -v man >/dev/null; then
    for page in klockwrd kaz fahn; do
        found=$(LC_ALL=C MANPATH="$prefix/share/man" man -w "$page") ||
            fail "man does not find $page in the C locale"
        [[ $found == "$prefix/share/man/man1/"* ]] || fail "man finds $page in $found"
    done
fi
if command -v desktop-file-validate >/dev/null; then
    out=$(desktop-file-validate "$prefix/share/applications/klockwrd.desktop" 2>&1) ||
        fail "desktop-file-validate: $out"
    [ -z "$out" ] || fail "desktop-file-validate: $out"
fi

[[ $("$prefix/bin/klockwrd" --version) == "klockwrd (Klockwarden) "* ]] || fail "klockwrd --version"
[[ $("$prefix/bin/kaz" -?) == *"KAZ   KAtalog Zeigen"* ]] || fail "kaz -?"
"$prefix/bin/fahn" -? >/dev/null || fail "fahn -?"
echo "installed into $prefix: every file where it belongs"
