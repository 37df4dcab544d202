#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "entry_list.h"
#include "list_file.h"
#include "platform.h"

namespace klw {

// Everything the due-run dispatcher and the run log work on, gathered for the main window to
// own for the whole run. The services are the main window's: its boxes, its cursor, the program
// start and the clock.
struct SchedulerState {
    explicit SchedulerState(Platform services) : Services(services) {}

    Platform Services;
    EntryList Entries;
    std::string ListFilePath;   // full name of KLOCKWRD.DAT
    std::string LogFilePath;    // full name of KLOCKWRD.LOG, also shown in the log's failure box
    bool KeepRunLog = false;    // "Protokoll" = "Ja"
    ListFileDamage ListDamage;  // what loading the list file could not read, for the start

    // RunDueEntries calls in progress: each box the dispatcher opens runs a modal loop whose
    // timer ticks call it again from inside. Kept here because it spans the nested calls.
    int DispatchDepth = 0;

    // When the last tick was seen alive (its start, and its end), by LocalMoment's seconds; to
    // tell a clock jump from the next tick. None before the first tick.
    std::optional<std::int64_t> LastTickSeconds;
};

}  // namespace klw
