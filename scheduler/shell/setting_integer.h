#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace klw {

// The integer form of the settings file and of the WIN.INI colour: leading blanks, an optional
// sign, then decimal digits or "$" and hexadecimal digits, and nothing after them; the value must
// fit in 32 signed bits.
std::optional<std::int32_t> ParseSettingInteger(std::string_view text);

// The low 8 bits, as colour components are taken from such integers.
inline std::uint8_t LowByte(std::int32_t value) {
    return static_cast<std::uint8_t>(value & 0xFF);
}

}  // namespace klw
