/*
 * Checks the conversions between UTF-8 and code page 1252 against known German texts, over the
 * whole byte range, and on input that has no counterpart or is not well-formed UTF-8.
 */
#include "code_page_1252.h"

#include <gtest/gtest.h>

namespace klw {
namespace {

TEST(CodePage1252, ConvertsGermanLettersBothWays) {
    struct {
        const char* utf8;
        const char* cp1252;
    } const cases[] = {
        {"Gr\u00fcn",
         "Gr\xFC"
         "n"},
        {"St\u00e4rke", "St\xE4rke"},
        {"\u00c4\u00d6\u00dc\u00df", "\xC4\xD6\xDC\xDF"},
        {"\u20ac \u201e\u201c", "\x80 \x84\x93"},
        {"plain", "plain"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Cp1252FromUtf8(c.utf8), c.cp1252);
        EXPECT_EQ(Utf8FromCp1252(c.cp1252), c.utf8);
    }
}

TEST(CodePage1252, EveryByteSurvivesARoundTrip) {
    std::string all;
    for (int b = 0; b < 256; ++b) {
        all += static_cast<char>(b);
    }
    // Starting from the bytes also covers the few values to which code page 1252 assigns no
    // character.
    EXPECT_EQ(Cp1252FromUtf8(Utf8FromCp1252(all)), all);
}

TEST(CodePage1252, UnmappableAndMalformedInput) {
    EXPECT_EQ(Cp1252FromUtf8("\u4e2d"), "?");
    // The literal is split because b and e would otherwise be read as further hex digits of the
    // escape.
    EXPECT_EQ(Cp1252FromUtf8("\xFC"
                             "ber"),
              "\xFC"
              "ber");                                   // already code page 1252
    EXPECT_EQ(Cp1252FromUtf8("\xE2\x82"), "\xE2\x82");  // cut-off sequence
}

}  // namespace
}  // namespace klw
