#pragma once

#include <string>
#include <string_view>

namespace klw {

// The scheduler's files and texts are Windows ANSI (code page 1252) bytes. These two functions
// are the only crossing between those bytes and UTF-8 (which Qt and the sources use).

// Every byte has a code point: the five bytes code page 1252 leaves undefined (81, 8D, 8F, 90, 9D)
// map to the C1 control of the same value, so any byte string survives a round trip.
std::string Utf8FromCp1252(std::string_view bytes);

// Characters without a code page 1252 byte become '?'. Malformed UTF-8 bytes are taken as
// code page 1252 bytes themselves, so text that was never UTF-8 passes through unchanged.
std::string Cp1252FromUtf8(std::string_view utf8);

}  // namespace klw
