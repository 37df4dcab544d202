#include "entry_list.h"

#include <algorithm>

namespace klw {

EntryList::EntryList(std::vector<ScheduleEntry> entries, int capacity, int growthStep)
    : entries_(std::move(entries)), growthStep_(growthStep) {
    capacity_ = std::min(std::max(capacity, Count()), kMaxCapacity);
}

int EntryList::CapacityAfterAppend() const {
    if (Count() < capacity_) {
        return capacity_;
    }
    // A damaged file may hold a growth step of 0 or less; the list still grows by one.
    return std::min(capacity_ + std::max(growthStep_, 1), kMaxCapacity);
}

bool EntryList::Append(ScheduleEntry entry) {
    if (Count() >= kMaxCapacity) {
        return false;
    }
    capacity_ = CapacityAfterAppend();
    entries_.push_back(std::move(entry));
    return true;
}

ScheduleEntry* EntryList::FindByDescription(std::string_view description) {
    auto it = std::find_if(entries_.begin(), entries_.end(),
                           [&](const ScheduleEntry& e) { return e.Description == description; });
    return it == entries_.end() ? nullptr : &*it;
}

const ScheduleEntry* EntryList::FindByDescription(std::string_view description) const {
    return const_cast<EntryList*>(this)->FindByDescription(description);
}

std::optional<ScheduleEntry> EntryList::RemoveByDescription(std::string_view description) {
    auto it = std::find_if(entries_.begin(), entries_.end(),
                           [&](const ScheduleEntry& e) { return e.Description == description; });
    if (it == entries_.end()) {
        return std::nullopt;
    }
    ScheduleEntry entry = std::move(*it);
    entries_.erase(it);
    return entry;
}

void CatchUpAtStart(EntryList& list, const DateTime& now) {
    for (int i = 0; i < list.Count(); ++i) {
        ScheduleEntry& e = list.At(i);
        if (e.CatchUpNone) {
            e.SkipPast(now);
        }
    }
}

void CatchUpWallStep(EntryList& list, const DateTime& now) {
    for (int i = 0; i < list.Count(); ++i) {
        ScheduleEntry& e = list.At(i);
        if (e.CatchUpNone) {
            e.SkipToLast(now);
        }
    }
}

}  // namespace klw
