#pragma once

#include "list_file.h"
#include "platform.h"
#include "scheduler_state.h"

namespace klw {

// The scheduler's save of its list (after every run, and after confirmed changes in the
// execution list): the entries, and the entry open in the editor at their end, through the
// state's ListFileWriter, so a run costs the bytes of its entry. Failures go to the retry box
// through `boxes`. Afterwards UnsavedChanges says whether the file holds the list.
StreamStatus SaveEntryList(SchedulerState& state, MessageBoxService& boxes);

// The end of the program: the list is saved when the file lacks something of it
// (UnsavedChanges), and what was written in place reaches the disk; the journal goes.
void FinishListFile(SchedulerState& state, MessageBoxService& boxes);

}  // namespace klw
