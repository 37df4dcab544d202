// Feeds arbitrary bytes to the list file reader and runs the start-up catch-up on the result.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "list_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> bytes(data, data + size);
    klw::EntryList list = klw::DecodeEntryList(bytes);
    const klw::DateTime now(22, 12, 2026, 12, 30, 15);
    for (int i = 0; i < list.Count(); ++i) {
        klw::ScheduleEntry& e = list.At(i);
        e.SkipPast(now);
        e.SkipThrough(now);
    }
    // What was read must write back as a well-formed list of the same count.
    const std::vector<std::uint8_t> again = klw::EncodeEntryList(list);
    if (again.size() != klw::list_file::kHeaderSize + klw::list_file::kEntrySize * list.Count()) {
        __builtin_trap();
    }
    return 0;
}
