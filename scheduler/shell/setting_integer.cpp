/*
 * Parses a setting's text in one pass over a shrinking view: leading blanks, one sign and the base
 * marker come off the front in that order, and each character left must be a digit of the chosen
 * base.
 */
#include "setting_integer.h"

namespace klw {

namespace {

std::optional<int> HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::int32_t> ParseSettingInteger(std::string_view text) {
    while (!text.empty() && text.front() == ' ') {
        text.remove_prefix(1);
    }
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    int base = 10;
    if (!text.empty() && text.front() == '$') {
        base = 16;
        text.remove_prefix(1);
    }
    if (text.empty()) {
        return std::nullopt;
    }
    constexpr std::int64_t kLimit = std::int64_t{1} << 31;  // magnitude of the lowest value
    std::int64_t magnitude = 0;
    for (const char c : text) {
        const auto digit = HexDigit(c);
        // Letters pass HexDigit in either base, so "1A" without "$" stops here: A gives 10, which
        // is not below base 10.
        if (!digit || *digit >= base) {
            return std::nullopt;
        }
        // Checking after each digit keeps the 64-bit product from overflowing, however long the
        // text.
        magnitude = magnitude * base + *digit;
        if (magnitude > kLimit) {
            return std::nullopt;
        }
    }
    if (!negative && magnitude == kLimit) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

}  // namespace klw
