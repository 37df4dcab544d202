// Feeds any bytes to a reader's OpenArchive/NextEntry and walks as the tools do. Beyond the
// sanitizers it checks that every walk ends within one member per byte of input (each step must
// move forward) and that names keep their capacity.
//
// ARC_FUZZ_FAMILY (zip, arc, pak, zoo, lzh, arj, sqz, sfx) fixes the file name's extension;
// without it the first input byte chooses one.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "arc/archive.h"

namespace {

struct Family {
    const char* Name;
    const char* Path;
};
constexpr Family kFamilies[] = {
    {"zip", "FUZZ.ZIP"}, {"arc", "FUZZ.ARC"}, {"pak", "FUZZ.PAK"}, {"zoo", "FUZZ.ZOO"},
    {"lzh", "FUZZ.LZH"}, {"arj", "FUZZ.ARJ"}, {"sqz", "FUZZ.SQZ"}, {"sfx", "FUZZ.EXE"},
    {"a01", "FUZZ.A01"}, {"com", "FUZZ.COM"},
};
const char* g_fixedPath = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (const char* family = std::getenv("ARC_FUZZ_FAMILY")) {
        for (const auto& f : kFamilies) {
            if (std::strcmp(f.Name, family) == 0) {
                g_fixedPath = f.Path;
            }
        }
        if (g_fixedPath == nullptr) {
            std::abort();  // a misspelt family would fuzz nothing useful
        }
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const char* path = g_fixedPath;
    if (path == nullptr) {
        if (size == 0) {
            return 0;
        }
        path = kFamilies[data[0] % std::size(kFamilies)].Path;
        ++data;
        --size;
    }
    arc::ArchiveReader reader(arc::KindSettings{arc::kAllKinds, arc::kAllKinds});
    arc::ArcEntry entry;
    reader.OpenArchiveFile(
        arc::ArchiveFile::FromBytes(std::vector<std::uint8_t>(data, data + size)), path, entry);
    std::size_t members = 0;
    while (reader.ArcError() == arc::kArcOk) {
        if (++members > size + 1 || entry.Name.size() > 4 * arc::kNameCapacity ||
            (!entry.NameIsUtf8 && entry.Name.size() > arc::kNameCapacity) ||
            (!entry.CutOff.empty() && entry.Name.size() < arc::kNameCapacity) ||
            entry.Name.size() + entry.CutOff.size() > size) {
            __builtin_trap();
        }
        reader.NextEntry(entry);
    }
    reader.CloseArchive();
    return 0;
}
