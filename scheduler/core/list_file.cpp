/*
 * Turns the entry list into the bytes of the list file and back, and deals with failures in both
 * directions. Records have a fixed size, so decoding finds each one by its index and a damaged
 * record costs only itself. Loading gathers what could not be read in a ListFileDamage and then
 * runs the start catch-up; ReportListFileDamage keeps the old file under another name before it
 * tells the user. Saving encodes the current list at each attempt and hands it to ReplaceFile,
 * asking after a failure whether to retry. The Put and Get functions must go through the fields in
 * the same order.
 */
#include "list_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace klw {
namespace {

using namespace list_file;

// Writes little-endian fields into a buffer of the right size: a full list is 3.6 MB, built
// whenever a save replaces the whole file.
class ByteWriter {
  public:
    // `zeroed`: the buffer holds zeros already, as a new one does, so text fields need no NULs.
    ByteWriter(std::uint8_t* out, bool zeroed) : out_(out), zeroed_(zeroed) {}
    // Low byte first: 0x1234 is stored as 34 12. Nothing checks the room left, so the buffer must
    // hold all that is written.
    void U16(std::uint16_t v) {
        out_[pos_++] = static_cast<std::uint8_t>(v & 0xFF);
        out_[pos_++] = static_cast<std::uint8_t>(v >> 8);
    }
    // Negative values keep their two's complement bits: -1 becomes FF FF and I16 of the reader
    // gives -1 again.
    void I16(std::int16_t v) { U16(static_cast<std::uint16_t>(v)); }
    void Flag(bool v) { out_[pos_++] = v ? 1 : 0; }
    // The text, cut to the field's capacity, then NUL bytes to the field's end.
    void Text(const std::string& text) {
        // One byte less than the field, so at least one NUL ends even the longest text.
        const std::size_t length = std::min(text.size(), kTextField - 1);
        std::copy_n(text.begin(), length, out_ + pos_);
        if (!zeroed_) {
            std::fill(out_ + pos_ + length, out_ + pos_ + kTextField, std::uint8_t{0});
        }
        // Moves on by the whole field however short the text is, which keeps later fields at fixed
        // positions.
        pos_ += kTextField;
    }

  private:
    // Not owned; the caller's buffer must outlive the writer.
    std::uint8_t* out_;
    bool zeroed_;
    std::size_t pos_ = 0;
};

// Reads little-endian fields; after the first short read every further read delivers zeros
// and the status keeps that first failure.
class ByteReader {
  public:
    ByteReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    bool Failed() const { return status_ != kStreamOk; }
    StreamStatus Status() const { return status_; }
    void Fail(StreamStatus status) {
        // Later failures usually follow from the first one, so only the first is kept as the
        // cause.
        if (status_ == kStreamOk) {
            status_ = status;
        }
    }

    std::uint16_t U16() {
        if (!Have(2)) {
            return 0;
        }
        const std::uint16_t v = static_cast<std::uint16_t>(data_[pos_] | (data_[pos_ + 1] << 8));
        pos_ += 2;
        return v;
    }
    std::int16_t I16() { return static_cast<std::int16_t>(U16()); }
    bool Flag() {
        if (!Have(1)) {
            return false;
        }
        // Any byte other than 0 counts as set, and is written back as 1.
        return data_[pos_++] != 0;
    }
    std::string Text() {
        // A field that is cut off gives an empty text, not the part that is there.
        if (!Have(kTextField)) {
            return {};
        }
        const auto* field = data_ + pos_;
        // Without a NUL in the field the text is cut to its capacity.
        const std::size_t length =
            std::find(field, field + kTextField - 1, std::uint8_t{0}) - field;
        pos_ += kTextField;
        return std::string(reinterpret_cast<const char*>(field), length);
    }

