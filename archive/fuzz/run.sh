#!/usr/bin/env bash
# Builds the archive fuzzers with clang (own build dir) and runs each variant for N seconds per
# format family, seeded from the fixtures and the built images.
#   archive/fuzz/run.sh [seconds-per-family] [family ...]
# Families: zip arc pak zoo lzh arj sqz sfx. Findings go to fuzz-corpus-archive/artifacts/.
set -euo pipefail
seconds=${1:-60}
shift || true
families=("$@")
if [ ${#families[@]} -eq 0 ]; then
    families=(zip arc pak zoo lzh arj sqz sfx)
fi

root=$(cd "$(dirname "$0")/../.." && pwd)
build=$root/build-archive-fuzz
corpus=$root/fuzz-corpus-archive
fixtures=$root/archive/tests/fixtures

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKLW_BUILD_FUZZERS=ON -DKLW_BUILD_TESTS=OFF -DKLW_BUILD_BENCHMARKS=OFF -DKLW_BUILD_GUI=OFF \
    > /dev/null
cmake --build "$build" --target arc_lister_fuzz arc_finder_fuzz arc_fuzz_seeds > /dev/null
"$build/archive/fuzz/arc_fuzz_seeds" "$corpus/seeds"
mkdir -p "$corpus/artifacts"

seed_fixtures() {  # family -> fixture files of that family
    case $1 in
        zip) ls "$fixtures"/*.zip ;;
        arc | pak) ls "$fixtures"/*.arc ;;
        lzh) ls "$fixtures"/*.lzh ;;
        arj) ls "$fixtures"/*.arj ;;
        *) ;;
    esac
}

run_one() {  # variant family
    local variant=$1 family=$2
    local dir=$corpus/$variant/$family log=$corpus/$1-$2.log result=ok
    mkdir -p "$dir"
    cp -n "$corpus/seeds/$family"/* "$dir"/ 2>/dev/null || true
    for f in $(seed_fixtures "$family"); do cp -n "$f" "$dir"/; done
    ARC_FUZZ_FAMILY=$family "$build/archive/fuzz/arc_${variant}_fuzz" \
        -max_total_time="$seconds" -timeout=5 -max_len=65536 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$corpus/artifacts/$variant-$family-" \
        "$dir" > "$log" 2>&1 || result=FAILED
    local runs cov
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo '?')
    cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 || true)
    echo "$variant $family: $result, $runs runs, $cov, corpus $(ls "$dir" | wc -l)"
}

# Jobs in parallel: ARC_FUZZ_JOBS (default half the processors).
jobs=${ARC_FUZZ_JOBS:-$(( $(nproc) / 2 > 0 ? $(nproc) / 2 : 1 ))}
for family in "${families[@]}"; do
    for variant in lister finder; do
        while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do sleep 1; done
        run_one "$variant" "$family" &
    done
done
wait
if ls "$corpus/artifacts"/* > /dev/null 2>&1; then
    echo "findings in $corpus/artifacts"
    exit 1
fi
