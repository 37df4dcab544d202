#include "list_file_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "list_file.h"

namespace klw {
namespace {

using namespace list_file;

// A journal record: "KLWJ", the list file's device and inode (u64 each), its 8 header bytes,
// the entry's index (u16), its 223-byte record, and a check sum (u64) of all before it.
constexpr std::uint8_t kJournalMagic[4] = {'K', 'L', 'W', 'J'};
constexpr std::size_t kJournalIdentity = 4;
constexpr std::size_t kJournalHeader = kJournalIdentity + 16;
constexpr std::size_t kJournalIndex = kJournalHeader + kHeaderSize;
constexpr std::size_t kJournalRecord = kJournalIndex + 2;
constexpr std::size_t kJournalSum = kJournalRecord + kEntrySize;
constexpr std::size_t kJournalRecordSize = kJournalSum + 8;

// A journal longer than this was not written by a save (it syncs after kRecordsPerSync).
constexpr std::size_t kJournalReadLimit = 16u << 20;

void PutU64(std::uint8_t* out, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) {
        out[i] = static_cast<std::uint8_t>(v >> (8 * i));
    }
}

std::uint64_t GetU64(const std::uint8_t* in) {
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i) {
        v = (v << 8) | in[i];
    }
    return v;
}

std::size_t RecordOffset(int index) {
    return kHeaderSize + kEntrySize * static_cast<std::size_t>(index);
}

// The journal beside the list file `target` (its links followed already).
std::string JournalOf(const std::string& target) {
    return CompanionPath(target, "journal");
}

void PutJournalRecord(std::uint8_t* out, const struct stat& file, const std::uint8_t* header,
                      int index, const std::uint8_t* record) {
    std::copy_n(kJournalMagic, 4, out);
    PutU64(out + kJournalIdentity, static_cast<std::uint64_t>(file.st_dev));
    PutU64(out + kJournalIdentity + 8, static_cast<std::uint64_t>(file.st_ino));
    std::copy_n(header, kHeaderSize, out + kJournalHeader);
    out[kJournalIndex] = static_cast<std::uint8_t>(index & 0xFF);
    out[kJournalIndex + 1] = static_cast<std::uint8_t>(index >> 8);
    std::copy_n(record, kEntrySize, out + kJournalRecord);
    PutU64(out + kJournalSum, CheckSum(out, kJournalSum));
}

bool IsWholeJournalRecord(const std::uint8_t* in) {
    return std::equal(kJournalMagic, kJournalMagic + 4, in) &&
           GetU64(in + kJournalSum) == CheckSum(in, kJournalSum);
}

bool ReadAt(int fd, std::uint8_t* out, std::size_t size, std::size_t offset) {
    return ::pread(fd, out, size, static_cast<off_t>(offset)) == static_cast<ssize_t>(size);
}

bool WriteAt(int fd, const std::uint8_t* bytes, std::size_t size, std::size_t offset) {
    return ::pwrite(fd, bytes, size, static_cast<off_t>(offset)) == static_cast<ssize_t>(size);
}

// Writes a journal record into the list file when it belongs to this very file and entry: the
// same file, the same header, and the record's bytes other than its two moments the same (a run
// changes nothing else, so a record of another list or entry never matches).
void ApplyJournalRecord(int fd, const struct stat& file, const std::uint8_t* in) {
    if (GetU64(in + kJournalIdentity) != static_cast<std::uint64_t>(file.st_dev) ||
        GetU64(in + kJournalIdentity + 8) != static_cast<std::uint64_t>(file.st_ino)) {
        return;
    }
    const int index = in[kJournalIndex] | (in[kJournalIndex + 1] << 8);
    std::uint8_t header[kHeaderSize];
    std::uint8_t record[kRunFieldsOffset];
    if (!ReadAt(fd, header, kHeaderSize, 0) ||
        !std::equal(header, header + kHeaderSize, in + kJournalHeader) ||
        !ReadAt(fd, record, kRunFieldsOffset, RecordOffset(index)) ||
        !std::equal(record, record + kRunFieldsOffset, in + kJournalRecord)) {
        return;
    }
    WriteAt(fd, in + kJournalRecord + kRunFieldsOffset, kRunFieldsSize,
            RecordOffset(index) + kRunFieldsOffset);
}

