/*
 * Converts text, numbers and times into the forms that DOS programs show and store: code page 437
 * capitals, padded columns, hex numbers, packed stamps, and dates and times laid out by a picture.
 * The picture functions work on a copy cut to kPictureCapacity, in which runs of a letter are
 * overwritten with digits and separators are put in last. DatePicture and TimePicture also read
 * shared settings, such as CenturyBase and TimeSeparator, at each call, so a changed setting
 * affects the next result.
 */
#include "arc/text_forms.h"

#include <array>
#include <ctime>

ARC_BEGIN_NAMESPACE

namespace {

constexpr std::size_t kPictureCapacity = 20;

// Capitals of the code page 437 letters 0x81..0xA7; 0 leaves the character unchanged.
constexpr std::array<std::uint8_t, 0xA7 - 0x81 + 1> kUpperFrom81 = {
    0x9A, 0x90, 'A',  0x8E, 'A',  0x8F, 0x80, 'E', 'E', 'E', 'I',  'I',  'I', 0x8E,  // 81-8E
    0x8F, 0x90, 0x92, 0x92, 'O',  0x99, 'O',  'U', 'U', 'Y', 0x99, 0x9A,             // 8F-9A
    0,    0,    0,    0,    0,                                                       // 9B-9F
    'A',  'I',  'O',  'U',  0xA5, 0xA5, 'A',  'O',                                   // A0-A7
};

char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
char Upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}
// Ignores ASCII case, so one field may mix both. Signs such as '/' and ':' equal just themselves.
bool SameLetter(char a, char b) {
    return Lower(a) == Lower(b);
}

std::string Capped(std::string_view picture) {
    return std::string(picture.substr(0, kPictureCapacity));
}

// Fills one run of the letter from the right, and a lower-case run is preferred to a capital one.
// Digits that do not fit are lost at the left: 1995 in "yy" gives "95". A picture without the
// letter stays unchanged.
void FillFieldInPlace(std::string& pic, char letter, long number) {
    auto start = pic.find(Lower(letter));
    if (start == std::string::npos) {
        start = pic.find(Upper(letter));
    }
    if (start == std::string::npos) {
        return;
    }
    auto end = start;
    while (end < pic.size() && SameLetter(pic[end], letter)) {
        ++end;
    }
    std::string digits = std::to_string(number);
    auto d = digits.size();
    for (auto i = end; i > start; --i) {
        char& slot = pic[i - 1];
        if (d > 0) {
            slot = digits[--d];
        } else {
            // The letter's case picks the padding: 7 gives "07" in "mm" and " 7" in "MM". The slot
            // must be tested before it is overwritten.
            slot = (slot == Lower(letter) && Lower(letter) != Upper(letter)) ? '0' : ' ';
        }
    }
}

void ReplaceLetterInPlace(std::string& pic, char letter, char with) {
    for (char& c : pic) {
        if (SameLetter(c, letter)) {
            c = with;
        }
    }
}

}  // namespace

char UpcaseChar(char c) {
    // Where char is signed, bytes from 0x80 up are negative and would miss the range test below.
    auto u = static_cast<unsigned char>(c);
    if (u >= 'a' && u <= 'z') {
        return static_cast<char>(u - 'a' + 'A');
    }
    if (u >= 0x81 && u <= 0xA7 && kUpperFrom81[u - 0x81] != 0) {
        return static_cast<char>(kUpperFrom81[u - 0x81]);
    }
    return c;
}

// Works byte for byte and keeps the length, so offsets in the result also hold in the original
// text.
std::string UpcaseText(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        c = UpcaseChar(c);
    }
    return out;
}

// Text already at or over the width is returned whole, not cut.
std::string PadRightWith(std::string_view text, char fill, std::size_t width) {
    std::string out(text);
    if (out.size() < width) {
        out.append(width - out.size(), fill);
    }
    return out;
}

std::string PadRight(std::string_view text, std::size_t width) {
    return PadRightWith(text, ' ', width);
}

std::string HexLong(std::uint32_t value) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out(8, '0');
    // Takes the lowest four bits first and writes from the right, so 0x1A2B gives "00001A2B".
    for (int i = 7; i >= 0; --i) {
        out[static_cast<std::size_t>(i)] = kDigits[value & 0xF];
        value >>= 4;
    }
    return out;
}

// Splits the bits without checking them, so a month of 0 or 15 can come out. The stamp 0x1E8F6DAF
// gives 1995-04-15 13:45:30, with the seconds stored halved as 15.
UnpackedStamp UnpackStamp(std::uint32_t stamp) {
    std::uint32_t date = stamp >> 16;
    std::uint32_t time = stamp & 0xFFFF;
    UnpackedStamp u;
    u.Year = static_cast<int>((date >> 9) & 0x7F) + 1980;
    u.Month = static_cast<int>((date >> 5) & 0x0F);
    u.Day = static_cast<int>(date & 0x1F);
    u.Hour = static_cast<int>((time >> 11) & 0x1F);
    u.Minute = static_cast<int>((time >> 5) & 0x3F);
    u.Second = static_cast<int>(time & 0x1F) * 2;
    return u;
}

