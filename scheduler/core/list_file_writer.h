#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "entry_list.h"
#include "file_access.h"

namespace klw {

// Saves the list file and keeps what it holds, so that a save writes only what changed. A run
// changes two moments of its entry, 28 bytes of its record: those are written in place, behind
// a journal that makes the change whole or nothing. Everything else (an entry added, changed or
// deleted, a file this writer did not write or that changed under it) replaces the whole file,
// as ReplaceFile does. The file's layout is the same either way.
//
// The journal, ".KLOCKWRD.DAT.journal" beside the list file, holds the records changed in place
// since the list file was last synced, each with the identity of the file it belongs to and a
// check sum. A save counts as done once its records are synced to the journal; the list file is
// synced every kRecordsPerSync records, before it is replaced, and at the end. After a crash,
// RecoverListFile writes what the journal holds into the list file before it is read, so no run
// whose save was done is run again, and a record written in part is made whole.
class ListFileWriter {
  public:
    static constexpr int kRecordsPerSync = 64;

    ListFileWriter() = default;
    ListFileWriter(const ListFileWriter&) = delete;
    ListFileWriter& operator=(const ListFileWriter&) = delete;
    ListFileWriter(ListFileWriter&&) = default;
    ListFileWriter& operator=(ListFileWriter&&) = default;

    // Writes the list to `path`, with `extra` (when given) as one more entry at its end. Of a
    // list that was saved before, only the records of entries handed out for change since then
    // are looked at (EntryList::TouchedSinceSave); the caller calls SavedNow after a success.
    StreamStatus Write(const std::string& path, const EntryList& list,
                       const ScheduleEntry* extra = nullptr);

    // Syncs the list file and empties the journal; at the end removes it too. Nothing happens
    // when nothing was written in place.
    void Sync();
    void Finish();

  private:
    struct Identity {
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        std::int64_t modifiedNs = 0;
        std::int64_t changedNs = 0;
        bool operator==(const Identity&) const = default;
    };
    struct ChangedRecord {
        int index = 0;
        const std::uint8_t* bytes = nullptr;  // the new record
    };

    static Identity IdentityOf(const struct stat& st);
    bool StillOurs(const std::string& target) const;
    StreamStatus Replace(const std::string& target, std::vector<std::uint8_t> bytes);
    // Nothing when the file is no longer the one written last.
    std::optional<StreamStatus> WriteInPlace(const std::string& target,
                                             const std::vector<ChangedRecord>& changed);
    void EmptyJournal();

    std::string target_;               // the file the image belongs to; empty: none known
    std::vector<std::uint8_t> image_;  // the bytes the file holds, as this writer wrote them
    Identity identity_;
    int journaled_ = 0;  // records in the journal since the list file was last synced
};

// Writes into the list file what its journal holds from saves that a crash kept from reaching
// it, then removes the journal. Called at the start of the first instance, before the list file
// is read. Records of another file (the list replaced since) are left alone.
void RecoverListFile(const std::string& path);

// The journal's name for a list file.
std::string ListJournalPath(const std::string& path);

}  // namespace klw