// The records a save looks at: those of entries handed out for change since the list was last
// saved (every record when the list was reshaped), and the extra one.
std::vector<int> RecordsToLookAt(const EntryList& list, bool extra) {
    std::vector<int> indices;
    for (int i = 0; i < list.Count(); ++i) {
        if (list.TouchedSinceSave(i)) {
            indices.push_back(i);
        }
    }
    if (extra) {
        indices.push_back(list.Count());
    }
    return indices;
}

}  // namespace

std::string ListJournalPath(const std::string& path) {
    return JournalOf(FollowLink(path));
}

StreamStatus ListFileWriter::Write(const std::string& path, const EntryList& list,
                                   const ScheduleEntry* extra) {
    const std::string target = FollowLink(path);
    const int count = list.Count() + (extra != nullptr ? 1 : 0);
    std::uint8_t header[kHeaderSize];
    EncodeListHeader(count, extra != nullptr ? list.CapacityAfterAppend() : list.Capacity(),
                     list.GrowthStep(), header);
    if (target != target_ || image_.size() != RecordOffset(count) ||
        !std::equal(header, header + kHeaderSize, image_.begin()) || !StillOurs(target)) {
        return Replace(target, EncodeEntryList(list, extra));
    }
    const std::vector<int> indices = RecordsToLookAt(list, extra != nullptr);
    std::vector<std::uint8_t> records(kEntrySize * indices.size());
    std::vector<ChangedRecord> changed;
    for (std::size_t n = 0; n < indices.size(); ++n) {
        const int i = indices[n];
        std::uint8_t* now = records.data() + kEntrySize * n;
        EncodeEntryRecord(i < list.Count() ? list.At(i) : *extra, now);
        const std::uint8_t* before = image_.data() + RecordOffset(i);
        if (std::equal(now, now + kEntrySize, before)) {
            continue;
        }
        if (!std::equal(now, now + kRunFieldsOffset, before)) {
            return Replace(target, EncodeEntryList(list, extra));  // more than a run changed
        }
        changed.push_back({i, now});
    }
    if (changed.empty()) {
        return kStreamOk;
    }
    if (const auto status = WriteInPlace(target, changed)) {
        return *status;
    }
    return Replace(target, EncodeEntryList(list, extra));
}

ListFileWriter::Identity ListFileWriter::IdentityOf(const struct stat& st) {
    const auto nanoseconds = [](const timespec& t) { return t.tv_sec * 1000000000LL + t.tv_nsec; };
    return {st.st_dev, st.st_ino, st.st_size, nanoseconds(st.st_mtim), nanoseconds(st.st_ctim)};
}

bool ListFileWriter::StillOurs(const std::string& target) const {
    struct stat st {};
    // A second name (the kept copy of a damaged file) would see the change too.
    return ::stat(target.c_str(), &st) == 0 && st.st_nlink == 1 && IdentityOf(st) == identity_;
}

