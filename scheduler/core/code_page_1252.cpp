/*
 * Converts text between code page 1252 and UTF-8 through one table for the bytes 80..9F, read by
 * index in one direction and searched by value in the other, so both directions agree.
 */
#include "code_page_1252.h"

#include <array>
#include <cstdint>

#include "utf8.h"

namespace klw {
namespace {

// Code points of the bytes 80..9F; the rest of the page is Latin-1.
constexpr std::array<char32_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80..87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88..8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90..97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98..9F
};

char32_t CodePointOf(unsigned char byte) {
    if (byte >= 0x80 && byte < 0xA0) {
        return kHighControls[byte - 0x80];
    }
    return byte;
}

// Returns −1 for a character the page lacks. U+20AC is found at index 0 and gives 80; U+0085 gives
// −1, because that slot holds U+2026.
int ByteOf(char32_t cp) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
        return static_cast<int>(cp);
    }
    for (std::size_t i = 0; i < kHighControls.size(); ++i) {
        if (kHighControls[i] == cp) {
            return static_cast<int>(0x80 + i);
        }
    }
    return -1;
}

}  // namespace

std::string Utf8FromCp1252(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 4);
    for (const char c : bytes) {
        // The cast keeps bytes from 80 up from turning negative where char is signed, which would
        // give a wrong code point.
        utf8::Append(out, CodePointOf(static_cast<unsigned char>(c)));
    }
    return out;
}

std::string Cp1252FromUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        const auto byte = static_cast<unsigned char>(text[pos]);
        if (byte < 0x80) {
            out += static_cast<char>(byte);
            ++pos;
            continue;
        }
        char32_t cp = 0;
        const std::size_t length = utf8::Decode(text, pos, cp);
        if (length == 0) {
            // Only one byte is consumed, so decoding resumes at the very next byte and a valid
            // sequence there is still recognised.
            out += static_cast<char>(byte);
            ++pos;
            continue;
        }
        const int mapped = ByteOf(cp);
        out += mapped < 0 ? '?' : static_cast<char>(mapped);
        pos += length;
    }
    return out;
}

}  // namespace klw
