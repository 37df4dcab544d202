// Lists generated archives from disk the way KAZ does: a reader's OpenArchive, NextEntry until
// the status is not 0, CloseArchive.
//   zip_100k        ZIP, 100,000 stored members, walked by their local headers
//   zip_100k_dd     the same with data descriptors (sizes from the central directory)
//   lzh_10k         LZH, 10,000 members with level-2 headers (name, directory and mode)

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "arc/archive.h"
#include "image_builder.h"

namespace {

namespace fs = std::filesystem;
using arc::test::Member;

// These fields must form a possible date and time: the lister's ValidateEntry gives 239 for an
// impossible one, and the walk would end at the first member.
const std::uint32_t kStamp = arc::test::Stamp(1994, 5, 6, 7, 8, 10);

// Seven digits keep the part after "dir/" at 12 characters, the capacity of ArcEntry::Name: 42
// gives "f0000042.txt", so nothing is cut off.
std::string MemberName(int i) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "dir/f%07d.txt", i);
    return buf;
}

std::vector<std::uint8_t> ZipImage(int members, int descriptor) {
    std::vector<Member> list;
    list.reserve(static_cast<std::size_t>(members));
    for (int i = 0; i < members; ++i) {
        // The size 5 is right for each member because i % 10 is a single digit: 123 gives "data3".
        // The index serves as the CRC, which the reader reports but does not check.
        list.push_back({MemberName(i), std::string("data").append(std::to_string(i % 10)), 5,
                        kStamp, static_cast<std::uint32_t>(i), 0});
    }
    return arc::test::ZipArchive(list, descriptor);
}

// Level-2 headers as LHa for UNIX writes them: header CRC, file name, directory, Unix mode.
std::vector<std::uint8_t> LzhImage(int members) {
    std::vector<Member> list;
    list.reserve(static_cast<std::size_t>(members));
    for (int i = 0; i < members; ++i) {
        list.push_back({std::string("f").append(std::to_string(i)).append(".txt"),
                        std::string(40, static_cast<char>('a' + i % 26)), 40, 0, 0x1234, '0'});
    }
    return arc::test::LzhLevel2Archive(list, 760000000, "dir\xFF", 'U');
}

struct Files {
    fs::path Dir;
    std::string Zip, ZipDescriptors, Lzh;

    Files() {
        // The process id keeps simultaneous runs apart; the destructor of one removes its whole
        // directory.
        Dir = fs::temp_directory_path() /
              std::string("arc_bench_").append(std::to_string(::getpid()));
        fs::create_directories(Dir);
        Zip = Write("members.zip", ZipImage(100000, 0));
        ZipDescriptors = Write("descriptors.zip", ZipImage(100000, 1));
        Lzh = Write("members.lzh", LzhImage(10000));
    }
    ~Files() {
        // With the error_code overload a failed removal is only noted in ec; a filesystem_error
        // leaving a destructor would terminate the program.
        std::error_code ec;
        fs::remove_all(Dir, ec);
    }
    std::string Write(const char* name, const std::vector<std::uint8_t>& bytes) const {
        fs::path p = Dir / name;
        std::ofstream(p, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        return p.string();
    }
};

// The first call writes all three archives and later calls reuse them. Callers evaluate this as an
// argument of ListArchive, so the writing stays outside the timed loop.
const Files& TheFiles() {
    static const Files files;
    return files;
}

void ListArchive(benchmark::State& state, const std::string& path, int expected) {
    std::int64_t total = 0;
    arc::ArchiveReader reader;
    for (auto _ : state) {
        arc::ArcEntry e;
        int n = 0;
        reader.OpenArchive(path, e);
        // OpenArchive has already read the first member, so each pass counts the entry at hand
        // before asking for the next.
        while (reader.ArcError() == arc::kArcOk) {
            ++n;
            benchmark::DoNotOptimize(e.PackedSize);
            reader.NextEntry(e);
        }
        reader.CloseArchive();
        // The end of the directory and a failure both leave the loop above, and a failed open
        // gives n = 0, so the count is what shows a complete walk.
        if (n != expected) {
            state.SkipWithError("wrong member count");
            // SkipWithError does not leave a range-based benchmark loop by itself.
            break;
        }
        total += n;
    }
    state.SetItemsProcessed(total);
}

void BM_ListZip100k(benchmark::State& s) {
    ListArchive(s, TheFiles().Zip, 100000);
}
void BM_ListZip100kDescriptors(benchmark::State& s) {
    ListArchive(s, TheFiles().ZipDescriptors, 100000);
}
void BM_ListLzh10k(benchmark::State& s) {
    ListArchive(s, TheFiles().Lzh, 10000);
}

BENCHMARK(BM_ListZip100k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListZip100kDescriptors)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListLzh10k)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
