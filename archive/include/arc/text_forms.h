#pragma once

// Text helpers of the DOS tools: code page 437 upper-casing, padding, hexadecimal, DOS stamps
// and date/time pictures. All texts are code page 437 bytes.

#include <cstdint>
#include <string>
#include <string_view>

#include "arc/variant.h"

ARC_BEGIN_NAMESPACE

inline constexpr int CenturyBase = 1900;
inline constexpr char DateSeparator = '/';
inline constexpr char TimeSeparator = ':';
inline constexpr bool UpperAmPm = false;
inline constexpr std::string_view AmPmLetters = "ap";

char UpcaseChar(char c);
std::string UpcaseText(std::string_view text);

// Appends `fill` up to `width`; a longer text is returned unchanged, never cut.
std::string PadRightWith(std::string_view text, char fill, std::size_t width);
std::string PadRight(std::string_view text, std::size_t width);

// Eight upper-case hexadecimal digits, most significant first.
std::string HexLong(std::uint32_t value);

// Fields of a DOS packed stamp (date in the high 16 bits, time in the low 16 bits).
struct UnpackedStamp {
    int Year = 0;
    int Month = 0;
    int Day = 0;
    int Hour = 0;
    int Minute = 0;
    int Second = 0;
};
UnpackedStamp UnpackStamp(std::uint32_t stamp);
// The DOS stamp of the local time a Unix time stands for (clamped to 1980..2107).
std::uint32_t DosStampFromUnixTime(std::int64_t unixTime);

// ((hour mod 24) * 3600 + minute * 60 + second) mod 86400, each argument taken as 8 bits.
std::int32_t TimeOfDay(int hour, int minute, int second);

// Picture primitives and the two picture forms ("dd.mm.yy", "hh:mm"); at most 20 characters.
std::string FillField(std::string_view picture, char letter, long number);
std::string ReplaceLetter(std::string_view picture, char letter, char with);
std::string DatePicture(std::string_view picture, int day, int month, int year);
std::string TimePicture(std::string_view picture, std::int32_t secondsSinceMidnight);

ARC_END_NAMESPACE
