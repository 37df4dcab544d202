#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "schedule_entry.h"

namespace klw {

// The ordered, owning list of all entries. Capacity and growth step are kept because they are
// part of the list file.
class EntryList {
  public:
    static constexpr int kMaxCapacity = 16380;
    static constexpr int kNewCapacity = 20;
    static constexpr int kNewGrowthStep = 5;

    EntryList() = default;
    // A list as loaded: the capacity is raised to the count and cut to the maximum.
    EntryList(std::vector<ScheduleEntry> entries, int capacity, int growthStep);
    // A copy, or a list moved in, counts as reshaped: its file has yet to be written.
    EntryList(const EntryList& other);
    EntryList(EntryList&& other) noexcept;
    EntryList& operator=(const EntryList& other);
    EntryList& operator=(EntryList&& other) noexcept;

    int Count() const { return static_cast<int>(entries_.size()); }
    int Capacity() const { return capacity_; }
    int GrowthStep() const { return growthStep_; }

    // Mutable access counts as a change of that entry, for the next save (TouchedSinceSave).
    ScheduleEntry& At(int index);
    const ScheduleEntry& At(int index) const {
        return entries_.at(static_cast<std::size_t>(index));
    }

    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }

    // The capacity once one more entry is appended.
    int CapacityAfterAppend() const;

    // Appends at the end, growing the capacity by the growth step when full. Returns false, and
    // leaves the list unchanged, when the list already holds the maximum number of entries.
    bool Append(ScheduleEntry entry);

    // The first entry whose Description equals the text byte for byte.
    ScheduleEntry* FindByDescription(std::string_view description);
    const ScheduleEntry* FindByDescription(std::string_view description) const;

    // Takes the first entry with that Description out of the list and hands it to the caller.
    std::optional<ScheduleEntry> RemoveByDescription(std::string_view description);

    // Whether the entry may have changed since the list was last saved: it was handed out for
    // change, or the list was reshaped (entries added or taken out, a list new, copied or
    // loaded), which counts for every entry. A save that had these written calls SavedNow.
    bool TouchedSinceSave(int index) const;
    void SavedNow();

  private:
    void Touch(int index);

    std::vector<ScheduleEntry> entries_;
    std::vector<bool> touched_;  // by index, while the list is not reshaped
    bool reshaped_ = true;
    int capacity_ = kNewCapacity;
    int growthStep_ = kNewGrowthStep;
};

// The catch-up of a start: entries without catch-up ("keine") are moved past `now`, the current
// moment with seconds; "alle" and "letzte" entries stay due.
void CatchUpAtStart(EntryList& list, const DateTime& now);

// The catch-up of a wall clock that stepped on (summer time begins, a zone further east): the
// moments it skipped all fall on the step, so an entry without catch-up ("keine") runs once for
// them, moved to the last of its moments not later than `now`. "alle" and "letzte" entries
// stay due and are made up by their modes.
void CatchUpWallStep(EntryList& list, const DateTime& now);

}  // namespace klw
