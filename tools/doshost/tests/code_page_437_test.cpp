#include "code_page_437.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace dos {
namespace {

struct Pair {
    std::string cp437;
    std::string utf8;
};

// Letters and box pieces the tools print, and the edges of the table.
const Pair kPairs[] = {
    {"abc XYZ 09", "abc XYZ 09"}, {"\x84\x94\x81\x8E\x99\x9A\xE1", "äöüÄÖÜß"},
    {"\xCD\xCD", "══"},           {"\x80\x9E\xFF", "Ç₧\u00A0"},
    {"\xB0\xDB\xFE", "░█■"},      {"f\x81r", "für"},
};

TEST(CodePage437, ConvertsBothWays) {
    for (const Pair& p : kPairs) {
        EXPECT_EQ(Utf8FromCp437(p.cp437), p.utf8) << p.utf8;
        EXPECT_EQ(Cp437FromUtf8(p.utf8), p.cp437) << p.utf8;
    }
}

TEST(CodePage437, KeepsMalformedUtf8AndMarksMissingCharacters) {
    EXPECT_EQ(Cp437FromUtf8("\xFC"
                            "ber"),
              "\xFC"
              "ber");                                   // a stray byte stays
    EXPECT_EQ(Cp437FromUtf8("\xC3"), "\xC3");           // cut-off sequence
    EXPECT_EQ(Cp437FromUtf8("\xE2\x82\xAC 5"), "? 5");  // euro sign
    EXPECT_EQ(Cp437FromUtf8("\xC0\xAF"), "\xC0\xAF");   // overlong form of "/"
}

TEST(CodePage437, DosNameOfHostName) {
    EXPECT_EQ(DosNameFromHost("release-1.2.3.zip"), "release-1.2.3.zip");
    EXPECT_EQ(DosNameFromHost("M\xC3\xBCll.zip"), "M\x81ll.zip");
    EXPECT_EQ(DosNameFromHost("\xE2\x82\xAC.txt"), "\x7F.txt");
}

}  // namespace
}  // namespace dos