StreamStatus ListFileWriter::Replace(const std::string& target, std::vector<std::uint8_t> bytes) {
    // What was written in place reaches the disk before the file is replaced: should the new
    // name not survive a crash, the old file holds every saved run, as the journal is emptied.
    if (target != target_) {
        Finish();
    } else {
        Sync();
    }
    const StreamStatus status = ReplaceFile(
        target, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    if (status != kStreamOk) {
        return status;  // the old file is whole, and the image still says what it holds
    }
    struct stat st {};
    if (::stat(target.c_str(), &st) != 0) {
        target_.clear();
        return status;
    }
    target_ = target;
    image_ = std::move(bytes);
    identity_ = IdentityOf(st);
    // The journal's records name the replaced file, which is gone: they would never apply.
    EmptyJournal();
    journaled_ = 0;
    return status;
}

std::optional<StreamStatus> ListFileWriter::WriteInPlace(
    const std::string& target, const std::vector<ChangedRecord>& changed) {
    FileDescriptor list(::open(target.c_str(), O_WRONLY | O_CLOEXEC));
    struct stat st {};
    if (list.get() < 0 || ::fstat(list.get(), &st) != 0 || st.st_ino != identity_.inode ||
        st.st_dev != identity_.device) {
        return std::nullopt;  // not the file written last
    }
    std::vector<std::uint8_t> records(kJournalRecordSize * changed.size());
    for (std::size_t i = 0; i < changed.size(); ++i) {
        PutJournalRecord(records.data() + kJournalRecordSize * i, st, image_.data(),
                         changed[i].index, changed[i].bytes);
    }
    ReportFileSizeLimitAsFullDisk();
    FileDescriptor journal(
        ::open(JournalOf(target).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600));
    struct stat journalStat {};
    if (journal.get() < 0 || ::fstat(journal.get(), &journalStat) != 0) {
        return kStreamInitError;
    }
    StreamStatus status = WriteAllBytes(
        journal.get(),
        std::string_view(reinterpret_cast<const char*>(records.data()), records.size()));
    if (status == kStreamOk && ::fdatasync(journal.get()) != 0) {
        status = StatusOfWriteError(errno);
    }
    if (status != kStreamOk) {
        // A record written in part would end the journal for the records after it.
        CutBackTo(journal.get(), static_cast<std::uint64_t>(journalStat.st_size));
        return status;
    }
    journal.Close();
    // From here the save is done: should the writes below not reach the disk, the start after
    // a crash makes them from the journal.
    for (const ChangedRecord& record : changed) {
        const std::size_t offset = RecordOffset(record.index) + kRunFieldsOffset;
        if (!WriteAt(list.get(), record.bytes + kRunFieldsOffset, kRunFieldsSize, offset)) {
            return StatusOfWriteError(errno);
        }
        std::copy_n(record.bytes + kRunFieldsOffset, kRunFieldsSize, image_.data() + offset);
    }
    if (::fstat(list.get(), &st) == 0) {
        identity_ = IdentityOf(st);
    }
    journaled_ += static_cast<int>(changed.size());
    if (journaled_ >= kRecordsPerSync) {
        Sync();
    }
    return kStreamOk;
}

void ListFileWriter::Sync() {
    if (journaled_ == 0 || target_.empty()) {
        return;
    }
    FileDescriptor list(::open(target_.c_str(), O_WRONLY | O_CLOEXEC));
    if (list.get() < 0 || ::fdatasync(list.get()) != 0) {
        return;  // the journal stays, for the next start
    }
    EmptyJournal();
    journaled_ = 0;
}

void ListFileWriter::Finish() {
    Sync();
    if (journaled_ == 0 && !target_.empty()) {
        ::unlink(JournalOf(target_).c_str());
    }
}

void ListFileWriter::EmptyJournal() {
    FileDescriptor journal(::open(JournalOf(target_).c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW));
    if (journal.get() >= 0 && CutBackTo(journal.get(), 0)) {
        ::fdatasync(journal.get());
    }
}

void RecoverListFile(const std::string& path) {
    const std::string target = FollowLink(path);
    const std::string journalPath = JournalOf(target);
    const auto journal = ReadBoundedFileBytes(journalPath, /*forWriting=*/false, kJournalReadLimit);
    if (!journal) {
        return;
    }
    if (!journal->empty()) {
        if (IsWriteProtected(target)) {
            return;
        }
        FileDescriptor list(::open(target.c_str(), O_RDWR | O_CLOEXEC));
        struct stat st {};
        if (list.get() < 0 || ::fstat(list.get(), &st) != 0) {
            return;
        }
        // In the order written, up to the first record a crash left unfinished.
        for (std::size_t at = 0; at + kJournalRecordSize <= journal->size() &&
                                 IsWholeJournalRecord(journal->data() + at);
             at += kJournalRecordSize) {
            ApplyJournalRecord(list.get(), st, journal->data() + at);
        }
        if (::fdatasync(list.get()) != 0) {
            return;
        }
    }
    ::unlink(journalPath.c_str());
}

}  // namespace klw
