/*
 * Holds Decode, IsValid and Append to hand-written byte sequences, well-formed and broken. Decode
 * is tried from a table at position 0 and then inside a longer text, IsValid on whole texts, and
 * Append byte for byte. No test feeds one function's result to another, so a mistake shared by
 * encoder and decoder cannot cancel out.
 */
#include "utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

struct DecodeCase {
    std::string_view bytes;
    std::size_t length;  // 0: no well-formed sequence at the start
    char32_t cp;
};

TEST(Utf8, DecodesOnlyTheShortestFormOfScalarValues) {
    const DecodeCase cases[] = {
        {"A", 1, U'A'},
        {"\xC3\xA4", 2, U'ä'},
        {"\xE2\x82\xAC", 3, U'€'},
        {"\xF0\x9F\x98\x80", 4, U'\U0001F600'},
        {"\xF4\x8F\xBF\xBF", 4, U'\U0010FFFF'},
        {"\xC1\xBF", 0, 0},              // overlong DEL
        {"\xC0\x80", 0, 0},              // overlong NUL
        {"\xE0\x9F\xBF", 0, 0},          // overlong three-byte form
        {"\xF0\x8F\xBF\xBF", 0, 0},      // overlong four-byte form
        {"\xED\xA0\x80", 0, 0},          // surrogate U+D800
        {"\xED\xBF\xBF", 0, 0},          // surrogate U+DFFF
        {"\xF4\x90\x80\x80", 0, 0},      // U+110000
        {"\xF8\x88\x80\x80\x80", 0, 0},  // five-byte form
        {"\x80", 0, 0},                  // stray continuation byte
        {"\xC3", 0, 0},                  // cut off by the end
        {"\xE2\x82", 0, 0},
        {"\xC3\x41", 0, 0},  // continuation missing
    };
    for (const auto& c : cases) {
        char32_t cp = 0;
        EXPECT_EQ(utf8::Decode(c.bytes, 0, cp), c.length) << testing::PrintToString(c.bytes);
        // Decode leaves cp as it was when it returns 0, so there is nothing to compare then. C1 BF
        // gives (1 << 6) | 0x3F = 0x7F, below the two-byte minimum 0x80, hence 0.
        if (c.length != 0) {
            EXPECT_EQ(cp, c.cp) << testing::PrintToString(c.bytes);
        }
    }
}

TEST(Utf8, DecodesAtAPositionWithoutReadingPastTheText) {
    const std::string_view text = "x\xC3\xA4\xE2\x82";
    char32_t cp = 0;
    EXPECT_EQ(utf8::Decode(text, 1, cp), 2u);
    EXPECT_EQ(cp, U'ä');
    // E2 asks for three bytes but 5 - 3 = 2 are left, so the length check answers 0 before a byte
    // past the end is read.
    EXPECT_EQ(utf8::Decode(text, 3, cp), 0u);
}

TEST(Utf8, TextIsValidOnlyWhenEverySequenceIs) {
    EXPECT_TRUE(utf8::IsValid(""));
    // Split because a hex escape takes in every hex digit after it: the e would join \x9F.
    EXPECT_TRUE(
        utf8::IsValid("gr\xC3\xBC\xC3\x9F"
                      "e.txt"));
    EXPECT_FALSE(utf8::IsValid("a\xC1\xBF"));
    EXPECT_FALSE(
        utf8::IsValid("\x81"
                      "ber"));
    EXPECT_FALSE(utf8::IsValid("x\xED\xA0\x80"));
}

TEST(Utf8, AppendWritesEachLength) {
    const struct {
        char32_t cp;
        std::string_view bytes;
    } cases[] = {{U'A', "A"},
                 {U'ä', "\xC3\xA4"},
                 {U'€', "\xE2\x82\xAC"},
                 {U'\U0001F600', "\xF0\x9F\x98\x80"}};
    for (const auto& c : cases) {
        std::string out;
        utf8::Append(out, c.cp);
        EXPECT_EQ(out, c.bytes);
    }
}

}  // namespace
