#pragma once

#include <string>
#include <string_view>

#include "date_time.h"
#include "scheduler_state.h"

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

// Creates the log with its header when it does not exist yet, logging on or off. With
// KeepRunLog it then appends the run line; a failure to open, write or close is reported in a
// box and otherwise passed over.
void WriteRunLog(SchedulerState& state, const DateTime& moment, std::string_view text,
                 bool isMessage, bool failed);
// The same with the failure reported through `boxes`.
void WriteRunLog(SchedulerState& state, const DateTime& moment, std::string_view text,
                 bool isMessage, bool failed, MessageBoxService& boxes);

}  // namespace klw
