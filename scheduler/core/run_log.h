#pragma once

#include <string>
#include <string_view>

#include "date_time.h"
#include "platform.h"

namespace klw {

// The run log KLOCKWRD.LOG: code page 1252 text with CR LF line ends, a header line and an empty
// line, then one line per run, oldest first. It is never shortened.
inline constexpr const char* kRunLogHeader = "Klockwarden Protokolldatei\r\n\r\n";
inline constexpr const char* kRunLogErrorCaption = "Klockwarden - Fehlerinformation";

// One run line with its CR LF, by character position:
//   1-2 "- " when the run failed, else two blanks; 3-4 weekday ("So" ... "Sa"); 5 blank;
//   6-15 DD.MM.YYYY; 16 blank; 17-24 HH:MM:SS; 25-27 " N " (message) or " P " (program);
//   28- the command line or message text.
std::string RunLogLine(const DateTime& moment, std::string_view text, bool isMessage, bool failed);

// The text of the box that reports a failed append.
std::string RunLogErrorText(std::string_view text, std::string_view logFilePath);

// Writes the header when the log does not exist yet or is empty, logging on or off. With
// `keepRunLog` it then appends the run line. The header and each line are written whole or not
// at all: what a full disk let through of them is cut off again. A failure to open, write or
// close is reported in a box through `boxes` and otherwise passed over.
void WriteRunLog(const std::string& logFilePath, bool keepRunLog, const DateTime& moment,
                 std::string_view text, bool isMessage, bool failed, MessageBoxService& boxes);

}  // namespace klw
