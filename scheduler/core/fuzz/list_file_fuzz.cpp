// Feeds arbitrary bytes to the list file reader and runs the start-up catch-up on the result.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "list_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> bytes(data, data + size);
    klw::ListFileDamage damage;
    klw::EntryList list = klw::DecodeEntryList(bytes, nullptr, &damage);
    // Every record the header counts is either read, reported, or missing from the file's end.
    if (!damage.unreadable && size >= klw::list_file::kHeaderSize) {
        const int count = static_cast<std::int16_t>(data[2] | (data[3] << 8));
        if (list.Count() + static_cast<int>(damage.records.size()) + damage.missing != count) {
            __builtin_trap();
        }
    }
    const klw::DateTime now(22, 12, 2026, 12, 30, 15);
    for (int i = 0; i < list.Count(); ++i) {
        for (const int limit : {0, 1}) {
            klw::ScheduleEntry e = list.At(i);
            if (limit == 0) {
                e.SkipPast(now);
            } else {
                e.SkipThrough(now);
            }
            // It ends at or after the moment, or where a step cannot move on.
            if (e.IntervalUnit != klw::kOnce && klw::Compare(e.NextRun, now) < limit &&
                e.TryAdvance()) {
                __builtin_trap();
            }
        }
    }
    // What was read must write back as a well-formed list of the same count.
    const std::vector<std::uint8_t> again = klw::EncodeEntryList(list);
    if (again.size() != klw::list_file::kHeaderSize + klw::list_file::kEntrySize * list.Count()) {
        __builtin_trap();
    }
    return 0;
}
