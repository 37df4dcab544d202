// Writes seed list files for the fuzzer into the folder given on the command line.
#include <fstream>
#include <string>

#include "list_file.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        return 2;
    }
    klw::EntryList list;
    auto write = [&](const std::string& name) {
        const auto bytes = klw::EncodeEntryList(list);
        std::ofstream(std::string(argv[1]) + "/" + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
    };
    write("empty.dat");
    klw::EntryFlags flags;
    flags.Weekdays.fill(true);
    flags.CatchUpLast = true;
    flags.IsProgram = true;
    list.Append(klw::ScheduleEntry::Construct("Sicherung", "/usr/bin/true", 8, 0, 1, 5, 1996, flags,
                                              1, klw::kDays, klw::DateTime()));
    flags.IsProgram = false;
    flags.IsMessage = true;
    list.Append(klw::ScheduleEntry::Construct("Pause", "Zeit f\xFCr eine Pause", 12, 30, 31, 1,
                                              1997, flags, 90, klw::kMinutes, klw::DateTime()));
    write("two.dat");
    // A full list, two records beyond the maximum's reach, with first runs far behind and
    // fields out of their ranges.
    flags.IsMessage = false;
    flags.IsProgram = true;
    flags.CatchUpLast = false;
    flags.CatchUpNone = true;
    for (int i = 2; list.Count() < klw::EntryList::kMaxCapacity; ++i) {
        klw::ScheduleEntry e = klw::ScheduleEntry::Construct(
            "E" + std::to_string(i), "/bin/true", i % 24, i % 60, 1 + i % 31, 1 + i % 12,
            1990 + i % 40, flags, 1 + i % 9, 1 + i % 5, klw::DateTime());
        if (i % 3 == 0) {
            e.NextRun.Month = static_cast<std::int16_t>(-(i % 14));
            e.NextRun.Hour = static_cast<std::int16_t>(i % 50 - 20);
        }
        list.Append(e);
    }
    write("full.dat");
    return 0;
}
