// Matching names against mask lists the way the tools do on every file and member of a walk:
// compiled once into a MaskMatcher, or given as text to MatchMaskList for each name.
//   one mask        "*.TXT", the usual search
//   ten masks       a list of ten patterns, the name matching none
//   many names      40,000 plain names, as a shell expands a glob, and one pattern

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "arc/masks.h"

namespace {

// The names of a directory of a large tree: mostly no find.
const std::vector<std::string>& Names() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        char buf[32];
        for (int i = 0; i < 1000; ++i) {
            std::snprintf(buf, sizeof buf, i % 10 == 0 ? "t%04d.txt" : "f%04d.dat", i);
            out.emplace_back(buf);
        }
        return out;
    }();
    return names;
}

std::string ListOf(int which) {
    if (which == 0) {
        return "*.TXT";
    }
    if (which == 1) {
        return "*.C;*.H;*.CPP;*.HPP;README*;*.MD;MAKEFILE;*.MK;*.IN;-*.BAK";
    }
    std::string list;
    for (int i = 0; i < 40000; ++i) {
        list += "file" + std::to_string(i) + ".zip;";
    }
    return list + "*.TXT";
}

void BM_MatchMaskList(benchmark::State& state) {
    const std::string list = ListOf(static_cast<int>(state.range(0)));
    std::int64_t matched = 0;
    for (auto _ : state) {
        for (const std::string& name : Names()) {
            matched += arc::MatchMaskList(list, name) ? 1 : 0;
        }
    }
    benchmark::DoNotOptimize(matched);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(Names().size()));
}

void BM_MaskMatcher(benchmark::State& state) {
    const arc::MaskMatcher matcher(ListOf(static_cast<int>(state.range(0))));
    std::int64_t matched = 0;
    for (auto _ : state) {
        for (const std::string& name : Names()) {
            matched += matcher.Matches(name) ? 1 : 0;
        }
    }
    benchmark::DoNotOptimize(matched);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(Names().size()));
}
BENCHMARK(BM_MaskMatcher)->ArgName("list")->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

// As text the list is compiled for every name (40,000 plain names: some milliseconds a name).
BENCHMARK(BM_MatchMaskList)->ArgName("list")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
