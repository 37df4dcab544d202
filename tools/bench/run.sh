#!/usr/bin/env bash
# Times KAZ and FAHN side by side with public tools on the same generated data and reports each
# as a ratio to its peers (below 1.00: KAZ/FAHN is faster). Best of three runs, warm caches.
#
#   tools/bench/run.sh [build-dir]
#
# Without a build directory it makes an optimised build of the two programs in build-bench.
# Needs zip, unzip (unzip -l, zipinfo), bsdtar (libarchive-tools) and find.
set -euo pipefail
cd "$(dirname "$0")/../.."

build=${1:-}
if [ -z "$build" ]; then
    build=build-bench
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKLW_BUILD_TESTS=OFF \
        -DKLW_BUILD_BENCHMARKS=OFF -DKLW_BUILD_GUI=OFF >/dev/null
    cmake --build "$build" --target kaz fahn >/dev/null
fi
kaz=$(realpath "$build/tools/kaz/kaz")
fahn=$(realpath "$build/tools/fahn/fahn")
for tool in zip unzip zipinfo bsdtar find; do
    command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/tools-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
export LC_ALL=C TZ=UTC
cd "$work"

# Seconds of the best of three runs of a command (output to /dev/null), after one warm-up run.
best_of_three() {
    local best="" start end t
    bash -c "$1" >/dev/null 2>&1 || true
    for _ in 1 2 3; do
        start=$(date +%s%N)
        bash -c "$1" >/dev/null 2>&1 || true
        end=$(date +%s%N)
        t=$(( (end - start) / 1000 ))
        if [ -z "$best" ] || [ "$t" -lt "$best" ]; then best=$t; fi
    done
    echo "$best"
}

seconds() { awk -v us="$1" 'BEGIN { printf "%.3f", us / 1e6 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

# One row: our command against each peer command.
row() {
    local title=$1 ours=$2; shift 2
    local t_ours t_peer fastest="" fastest_name=""
    t_ours=$(best_of_three "$ours")
    printf '\n%s\n  %-44s %8ss\n' "$title" "$ours" "$(seconds "$t_ours")"
    while [ $# -gt 0 ]; do
        t_peer=$(best_of_three "$1")
        printf '  %-44s %8ss   ratio %s\n' "$1" "$(seconds "$t_peer")" "$(ratio "$t_ours" "$t_peer")"
        if [ -z "$fastest" ] || [ "$t_peer" -lt "$fastest" ]; then fastest=$t_peer; fastest_name=$1; fi
        shift
    done
    printf '  => %s / fastest peer (%s): %s\n' "${ours%% *}" "${fastest_name%% *}" "$(ratio "$t_ours" "$fastest")"
}

echo "generating data in $work ..."

# Members are dated 1995-03-05 14:30.
# A ZIP with 100,000 members of a few bytes each.
mkdir big && (cd big && seq -f 'm%06g.txt' 1 100000 | xargs -n 5000 sh -c 'for f; do printf x > "$f"; done' sh)
(cd big && find . -type f -exec touch -d '1995-03-05 14:30' {} + && zip -q -D -r ../big.zip .)
rm -rf big

# A tree of 10,000 small archives, 100 to a directory.
printf 'archive member\n' > one.txt && touch -d '1995-03-05 14:30' one.txt
zip -q small.zip one.txt && rm one.txt
mkdir archives
for d in $(seq -w 1 100); do
    mkdir "archives/d$d"
    for f in $(seq -w 1 100); do cp small.zip "archives/d$d/a$f.zip"; done
done

# A tree of 200,000 files, 1,000 to a directory; one in a hundred is a .txt.
mkdir files
for d in $(seq -w 1 200); do
    mkdir "files/d$d"
    (cd "files/d$d" && seq -f 'f%04g.dat' 1 990 | xargs touch && seq -f 't%04g.txt' 1 10 | xargs touch)
done

# A tree of 20,000 files and 2,000 archives with .txt members.
mkdir mixed
for d in $(seq -w 1 100); do
    mkdir "mixed/d$d"
    (cd "mixed/d$d" && seq -f 'f%04g.dat' 1 200 | xargs touch)
    for f in $(seq -w 1 20); do cp small.zip "mixed/d$d/a$f.zip"; done
done

echo "KAZ: $kaz"
echo "FAHN: $fahn"

row "ZIP with 100,000 members" "$kaz big.zip" \
    "unzip -l big.zip" "zipinfo big.zip" "bsdtar -tvf big.zip"
row "10,000 archives in a tree" "$kaz -r archives/" \
    "find archives -name '*.zip' -exec unzip -l {} ';'" \
    "find archives -name '*.zip' -exec zipinfo {} ';'" \
    "find archives -name '*.zip' -exec bsdtar -tvf {} ';'"
# FAHN shows each find's size and date, which costs a status call per find; the second find
# line does the same work.
row "200,000 files by name" "$fahn -n 'files/*.txt'" \
    "find files -name '*.txt'" \
    "find files -name '*.txt' -printf '%p %s %TD %TH:%TM\\n'"
row "20,000 files and 2,000 archives, names and members" "$fahn 'mixed/*.txt'" \
    "find mixed -name '*.txt'; find mixed -name '*.zip' -exec unzip -l {} ';'" \
    "find mixed -name '*.txt'; find mixed -name '*.zip' -exec bsdtar -tvf {} ';'"
