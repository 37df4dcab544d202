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
    return 0;
}
