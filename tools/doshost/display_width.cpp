/*
 * Finds the columns of a character by binary search in two range tables, which must be sorted and
 * free of overlaps.
 */
#include "display_width.h"

#include <algorithm>
#include <span>

#include "display_width_table.h"

namespace dos {
namespace {

bool InRanges(std::span<const CodePointRange> ranges, char32_t cp) {
    const auto after = std::upper_bound(
        ranges.begin(), ranges.end(), cp,
        [](char32_t value, const CodePointRange& range) { return value < range.first; });
    // Only the last range that starts at or below cp can hold it; there is none when cp precedes
    // them all.
    return after != ranges.begin() && cp <= std::prev(after)->last;
}

}  // namespace

int DisplayWidth(char32_t cp) {
    if (cp < 0x300) {
        return 1;  // Latin letters and signs, before the first combining mark
    }
    if (InRanges(detail::kZeroWidth, cp)) {
        return 0;
    }
    return InRanges(detail::kDoubleWidth, cp) ? 2 : 1;
}

}  // namespace dos