// The stamp holds local time, so the same input gives different stamps in different time zones.
std::uint32_t DosStampFromUnixTime(std::int64_t unixTime) {
    std::tm tm{};
    auto t = static_cast<std::time_t>(unixTime);
    // The first test catches a time_t too narrow for the value, the second a time that localtime_r
    // cannot express. The dates set below lie at the two ends of the DOS range and so pass the
    // year tests.
    if (static_cast<std::int64_t>(t) != unixTime || ::localtime_r(&t, &tm) == nullptr) {
        tm = std::tm{};
        tm.tm_year = unixTime < 0 ? 80 : 207;
        tm.tm_mon = unixTime < 0 ? 0 : 11;
        tm.tm_mday = unixTime < 0 ? 1 : 31;
    }
    int year = tm.tm_year + 1900;
    if (year < 1980) {  // a DOS stamp cannot hold it: the first moment it can
        return (0u << 25) | (1u << 21) | (1u << 16);
    }
    if (year > 2107) {  // the last moment it can
        return (127u << 25) | (12u << 21) | (31u << 16) | (23u << 11) | (59u << 5) | 29u;
    }
    auto date =
        static_cast<std::uint32_t>(((year - 1980) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
    // Without the cap, second 60 would be stored as 30 and unpack to 60 again.
    int second = tm.tm_sec > 59 ? 59 : tm.tm_sec;  // a leap second
    auto time = static_cast<std::uint32_t>((tm.tm_hour << 11) | (tm.tm_min << 5) | (second / 2));
    return (date << 16) | time;
}

// The arguments are first cut to a byte. Minutes past 59 carry over and the sum wraps at midnight:
// 23 hours and 90 minutes give 88200 - 86400 = 1800.
std::int32_t TimeOfDay(int hour, int minute, int second) {
    auto h = static_cast<std::uint8_t>(hour);
    auto m = static_cast<std::uint8_t>(minute);
    auto s = static_cast<std::uint8_t>(second);
    return ((h % 24) * 3600 + m * 60 + s) % 86400;
}

std::string FillField(std::string_view picture, char letter, long number) {
    std::string pic = Capped(picture);
    FillFieldInPlace(pic, letter, number);
    return pic;
}

std::string ReplaceLetter(std::string_view picture, char letter, char with) {
    std::string pic = Capped(picture);
    ReplaceLetterInPlace(pic, letter, with);
    return pic;
}

std::string DatePicture(std::string_view picture, int day, int month, int year) {
    // A two-digit year is moved into the hundred years from CenturyBase: with a base of 1980, 95
    // becomes 1995, but 12 becomes 1912 and then 2012.
    if (year < 100) {
        year += 1900;
        if (year < CenturyBase) {
            year += 100;
        }
    }
    std::string pic = Capped(picture);
    FillFieldInPlace(pic, 'm', month);
    FillFieldInPlace(pic, 'd', day);
    FillFieldInPlace(pic, 'y', year);
    // Comes after the fields, so that a separator that is a letter is not taken for one of them.
    ReplaceLetterInPlace(pic, '/', DateSeparator);
    return pic;
}

// The value -1 means no time: the hour, minute and second places turn blank and the separators
// stay.
std::string TimePicture(std::string_view picture, std::int32_t secondsSinceMidnight) {
    bool noTime = secondsSinceMidnight == -1;
    std::int32_t secs = noTime ? 0 : secondsSinceMidnight;
    int hour = secs / 3600;
    int minute = secs % 3600 / 60;
    int second = secs % 60;
    std::string pic = Capped(picture);

    auto ePos = std::string::npos;
    // A 't' in the picture switches to the 12-hour clock. The half of the day is taken from the
    // hour before it is converted: 0 becomes 12, 13 becomes 1, and 12 stays.
    if (auto t = pic.find('t'); t != std::string::npos) {
        char ampm = AmPmLetters[hour < 12 ? 0 : 1];
        pic[t] = UpperAmPm ? Upper(ampm) : ampm;
        ePos = pic.find('e');
        if (hour == 0) {
            hour = 12;
        } else if (hour > 12) {
            hour -= 12;
        }
    }
    if (noTime) {
        for (char& c : pic) {
            if (SameLetter(c, 'h') || SameLetter(c, 'm') || SameLetter(c, 's')) {
                c = ' ';
            }
        }
    } else {
        FillFieldInPlace(pic, 'h', hour);
        FillFieldInPlace(pic, 'm', minute);
        FillFieldInPlace(pic, 's', second);
    }
    ReplaceLetterInPlace(pic, ':', TimeSeparator);
    // The 'm' waits until now because an earlier one could be filled as the minute field, as in
    // "te hh:mm", or be blanked when there is no time.
    if (ePos != std::string::npos) {
        pic[ePos] = UpperAmPm ? 'M' : 'm';
    }
    return pic;
}

ARC_END_NAMESPACE