  private:
    bool Have(std::size_t n) {
        // pos_ never passes size_, so the subtraction cannot wrap around.
        if (Failed() || size_ - pos_ < n) {
            Fail(kStreamReadError);
            pos_ = size_;
            return false;
        }
        return true;
    }

    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
    StreamStatus status_ = kStreamOk;
};

void PutDateTime(ByteWriter& w, const DateTime& t) {
    // The id and six fields of two bytes make 14 bytes, so the three times of an entry take 42.
    w.U16(kDateTimeId);
    for (std::int16_t field : {t.Day, t.Month, t.Year, t.Hour, t.Minute, t.Second}) {
        w.I16(field);
    }
}

// The bytes written must add up to kEntrySize: EncodeEntryList steps by it, and DecodeEntryList
// computes offsets from it.
void PutEntry(ByteWriter& w, const ScheduleEntry& e) {
    w.U16(kEntryId);
    w.Text(e.Description);
    w.Text(e.Command);
    for (bool day : e.Weekdays) {
        w.Flag(day);
    }
    // The order is part of the format; GetEntry reads the six flags one by one in the same
    // sequence.
    for (bool flag :
         {e.CatchUpAll, e.CatchUpLast, e.CatchUpNone, e.IsMessage, e.IsProgram, e.AsIcon}) {
        w.Flag(flag);
    }
    w.I16(e.IntervalCount);
    w.I16(e.IntervalUnit);
    PutDateTime(w, e.FirstRun);
    PutDateTime(w, e.LastRun);
    PutDateTime(w, e.NextRun);
}

// Expects an object of the given id: an absent object (id 0) or another id is damage.
bool ExpectId(ByteReader& r, std::uint16_t id) {
    const std::uint16_t got = r.U16();
    if (r.Failed()) {
        return false;
    }
    if (got != id) {
        // A record of zeros thus reports a read past the end, and a foreign id an unknown type.
        r.Fail(got == kNoObject ? kStreamReadError : kStreamGetError);
        return false;
    }
    return true;
}

bool GetDateTime(ByteReader& r, DateTime& t) {
    if (!ExpectId(r, kDateTimeId)) {
        return false;
    }
    t.Day = r.I16();
    t.Month = r.I16();
    t.Year = r.I16();
    t.Hour = r.I16();
    t.Minute = r.I16();
    t.Second = r.I16();
    // One check at the end is enough, since a failed reader stays failed and delivers zeros.
    return !r.Failed();
}

// On failure the entry may be filled in part, so the caller must discard it.
bool GetEntry(ByteReader& r, ScheduleEntry& e) {
    if (!ExpectId(r, kEntryId)) {
        return false;
    }
    e.Description = r.Text();
    e.Command = r.Text();
    for (bool& day : e.Weekdays) {
        day = r.Flag();
    }
    e.CatchUpAll = r.Flag();
    e.CatchUpLast = r.Flag();
    e.CatchUpNone = r.Flag();
    e.IsMessage = r.Flag();
    e.IsProgram = r.Flag();
    e.AsIcon = r.Flag();
    e.IntervalCount = r.I16();
    e.IntervalUnit = r.I16();
    // Stops at the first time that cannot be read, so the reader keeps that failure's status.
    return GetDateTime(r, e.FirstRun) && GetDateTime(r, e.LastRun) && GetDateTime(r, e.NextRun);
}

// The Description of a record that could not be read, as far as its field is whole. Bytes that
// are no text in code page 1252 (control characters, the five unassigned ones) show as "?".
std::string RecordDescription(const std::uint8_t* record, std::size_t size) {
    // Starts over with its own reader, because the one used by GetEntry may have failed at the id
    // already.
    ByteReader r(record, size);
    r.U16();  // the id, whatever it holds
    std::string text = r.Text();
    for (char& ch : text) {
        // Compared as unsigned, so that letters such as 0xFC stay as they are. A stray 0x0D
        // becomes "?" and cannot break the lines of the message, which are separated by CR.
        const auto c = static_cast<std::uint8_t>(ch);
        const bool unassigned = c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D;
        if (c < 0x20 || c == 0x7F || unassigned) {
            ch = '?';
        }
    }
    return text;
}

}  // namespace

// Writes four fields of two bytes, 8 bytes in all. The count fits 16 signed bits, as a list holds
// at most 16380 entries.
void EncodeListHeader(int count, int capacity, int growthStep, std::uint8_t* out) {
    ByteWriter w(out, false);
    w.U16(kListId);
    w.I16(static_cast<std::int16_t>(count));
    w.I16(static_cast<std::int16_t>(capacity));
    w.I16(static_cast<std::int16_t>(growthStep));
}

void EncodeEntryRecord(const ScheduleEntry& entry, std::uint8_t* out) {
    ByteWriter w(out, false);
    PutEntry(w, entry);
}

