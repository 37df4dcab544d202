#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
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
// Where in an entry's record its LastRun and NextRun lie: the only bytes a run changes.
inline constexpr std::size_t kRunFieldsOffset = 195;
inline constexpr std::size_t kRunFieldsSize = 2 * kDateTimeSize;
}  // namespace list_file

// The bytes of the list file for the list, with `extra` (when given) appended as Append would.
std::vector<std::uint8_t> EncodeEntryList(const EntryList& list,
                                          const ScheduleEntry* extra = nullptr);

// The list's 8 header bytes for that count, capacity and growth step, into `out`.
void EncodeListHeader(int count, int capacity, int growthStep, std::uint8_t* out);

// An entry's 223-byte record, into `out`.
void EncodeEntryRecord(const ScheduleEntry& entry, std::uint8_t* out);

// A record of the list file that could not be used.
struct UnreadRecord {
    int number = 0;           // its place in the file, from 1
    std::string description;  // its Description as far as the field is whole, "?" for non-text
    friend bool operator==(const UnreadRecord&, const UnreadRecord&) = default;
};

// What reading found wrong with a list file; nothing for a sound file, a missing or empty one.
struct ListFileDamage {
    bool unreadable = false;            // not a list at all (header cut, not a list, count < 0)
    std::vector<UnreadRecord> records;  // damaged records, and those beyond the list's maximum
    int missing = 0;                    // records the count promises after the end of the file
    std::size_t trailingBytes = 0;      // bytes after the last record the count names
    bool Any() const { return unreadable || !records.empty() || missing > 0 || trailingBytes > 0; }
};

// Reads a list from the bytes of a list file. Whatever is not a list gives a new empty list.
// Entries are records of a fixed size: one that cannot be read completely (an unknown or absent
// id) is passed over and the records after it are read; a file cut short keeps the entries that
// are complete. `status` receives the first stream error, if any; `damage` what could not be read.
EntryList DecodeEntryList(const std::vector<std::uint8_t>& bytes, StreamStatus* status = nullptr,
                          ListFileDamage* damage = nullptr);

// The largest list file the format can describe: the header and as many entries as its 16-bit
// count can name (more than a list holds; those beyond the maximum are reported, not lost).
inline constexpr std::size_t kMaxListFileSize =
    list_file::kHeaderSize + list_file::kEntrySize * 32767;

// Loads the list file at start-up: a file that is missing or cannot be opened for reading and
// writing gives an empty list, silently. No more than the largest list is read; what lies beyond
// counts as damage. Entries without catch-up are moved past `now`.
EntryList LoadEntryList(const std::string& path, const DateTime& now,
                        ListFileDamage* damage = nullptr);

// Keeps the list file as it is now beside it, as KLOCKWRD.DAT.defekt, or .defekt.2, .defekt.3 ...
// when that name is taken: an earlier copy is never replaced. A copy that already is this very
// file counts as kept. Saves replace the list file by renaming, so the copy keeps the old bytes.
// Returns the name it is kept under, or nothing when no copy could be made.
std::optional<std::string> KeepDamagedListFile(const std::string& path);

// The notice about a damaged list file: what could not be read and where the file is kept.
std::string ListFileDamageText(const ListFileDamage& damage, std::string_view path,
                               const std::optional<std::string>& keptAs);

// At the start of the first instance, before anything is saved: a damaged list file is kept
// (KeepDamagedListFile) and the user told in one box what could not be read.
void ReportListFileDamage(const ListFileDamage& damage, const std::string& path,
                          MessageBoxService& boxes);

inline constexpr const char* kDamageCaption = "Klockwarden - Fehlerinformation";

// The retry loop of a save: `attempt` writes the list as it is at that moment, with the wait
// cursor shown meanwhile. A failure is reported in the retry box; Retry tries again (while the
// box was open its ticks may have run entries), Cancel gives up with the old file still in place.
// Returns the status of the last attempt. A write-protected list file is refused, as the
// platform refused to create it anew.
StreamStatus SaveWithRetry(const std::string& path, const std::function<StreamStatus()>& attempt,
                           MessageBoxService& boxes, CursorService& cursors);

// Writes the whole list into a new file put in the place of the old one, in the retry loop.
StreamStatus SaveEntryList(const EntryList& list, const std::string& path, MessageBoxService& boxes,
                           CursorService& cursors);

// The text the save box shows for a stream status.
std::string StreamErrorText(int status);

inline constexpr const char* kSaveErrorCaption = "Klockwarden - Fehler beim Speichern";

}  // namespace klw
