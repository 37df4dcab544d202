#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "utf8.h"

namespace dos {

// The tools' own texts and the member names of archives are DOS code page 437 bytes; host file
// names and command-line texts are whatever bytes the host has, normally UTF-8. These functions
// are the only crossings between the two.

// Every byte has a character: 0x80-0xFF the code page's letters and box pieces, 0x00-0x7F ASCII.
std::string Utf8FromCp437(std::string_view cp437);

// Characters without a code page 437 byte become `unmappable`. Bytes that are not well-formed
// UTF-8 are taken as code page 437 bytes themselves, so DOS text passes through unchanged.
std::string Cp437FromUtf8(std::string_view utf8, char unmappable = '?');

// The DOS form of a host name or mask, as the masks compare it. A character the code page lacks
// becomes DEL (0x7F): never a wildcard, and unequal to every letter a mask can hold.
std::string DosNameFromHost(std::string_view host);

// The Unicode code point of a code page 437 byte.
char32_t CodePointOfCp437(unsigned char byte);

// Walks a text as UTF-8: `on_character(code point, its bytes)` for each well-formed sequence,
// `on_stray(byte)` for every other byte.
template <typename OnCharacter, typename OnStray>
void ForEachUtf8(std::string_view text, OnCharacter on_character, OnStray on_stray) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        char32_t cp = 0;
        const std::size_t length = utf8::Decode(text, pos, cp);
        if (length == 0) {
            on_stray(static_cast<unsigned char>(text[pos]));
            ++pos;
        } else {
            on_character(cp, text.substr(pos, length));
            pos += length;
        }
    }
}

}  // namespace dos
