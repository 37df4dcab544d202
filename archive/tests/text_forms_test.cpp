/*
 * Checks the text and time helpers that prepare names, numbers and stamps for display: code page
 * 437 capitals, padding, hex, picture strings and the packed DOS stamp. Each test passes literal
 * input and compares the exact result, so a changed pad character or rounding shows up at once.
 * Only the conversion from Unix time depends on the process environment, and it pins the time zone
 * first.
 */
#include "arc/text_forms.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "test_support.h"

namespace arc {
namespace {

TEST(UpcaseChar, MapsAsciiAndCodePage437Letters) {
    struct Case {
        unsigned char in, out;
    };
    // Accented letters with a capital in the code page map to it (0x84 to 0x8E); those without one
    // fall back to the bare letter (0x83 to 'A'). Capitals and other symbols stay as they are.
    const Case cases[] = {
        {'a', 'A'},   {'z', 'Z'},   {'A', 'A'},   {'0', '0'},   {'{', '{'},   {0x81, 0x9A},
        {0x82, 0x90}, {0x83, 'A'},  {0x84, 0x8E}, {0x85, 'A'},  {0x86, 0x8F}, {0x87, 0x80},
        {0x88, 'E'},  {0x89, 'E'},  {0x8A, 'E'},  {0x8B, 'I'},  {0x8C, 'I'},  {0x8D, 'I'},
        {0x8E, 0x8E}, {0x8F, 0x8F}, {0x90, 0x90}, {0x91, 0x92}, {0x92, 0x92}, {0x93, 'O'},
        {0x94, 0x99}, {0x95, 'O'},  {0x96, 'U'},  {0x97, 'U'},  {0x98, 'Y'},  {0x99, 0x99},
        {0x9A, 0x9A}, {0x9B, 0x9B}, {0x9F, 0x9F}, {0xA0, 'A'},  {0xA1, 'I'},  {0xA2, 'O'},
        {0xA3, 'U'},  {0xA4, 0xA5}, {0xA5, 0xA5}, {0xA6, 'A'},  {0xA7, 'O'},  {0xA8, 0xA8},
        {0xE1, 0xE1}, {0x80, 0x80}, {0xFF, 0xFF},
    };
    for (const auto& c : cases) {
        // Where char is signed, 0x9A would compare as -102 against 154, hence the cast back to
        // unsigned char.
        EXPECT_EQ(static_cast<unsigned char>(UpcaseChar(static_cast<char>(c.in))), c.out)
            << "in 0x" << std::hex << int(c.in);
    }
    EXPECT_EQ(UpcaseText("m\x84rz.txt"), "M\x8ERZ.TXT");
}

TEST(PadAndHex, KeepLongTextsAndWriteEightDigits) {
    EXPECT_EQ(PadRight("abc", 6), "abc   ");
    EXPECT_EQ(PadRight("ABCDEFGHIJKLM", 12), "ABCDEFGHIJKLM");
    EXPECT_EQ(PadRightWith("7", '0', 3), "700");
    EXPECT_EQ(HexLong(0), "00000000");
    EXPECT_EQ(HexLong(255), "000000FF");
    EXPECT_EQ(HexLong(0xFFFFFFFF), "FFFFFFFF");
    EXPECT_EQ(HexLong(0x25DD6A47), "25DD6A47");
}

TEST(UnpackStamp, SplitsTheDosLayout) {
    // 5 March 1993 13:45:58: date (13 << 9) | (3 << 5) | 5, time (13 << 11) | (45 << 5) | 29
    const UnpackedStamp s = UnpackStamp(0x1A65'6DBDu);
    // The stamp counts years from 1980 (1980 + 13) and seconds in steps of two (29 * 2 = 58).
    EXPECT_EQ(s.Year, 1993);
    EXPECT_EQ(s.Month, 3);
    EXPECT_EQ(s.Day, 5);
    EXPECT_EQ(s.Hour, 13);
    EXPECT_EQ(s.Minute, 45);
    EXPECT_EQ(s.Second, 58);
}

TEST(TimeOfDay, WrapsHoursAndTakesEightBits) {
    EXPECT_EQ(TimeOfDay(0, 0, 0), 0);
    EXPECT_EQ(TimeOfDay(23, 59, 59), 86399);
    EXPECT_EQ(TimeOfDay(25, 0, 0), 3600);
    // The cut to 8 bits comes before the wrap at 24: 257 % 24 alone would give hour 17.
    EXPECT_EQ(TimeOfDay(256 + 1, 2, 3), 3723);  // 257 taken as 8 bits is 1
}

TEST(Pictures, FillFieldsAsTheToolsUseThem) {
    struct DateCase {
        int day, month, year;
        const char* out;
    };
    const DateCase dates[] = {
        {31, 12, 1999, "31.12.99"}, {1, 1, 2000, "01.01.00"}, {5, 3, 1993, "05.03.93"},
        {5, 3, 2004, "05.03.04"},   {7, 8, 95, "07.08.95"},
    };
    for (const auto& c : dates) {
        EXPECT_EQ(DatePicture("dd.mm.yy", c.day, c.month, c.year), c.out);
    }
    // A capital picture letter pads with a space, a small one with a zero.
    EXPECT_EQ(DatePicture("DD/mm/yyyy", 5, 3, 1993), " 5/03/1993");
    EXPECT_EQ(TimePicture("hh:mm", 0), "00:00");
    EXPECT_EQ(TimePicture("hh:mm", 86399), "23:59");
    // A negative time blanks the digits but keeps the separators.
    EXPECT_EQ(TimePicture("hh:mm", -1), "  :  ");
    EXPECT_EQ(TimePicture("hh:mm:ss", 3723), "01:02:03");
    // "te" switches to the 12-hour clock, where midnight is 12 am.
    EXPECT_EQ(TimePicture("HH:mm te", 13 * 3600 + 5 * 60), " 1:05 pm");
    EXPECT_EQ(TimePicture("hh:mm te", 0), "12:00 am");
    // Digits fill from the right, so a field that is too short keeps the lowest ones.
    EXPECT_EQ(FillField("xx-y", 'x', 12345), "45-y");
    EXPECT_EQ(FillField("abc", 'z', 1), "abc");
    EXPECT_EQ(FillField("dD", 'd', 7), "07");
    EXPECT_EQ(ReplaceLetter("a/A/b", 'a', '#'), "#/#/b");
}

TEST(DosStampFromUnixTime, GivesTheLocalTime) {
    test::TimeZone zone(test::kCentralEurope);
    // 2021-06-15 10:20:30 UTC is 12:20:30 summer time
    EXPECT_EQ(DosStampFromUnixTime(0x60C87EEE), test::Stamp(2021, 6, 15, 12, 20, 30));
    // 1999-12-31 23:59:58 UTC is already 2000 in Central Europe
    EXPECT_EQ(DosStampFromUnixTime(946684798), test::Stamp(2000, 1, 1, 0, 59, 58));
    // before 1980 and past 2107: the nearest moment a DOS stamp holds
    EXPECT_EQ(DosStampFromUnixTime(0), test::Stamp(1980, 1, 1, 0, 0, 0));
    // This is 2108-01-01 00:00:00 UTC, just past the range; the result ends in 58 because seconds
    // are stored halved.
    EXPECT_EQ(DosStampFromUnixTime(4354819200LL), test::Stamp(2107, 12, 31, 23, 59, 58));
}

}  // namespace
}  // namespace arc