std::vector<std::uint8_t> EncodeEntryList(const EntryList& list, const ScheduleEntry* extra) {
    // With `extra` the bytes describe the list as it would be after an append, while the list
    // itself stays unchanged.
    const int count = list.Count() + (extra != nullptr ? 1 : 0);
    // The vector starts out zeroed, which is what allows the record writers below to skip the NUL
    // padding.
    std::vector<std::uint8_t> bytes(kHeaderSize + kEntrySize * static_cast<std::size_t>(count));
    EncodeListHeader(count, extra != nullptr ? list.CapacityAfterAppend() : list.Capacity(),
                     list.GrowthStep(), bytes.data());
    std::uint8_t* record = bytes.data() + kHeaderSize;
    for (const ScheduleEntry& e : list) {
        // A new writer for each record, placed by kEntrySize and not by where the last one
        // stopped.
        ByteWriter w(record, /*zeroed=*/true);
        PutEntry(w, e);
        record += kEntrySize;
    }
    if (extra != nullptr) {
        ByteWriter w(record, /*zeroed=*/true);
        PutEntry(w, *extra);
    }
    return bytes;
}

EntryList DecodeEntryList(const std::vector<std::uint8_t>& bytes, StreamStatus* status,
                          ListFileDamage* damage) {
    StreamStatus first = kStreamOk;
    ListFileDamage found;
    // Every return goes through here, so both optional outputs are filled on each path. It moves
    // `found` away, so it has to be the last step.
    const auto finish = [&](EntryList list) {
        if (status != nullptr) {
            *status = first;
        }
        if (damage != nullptr) {
            *damage = std::move(found);
        }
        return list;
    };

    // A header that is itself damaged says nothing about where records are, nor about capacity
    // and growth: the list is a new empty one.
    ByteReader header(bytes.data(), bytes.size());
    const std::uint16_t id = header.U16();
    if (header.Failed() || id != kListId) {
        // Too few bytes for the id give kStreamReadError, the id of an absent object kStreamOk,
        // another id kStreamGetError. An empty file is a read error too, but does not count as
        // unreadable: it has no content to lose.
        first = header.Failed() ? header.Status() : id == kNoObject ? kStreamOk : kStreamGetError;
        found.unreadable = !bytes.empty();
        return finish(EntryList());
    }
    const int count = header.I16();
    const int capacity = header.I16();
    const int growthStep = header.I16();
    // A negative count has to stop here, since the casts to size_t below would turn it into a huge
    // number.
    if (header.Failed() || count < 0) {
        first = header.Status();
        found.unreadable = true;
        return finish(EntryList());
    }

    std::vector<ScheduleEntry> entries;
    const std::size_t whole = (bytes.size() - kHeaderSize) / kEntrySize;
    // The count comes from the file and may be far too high: 32767 in a file with three whole
    // records reserves room for three.
    entries.reserve(std::min({static_cast<std::size_t>(count),
                              static_cast<std::size_t>(EntryList::kMaxCapacity), whole}));
    for (int i = 0; i < count; ++i) {
        // Computed from the index, so a record whose reading stopped early does not shift the ones
        // after it.
        const std::size_t offset = kHeaderSize + kEntrySize * static_cast<std::size_t>(i);
        if (offset >= bytes.size()) {
            if (first == kStreamOk) {
                first = kStreamReadError;
            }
            // With a count of 5 and a file that ends after three records, i is 3 here and 2 are
            // missing.
            found.missing = count - i;
            break;
        }
        // Each record is read on its own, so damage in one does not reach the next.
        const std::size_t available = std::min(kEntrySize, bytes.size() - offset);
        ByteReader r(bytes.data() + offset, available);
        ScheduleEntry e;
        const bool read = GetEntry(r, e);
        if (!read && first == kStreamOk) {
            first = r.Status();
        }
        // The index decides, not the number of entries kept: a record from position 16381 on is
        // reported as unread even if it is whole and earlier ones were damaged.
        if (read && i < EntryList::kMaxCapacity) {
            entries.push_back(std::move(e));
        } else {
            // Numbered from 1, as the message shows it to the user.
            found.records.push_back({i + 1, RecordDescription(bytes.data() + offset, available)});
        }
        if (available < kEntrySize) {
            // The cut-off record itself is already among the unread ones. With a count of 5 and
            // the third record cut, i is 2, so 2 are missing. Each counted record is thus read,
            // reported or missing exactly once, a sum the fuzz test checks.
            found.missing = count - i - 1;
            break;
        }
    }
    const std::size_t end = kHeaderSize + kEntrySize * static_cast<std::size_t>(count);
    if (bytes.size() > end) {
        found.trailingBytes = bytes.size() - end;
    }
    // Capacity is passed as the file has it, even if negative or too small, because the
    // constructor brings it into range.
    return finish(EntryList(std::move(entries), capacity, growthStep));
}

