#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "entry_list.h"
#include "list_file.h"
#include "list_file_writer.h"
#include "platform.h"
#include "settings_form.h"

namespace klw {

// One reading of the clock as the tick keeps it: the time that really passed (UTC seconds) and
// the wall clock's fields, to tell a clock jump, a summer-time change and a new zone apart.
struct TickReading {
    std::int64_t realSeconds = 0;  // LocalMoment's seconds since 1970
    std::int64_t wallSeconds = 0;  // the wall clock's fields counted as seconds, no zone
    DateTime wall;
};

// Everything the due-run dispatcher and the run log work on, gathered for the main window to
// own for the whole run. The services are the main window's: its boxes, its cursor, the program
// start and the clock.
struct SchedulerState {
    explicit SchedulerState(Platform services) : Services(services) {}

    Platform Services;
    EntryList Entries;
    // The entry open in the editor for a change: out of Entries while the editor is open, but
    // written by every save meanwhile, as it was, at the end of the list where the editor puts it
    // back, so that neither a run of another entry nor the end of the program loses it.
    std::optional<ScheduleEntry> EntryBeingEdited;
    std::string ListFilePath;   // full name of KLOCKWRD.DAT
    std::string LogFilePath;    // full name of KLOCKWRD.LOG, also shown in the log's failure box
    SettingsForm Settings;      // the settings; their KeepRunLog ("Protokoll") switches the log
    ListFileDamage ListDamage;  // what loading the list file could not read, for the start
    ListFileWriter ListFile;    // what the list file holds, so a run's save writes its record only
    // The list holds what its file does not: a save was given up, a change in the execution list
    // was not saved, a run was dropped by its weekday. The end of the program saves it then.
    bool UnsavedChanges = false;

    // RunDueEntries calls in progress: each box the dispatcher opens runs a modal loop whose
    // timer ticks call it again from inside. Kept here because it spans the nested calls.
    int DispatchDepth = 0;

    // The last reading of a tick (its start, and its end), to tell a clock jump from the next
    // tick. None before the first tick; set when the list is loaded, so that the time start-up
    // boxes stay open counts as a gap.
    std::optional<TickReading> LastTick;

    // How long one call of RunDueEntries may run entries before it hands back to the event loop
    // (the icon's repaint, a double click), to be called again at once for the rest.
    std::chrono::steady_clock::duration SliceBudget = std::chrono::milliseconds(20);

    // Set when the program ends: no further run starts, the calls in progress unwind.
    bool Ending = false;
};

}  // namespace klw
