/*
 * Saves the list through a retrying write and keeps the outcome in UnsavedChanges, which decides
 * at the end whether to save again.
 */
#include "list_save.h"

namespace klw {

StreamStatus SaveEntryList(SchedulerState& state, MessageBoxService& boxes) {
    const StreamStatus status = SaveWithRetry(
        state.ListFilePath,
        [&] {
            const ScheduleEntry* edited =
                state.EntryBeingEdited ? &*state.EntryBeingEdited : nullptr;
            return state.ListFile.Write(state.ListFilePath, state.Entries, edited);
        },
        boxes, state.Services.cursors);
    state.UnsavedChanges = status != kStreamOk;
    if (status == kStreamOk) {
        // Skipped on failure, so touched entries stay marked for the next Write.
        state.Entries.SavedNow();
    }
    return status;
}

void FinishListFile(SchedulerState& state, MessageBoxService& boxes) {
    if (state.UnsavedChanges) {
        SaveEntryList(state, boxes);
    }
    // Needed even if that save failed: earlier in-place records may await their sync.
    state.ListFile.Finish();
}

}  // namespace klw