EntryList LoadEntryList(const std::string& path, const DateTime& now, ListFileDamage* damage) {
    EntryList list;
    std::uint64_t size = 0;
    // A file that does not exist or is write-protected gives no bytes, so the list stays empty and
    // no damage is reported.
    if (auto bytes = ReadBoundedFileBytes(path, /*forWriting=*/true, kMaxListFileSize, &size)) {
        list = DecodeEntryList(*bytes, nullptr, damage);
        // The decoder sees only the bytes up to the limit, so what lies beyond is added from the
        // file's real size. If nothing was readable, counting bytes after the last entry would
        // make no sense.
        if (damage != nullptr && size > bytes->size() && !damage->unreadable) {
            damage->trailingBytes += static_cast<std::size_t>(size - bytes->size());
        }
    } else if (damage != nullptr) {
        *damage = ListFileDamage();
    }
    CatchUpAtStart(list, now);
    return list;
}

// Tries PATH.defekt, then PATH.defekt.2 up to PATH.defekt.999, and returns the name that holds the
// file. Nothing is returned when the file is gone, a copy fails or all names are taken.
std::optional<std::string> KeepDamagedListFile(const std::string& path) {
    struct stat list {};
    if (::stat(path.c_str(), &list) != 0) {
        return std::nullopt;
    }
    for (int number = 1; number < 1000; ++number) {
        const std::string name =
            path + ".defekt" + (number == 1 ? std::string() : '.' + std::to_string(number));
        struct stat existing {};
        if (::stat(name.c_str(), &existing) == 0) {
            // Same device and inode mean another name for this very file, from an earlier start
            // without a save since. Without this test each start would add one more name.
            if (existing.st_dev == list.st_dev && existing.st_ino == list.st_ino) {
                return name;  // kept before, and not replaced since
            }
            continue;
        }
        // A second name for the file itself: instant, and the bytes stay as they are when a
        // save renames the new list over the old name.
        if (::linkat(AT_FDCWD, path.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            return name;
        }
        // The name was taken after the stat above, or is a dangling link that stat could not
        // follow; the next number is tried.
        if (errno == EEXIST) {
            continue;
        }
        // No second name here (another file system behind a link, or one without links).
        const StreamStatus copied = CopyToNewFile(path, name);
        if (copied == kStreamOk) {
            return name;
        }
        // Only a name that appeared meanwhile is worth another number. Other failures, such as a
        // full disk or a folder without write permission, would repeat with each name.
        if (copied != kStreamInitError || !FileExists(name)) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

std::string ListFileDamageText(const ListFileDamage& damage, std::string_view path,
                               const std::optional<std::string>& keptAs) {
    // Keeps the box readable: of 13 unread records ten are listed, followed by "und 3 weitere".
    constexpr std::size_t kNamed = 10;
    std::vector<std::string> parts;
    // The literal is split after \xE4 because a hex escape takes in all hex digits that follow,
    // and the "d" of "digt" is one.
    std::string opening = "Die Datei " + std::string(path) +
                          " ist besch\xE4"
                          "digt.";
    if (damage.unreadable) {
        opening += " Sie konnte nicht gelesen werden; die Ausf\xFChrungsliste beginnt leer.";
    }
    parts.push_back(opening);
    if (!damage.records.empty()) {
        std::string list =
            "Diese Eintr\xE4ge konnten nicht gelesen werden und fehlen in der Ausf\xFChrungsliste:";
        for (std::size_t i = 0; i < damage.records.size() && i < kNamed; ++i) {
            const UnreadRecord& r = damage.records[i];
            // The description is empty when its field was cut off, but also when the record simply
            // has none.
            list += "\rEintrag Nr. " + std::to_string(r.number) +
                    (r.description.empty() ? " (Bezeichnung unlesbar)" : ": " + r.description);
        }
        if (damage.records.size() > kNamed) {
            list += "\rund " + std::to_string(damage.records.size() - kNamed) + " weitere";
        }
        parts.push_back(list);
    }
    if (damage.missing == 1) {
        parts.push_back("Die Datei endet vorzeitig: 1 weiterer Eintrag fehlt.");
    } else if (damage.missing > 1) {
        parts.push_back("Die Datei endet vorzeitig: " + std::to_string(damage.missing) +
                        " weitere Eintr\xE4ge fehlen.");
    }
    if (damage.trailingBytes > 0) {
        parts.push_back("Nach dem letzten Eintrag folgen " + std::to_string(damage.trailingBytes) +
                        " Bytes, die nicht gelesen wurden.");
    }
    std::string closing = keptAs
                              ? "Die Datei ist unver\xE4ndert als " + *keptAs + " aufbewahrt."
                              : std::string("Eine Kopie der Datei konnte nicht angelegt werden.");
    // An unreadable file leaves an empty list, so there are no remaining entries to speak of.
    if (!damage.unreadable) {
        closing +=
            " Alle \xFC"
            "brigen Eintr\xE4ge werden wie gewohnt ausgef\xFChrt.";
    }
    parts.push_back(closing);

    std::string text;
    for (const std::string& part : parts) {
        // Two CR characters make a blank line between parts, with none before the first.
        text += text.empty() ? part : "\r\r" + part;
    }
    return text;
}

void ReportListFileDamage(const ListFileDamage& damage, const std::string& path,
                          MessageBoxService& boxes) {
    if (!damage.Any()) {
        return;
    }
    // Must come before any save: a save renames a new file over `path`, and the damaged bytes
    // would then have no name left.
    const std::optional<std::string> kept = KeepDamagedListFile(path);
    boxes.Show(ListFileDamageText(damage, path, kept), kDamageCaption, mb::kIconStop | mb::kOk);
}

// Repeats `attempt` until it succeeds or the user stops answering with Retry, and returns the last
// status. `attempt` may therefore run several times and must start afresh each time.
StreamStatus SaveWithRetry(const std::string& path, const std::function<StreamStatus()>& attempt,
                           MessageBoxService& boxes, CursorService& cursors) {
    for (;;) {
        cursors.Set(CursorShape::Wait);
        // Checked here because a rename needs write permission only for the directory, so
        // ReplaceFile alone would replace a write-protected file.
        const StreamStatus status = IsWriteProtected(path) ? kStreamInitError : attempt();
        // Reset before the box opens, so the user does not answer it under a wait cursor.
        cursors.Set(CursorShape::Arrow);
        if (status == kStreamOk) {
            return status;
        }
        const int answer = boxes.Show(StreamErrorText(status), kSaveErrorCaption,
                                      mb::kIconStop | mb::kRetryCancel);
        if (answer != mb::kIdRetry) {
            return status;
        }
    }
}

// The list is const, so its change marks stay set; clearing them with SavedNow after kStreamOk is
// left to the caller.
StreamStatus SaveEntryList(const EntryList& list, const std::string& path, MessageBoxService& boxes,
                           CursorService& cursors) {
    return SaveWithRetry(
        path,
        [&] {
            // Encoded at every attempt: the list as it is now is what the file must hold.
            const std::vector<std::uint8_t> bytes = EncodeEntryList(list);
            // The view points into `bytes`, which lives until ReplaceFile has returned.
            return ReplaceFile(
                path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        },
        boxes, cursors);
}

// Takes a plain int, so any number is allowed; those without a case of their own, kStreamOk among
// them, get the general text.
std::string StreamErrorText(int status) {
    switch (status) {
        case kStreamError:
            return "Zugriffsfehler";
        case kStreamInitError:
            return "Stream kann nicht initialisiert werden";
        case kStreamReadError:
            return "Leseversuch \xFC"
                   "ber das Ende des Stream hinaus";
        case kStreamWriteError:
            return "Stream kann nicht erweitert werden";
        case kStreamGetError:
            return "Get f\xFCr einen unregistrierten Objekttyp";
        case kStreamPutError:
            return "Put f\xFCr einen unregistrierten Objekttyp";
        default:
            return "Nicht identifizierbarer Fehler des Streams";
    }
}

}  // namespace klw
