#!/usr/bin/env bash
# Times KAZ and FAHN side by side with public tools on the same generated data and reports each
# as a ratio to its peers (below 1.00: KAZ/FAHN is faster). The commands of a row run in turn,
# one after the other, for several rounds, so that a busy machine slows all of them alike; the
# figure of each is its median. Warm caches, except for the rows that say cold.
#
#   tools/bench/run.sh [build-dir]
#
# Without a build directory it makes an optimised build of the two programs in build-bench.
# BENCH_BASELINE=dir adds the kaz and fahn in that directory (an older build) as peers.
# BENCH_ROUNDS (default 7) sets the rounds; BENCH_MACHINE=0 leaves out the rows that walk the
# whole machine and a cold /usr (they run first, before the generated data adds to the machine's
# trees). Needs zip, unzip, bsdtar (libarchive-tools), find and taskset; fd (fd-find) and ugrep
# are timed where installed.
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
baseline=${BENCH_BASELINE:+$(realpath "$BENCH_BASELINE")}
rounds=${BENCH_ROUNDS:-7}
for tool in zip unzip zipinfo bsdtar find taskset; do
    command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done
fd=$(command -v fdfind || command -v fd || true)
ugrep=$(command -v ugrep || true)

work=$(mktemp -d "${TMPDIR:-/tmp}/tools-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
export LC_ALL=C TZ=UTC
cd "$work"

# Empties the page cache where this may be done (as root, with a writable drop_caches).
can_drop_caches() { [ "$(id -u)" -eq 0 ] && [ -w /proc/sys/vm/drop_caches ]; }
drop_caches() { sync; echo 3 >/proc/sys/vm/drop_caches; }

# Microseconds one run of a command takes (its output to /dev/null).
run_once() {
    local start end
    [ "$cold" = 1 ] && drop_caches
    start=$EPOCHREALTIME
    eval "$1" >/dev/null 2>&1 || true
    end=$EPOCHREALTIME
    echo $(( (${end/./} - ${start/./}) ))
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
seconds() { awk -v us="$1" 'BEGIN { printf "%.3f", us / 1e6 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

# One row: our command first, then its peers; each is run once to warm up, then all in turn
# for the rounds. Prints the median of each and our ratio to each peer.
cold=0
row() {
    local title=$1; shift
    local commands=("$@") i r
    local -a times
    for i in "${!commands[@]}"; do
        [ "$cold" = 1 ] || eval "${commands[$i]}" >/dev/null 2>&1 || true
        times[i]=""
    done
    for ((r = 0; r < rounds; r++)); do
        for i in "${!commands[@]}"; do
            times[i]+="$(run_once "${commands[$i]}") "
        done
    done
    local ours fastest="" fastest_name="" t
    ours=$(tr ' ' '\n' <<<"${times[0]}" | grep . | median)
    printf '\n%s\n  %-60s %8ss\n' "$title" "${commands[0]}" "$(seconds "$ours")"
    for ((i = 1; i < ${#commands[@]}; i++)); do
        t=$(tr ' ' '\n' <<<"${times[i]}" | grep . | median)
        printf '  %-60s %8ss   ratio %s\n' "${commands[i]}" "$(seconds "$t")" "$(ratio "$ours" "$t")"
        if [ -z "$fastest" ] || [ "$t" -lt "$fastest" ]; then fastest=$t; fastest_name=${commands[i]}; fi
    done
    printf '  => ours / fastest peer (%s): %s\n' "${fastest_name%% *}" "$(ratio "$ours" "$fastest")"
}

# Peers that are there: the arguments whose first word is an installed program.
present() {
    local c
    for c in "$@"; do
        [ -n "${c%% *}" ] && command -v "${c%% *}" >/dev/null && printf '%s\0' "$c"
    done
}

# The machine's own trees first, before the data below adds to them.
machine_rows() {
    # find pruned as the walk prunes: no kernel virtual file systems.
    local prune="" t saved_rounds=$rounds
    for t in proc sysfs devtmpfs devpts cgroup cgroup2 debugfs tracefs securityfs pstore bpf \
        configfs mqueue hugetlbfs binfmt_misc fusectl autofs; do
        prune+="${prune:+ -o }-fstype $t"
    done
    rounds=$(( rounds < 3 ? rounds : 3 ))
    mapfile -d '' peers < <(present "find / \\( $prune \\) -prune -o -name '*.conf' -print" \
        "find / \\( $prune \\) -prune -o -iname '*.conf' -print" \
        "${old_fahn:+$old_fahn '/*.conf'}")
    row "The whole machine, *.conf" "$fahn '/*.conf'" "${peers[@]}"
    if can_drop_caches; then
        cold=1
        mapfile -d '' peers < <(present "${fd:+$fd -u -g -i '*.conf' /usr}" \
            "find /usr -iname '*.conf'")
        row "/usr, *.conf, cold cache (dropped before each run), -n" "$fahn -n '/usr/*.conf'" "${peers[@]}"
        row "/usr, *.conf, cold cache (dropped before each run)" "$fahn '/usr/*.conf'" "${peers[@]}"
        cold=0
    else
        echo
        echo "/usr, cold cache: left out, the page cache cannot be dropped here (needs root)"
    fi
    rounds=$saved_rounds
}

echo "KAZ: $kaz"
echo "FAHN: $fahn"
[ -n "$baseline" ] && echo "baseline: $baseline"
echo "rounds: $rounds, cores: $(nproc)"
old_kaz=${baseline:+$baseline/kaz}
old_fahn=${baseline:+$baseline/fahn}
[ "${BENCH_MACHINE:-1}" = 1 ] && machine_rows

echo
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

# A tree of 200,000 files in 2,000 directories; 28,500 of them are .txt or .TXT files.
mkdir files
for d in $(seq -w 1 2000); do
    mkdir "files/d$d"
    n=$(( 10#$d % 4 == 0 ? 15 : 14 ))
    (cd "files/d$d" && seq -f 'f%04g.dat' 1 $((100 - n)) | xargs touch &&
        seq -f 't%04g.txt' 1 $((n / 2)) | xargs touch && seq -f 'u%04g.TXT' 1 $((n - n / 2)) | xargs touch)
done

# A tree of 20,000 files and 2,000 archives with .txt members.
mkdir mixed
for d in $(seq -w 1 100); do
    mkdir "mixed/d$d"
    (cd "mixed/d$d" && seq -f 'f%04g.dat' 1 200 | xargs touch)
    for f in $(seq -w 1 20); do cp small.zip "mixed/d$d/a$f.zip"; done
done

# A chain of 5,000 directories with a file in each: the walk can only go one level at a time.
# It is made 1,000 levels at a time from the bottom up, as no path may be longer than 4,096 bytes.
make_chain() {
    local left i p
    for ((left = $1; left > 0; left -= 1000)); do
        p=c
        for ((i = 1; i < 1000; i++)); do p+=/d; done
        mkdir -p "$p"
        p=c
        for ((i = 0; i < 1000; i++)); do : >"$p/f.txt"; p+=/d; done
        if [ -d d ]; then mv d "${p%/d}/"; fi
        mv c d
    done
    mv d chain
}
make_chain 5000

mapfile -d '' peers < <(present "unzip -l big.zip" "zipinfo big.zip" "bsdtar -tvf big.zip")
row "ZIP with 100,000 members" "$kaz big.zip" "${peers[@]}"

mapfile -d '' peers < <(present "${old_kaz:+$old_kaz -r archives/}" \
    "find archives -name '*.zip' -exec unzip -l {} ';'")
row "10,000 archives in a tree" "$kaz -r archives/" "${peers[@]}"

# FAHN shows each find's size and date, which costs a status call per find; find -printf does
# the same work.
mapfile -d '' peers < <(present "find files -iname '*.txt'" \
    "find files -iname '*.txt' -printf '%p %s %TD %TH:%TM\\n'" \
    "${fd:+$fd -u -j1 -g -i '*.txt' files}" "${fd:+$fd -u -g -i '*.txt' files}" \
    "${old_fahn:+$old_fahn -n 'files/*.txt'}")
row "200,000 files by name (-n)" "$fahn -n 'files/*.txt'" "${peers[@]}"

mapfile -d '' peers < <(present "find files -iname '*.txt'" \
    "${old_fahn:+$old_fahn 'files/*.txt'}")
row "200,000 files by name, archives looked into" "$fahn 'files/*.txt'" "${peers[@]}"

# Reading threads neither help nor may hurt where a thread cannot run beside the printing walk
# (one CPU) or where each level waits for the one above (the chain).
mapfile -d '' peers < <(present "env DOSHOST_WALK_THREADS=0 taskset -c 0 $fahn -n 'files/*.txt'" \
    "taskset -c 0 find files -iname '*.txt'" \
    "${old_fahn:+taskset -c 0 $old_fahn -n 'files/*.txt'}")
row "200,000 files by name (-n), one CPU" "taskset -c 0 $fahn -n 'files/*.txt'" "${peers[@]}"

mapfile -d '' peers < <(present "env DOSHOST_WALK_THREADS=0 $fahn 'chain/*.txt'" \
    "find chain -name '*.txt'" "${old_fahn:+$old_fahn 'chain/*.txt'}")
row "A chain of 5,000 directories, a find in each" "$fahn 'chain/*.txt'" "${peers[@]}"

mapfile -d '' peers < <(present "${ugrep:+$ugrep -z -r -l -g '*.txt' '' mixed}" \
    "find mixed -iname '*.txt'; find mixed -name '*.zip' -exec unzip -l {} ';'" \
    "${old_fahn:+$old_fahn 'mixed/*.txt'}")
row "20,000 files and 2,000 archives, names and members" "$fahn 'mixed/*.txt'" "${peers[@]}"

