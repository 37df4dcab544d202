#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "entry_list.h"
#include "file_access.h"
#include "platform.h"

namespace klw {

// The list file: a stream of tagged objects, little-endian.
//   list:   id 1001, count, capacity, growth step (int16 each), then the entries
//   entry:  id 1000, Description[81], Command[81], 7 weekday bytes, 6 flag bytes,
//           IntervalCount, IntervalUnit (int16), FirstRun, LastRun, NextRun
//   moment: id 2000, Day, Month, Year, Hour, Minute, Second (int16 each)
// An empty list is 8 bytes; each entry adds 223.
namespace list_file {
inline constexpr std::uint16_t kNoObject = 0;
inline constexpr std::uint16_t kEntryId = 1000;
inline constexpr std::uint16_t kListId = 1001;
inline constexpr std::uint16_t kDateTimeId = 2000;
inline constexpr std::size_t kHeaderSize = 8;
inline constexpr std::size_t kEntrySize = 223;
inline constexpr std::size_t kTextField = 81;
inline constexpr std::size_t kDateTimeSize = 14;
}  // namespace list_file

std::vector<std::uint8_t> EncodeEntryList(const EntryList& list);

// Reads a list from the bytes of a list file. Whatever is not a list gives a new empty list.
// Reading stops at the first entry that cannot be read completely (cut short, an unknown or
// absent id); the entries before it are kept. `status` receives the first stream error, if any.
EntryList DecodeEntryList(const std::vector<std::uint8_t>& bytes, StreamStatus* status = nullptr);

// Loads the list file at start-up: a file that is missing or cannot be opened for reading and
// writing gives an empty list, silently. Entries without catch-up are moved past `now`.
EntryList LoadEntryList(const std::string& path, const DateTime& now);

// Writes the whole list, with the wait cursor shown meanwhile. A failure is reported in the
// retry box; Retry tries again with the list as it is by then, Cancel gives up with the old file
// still in place. Returns the status of the last attempt.
StreamStatus SaveEntryList(const EntryList& list, const std::string& path, MessageBoxService& boxes,
                           CursorService& cursors);

// The text the save box shows for a stream status.
std::string StreamErrorText(int status);

inline constexpr const char* kSaveErrorCaption = "Klockwarden - Fehler beim Speichern";

}  // namespace klw
