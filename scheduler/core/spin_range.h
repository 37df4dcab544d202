#pragma once

#include <cstdint>

namespace klw {

// The value of a spinner as dialogs and their value records exchange it: its range and its
// position, three signed 16-bit words in this order.
struct SpinRange {
    std::int16_t Low = 0;
    std::int16_t High = 0;
    std::int16_t Position = 0;

    friend bool operator==(const SpinRange&, const SpinRange&) = default;
};

}  // namespace klw
