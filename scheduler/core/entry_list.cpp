/*
 * Holds the entries in order and records which of them may have changed since the last save.
 * Handing out an entry for change marks its index through Touch, while adding, removing or
 * assigning sets reshaped_, which stands for all entries until SavedNow clears both kinds of mark.
 * The catch-up functions at the end work through these accessors, so entries they move are marked
 * as well.
 */
#include "entry_list.h"

#include <algorithm>
#include <utility>

namespace klw {

EntryList::EntryList(std::vector<ScheduleEntry> entries, int capacity, int growthStep)
    : entries_(std::move(entries)), growthStep_(growthStep) {
    // Raised first, then cut: 12 entries with a stored capacity of 5 give 12, a stored 20000 gives
    // 16380.
    capacity_ = std::min(std::max(capacity, Count()), kMaxCapacity);
}

// touched_ is left out on purpose of the copy: reshaped_ starts true, so the marks would not be
// read.
EntryList::EntryList(const EntryList& other)
    : entries_(other.entries_), capacity_(other.capacity_), growthStep_(other.growthStep_) {}

EntryList::EntryList(EntryList&& other) noexcept
    : entries_(std::move(other.entries_)),
      capacity_(other.capacity_),
      growthStep_(other.growthStep_) {}

EntryList& EntryList::operator=(const EntryList& other) {
    if (this != &other) {
        *this = EntryList(other);
    }
    return *this;
}

EntryList& EntryList::operator=(EntryList&& other) noexcept {
    entries_ = std::move(other.entries_);
    capacity_ = other.capacity_;
    growthStep_ = other.growthStep_;
    touched_.clear();
    reshaped_ = true;
    return *this;
}

ScheduleEntry& EntryList::At(int index) {
    // The range check throws before Touch, so a bad index marks nothing.
    ScheduleEntry& entry = entries_.at(static_cast<std::size_t>(index));
    Touch(index);
    return entry;
}

void EntryList::Touch(int index) {
    if (reshaped_) {
        return;  // everything is written anyway
    }
    const auto at = static_cast<std::size_t>(index);
    if (touched_.size() <= at) {
        touched_.resize(entries_.size());
    }
    touched_[at] = true;
}

bool EntryList::TouchedSinceSave(int index) const {
    const auto at = static_cast<std::size_t>(index);
    return reshaped_ || (at < touched_.size() && touched_[at]);
}

void EntryList::SavedNow() {
    reshaped_ = false;
    touched_.assign(entries_.size(), false);
}

int EntryList::CapacityAfterAppend() const {
    // A full list of 20 with step 5 goes to 25; one of 16378 stops at 16380.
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
    // Must come before the push, as the calculation compares the count without the new entry.
    capacity_ = CapacityAfterAppend();
    entries_.push_back(std::move(entry));
    reshaped_ = true;
    return true;
}

ScheduleEntry* EntryList::FindByDescription(std::string_view description) {
    auto it = std::find_if(entries_.begin(), entries_.end(),
                           [&](const ScheduleEntry& e) { return e.Description == description; });
    if (it == entries_.end()) {
        return nullptr;
    }
    Touch(static_cast<int>(it - entries_.begin()));
    // Points into the vector, so it must not be kept across an Append or a removal.
    return &*it;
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
    // Later entries have moved down one index, so marks by index no longer fit them.
    reshaped_ = true;
    return entry;
}

void CatchUpAtStart(EntryList& list, const DateTime& now) {
    for (int i = 0; i < list.Count(); ++i) {
        // Read through const access, since the other At would mark entries that are not moved.
        if (std::as_const(list).At(i).CatchUpNone) {
            list.At(i).SkipPast(now);
        }
    }
}

void CatchUpWallStep(EntryList& list, const DateTime& now) {
    for (int i = 0; i < list.Count(); ++i) {
        if (std::as_const(list).At(i).CatchUpNone) {
            list.At(i).SkipToLast(now);
        }
    }
}

}  // namespace klw
