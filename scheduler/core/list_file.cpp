#include "list_file.h"

#include <algorithm>

namespace klw {
namespace {

using namespace list_file;

class ByteWriter {
  public:
    void U16(std::uint16_t v) {
        bytes_.push_back(static_cast<std::uint8_t>(v & 0xFF));
        bytes_.push_back(static_cast<std::uint8_t>(v >> 8));
    }
    void I16(std::int16_t v) { U16(static_cast<std::uint16_t>(v)); }
    void Flag(bool v) { bytes_.push_back(v ? 1 : 0); }
    // The text, cut to the field's capacity, then NUL bytes to the end of the field.
    void Text(const std::string& text) {
        const std::size_t length = std::min(text.size(), kTextField - 1);
        bytes_.insert(bytes_.end(), text.begin(), text.begin() + static_cast<long>(length));
        bytes_.insert(bytes_.end(), kTextField - length, 0);
    }
    std::vector<std::uint8_t> Take() { return std::move(bytes_); }

  private:
    std::vector<std::uint8_t> bytes_;
};

// Reads little-endian fields; after the first short read every further read delivers zeros
// and the status keeps that first failure.
class ByteReader {
  public:
    explicit ByteReader(const std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}

    bool Failed() const { return status_ != kStreamOk; }
    StreamStatus Status() const { return status_; }
    void Fail(StreamStatus status) {
        if (status_ == kStreamOk) {
            status_ = status;
        }
    }

    std::uint16_t U16() {
        if (!Have(2)) {
            return 0;
        }
        const std::uint16_t v = static_cast<std::uint16_t>(bytes_[pos_] | (bytes_[pos_ + 1] << 8));
        pos_ += 2;
        return v;
    }
    std::int16_t I16() { return static_cast<std::int16_t>(U16()); }
    bool Flag() {
        if (!Have(1)) {
            return false;
        }
        return bytes_[pos_++] != 0;
    }
    std::string Text() {
        if (!Have(kTextField)) {
            return {};
        }
        const auto* field = bytes_.data() + pos_;
        // Without a NUL in the field the text is cut to its capacity.
        const std::size_t length =
            std::find(field, field + kTextField - 1, std::uint8_t{0}) - field;
        pos_ += kTextField;
        return std::string(reinterpret_cast<const char*>(field), length);
    }

  private:
    bool Have(std::size_t n) {
        if (Failed() || bytes_.size() - pos_ < n) {
            Fail(kStreamReadError);
            pos_ = bytes_.size();
            return false;
        }
        return true;
    }

    const std::vector<std::uint8_t>& bytes_;
    std::size_t pos_ = 0;
    StreamStatus status_ = kStreamOk;
};

void PutDateTime(ByteWriter& w, const DateTime& t) {
    w.U16(kDateTimeId);
    for (std::int16_t field : {t.Day, t.Month, t.Year, t.Hour, t.Minute, t.Second}) {
        w.I16(field);
    }
}

void PutEntry(ByteWriter& w, const ScheduleEntry& e) {
    w.U16(kEntryId);
    w.Text(e.Description);
    w.Text(e.Command);
    for (bool day : e.Weekdays) {
        w.Flag(day);
    }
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
    return !r.Failed();
}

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
    return GetDateTime(r, e.FirstRun) && GetDateTime(r, e.LastRun) && GetDateTime(r, e.NextRun);
}

}  // namespace

std::vector<std::uint8_t> EncodeEntryList(const EntryList& list) {
    ByteWriter w;
    w.U16(kListId);
    w.I16(static_cast<std::int16_t>(list.Count()));
    w.I16(static_cast<std::int16_t>(list.Capacity()));
    w.I16(static_cast<std::int16_t>(list.GrowthStep()));
    for (const ScheduleEntry& e : list) {
        PutEntry(w, e);
    }
    return w.Take();
}

EntryList DecodeEntryList(const std::vector<std::uint8_t>& bytes, StreamStatus* status) {
    ByteReader r(bytes);
    const std::uint16_t id = r.U16();
    if (r.Failed() || id != kListId) {
        if (!r.Failed() && id != kNoObject) {
            r.Fail(kStreamGetError);
        }
        if (status != nullptr) {
            *status = r.Status();
        }
        return EntryList();
    }
    const int count = r.I16();
    const int capacity = r.I16();
    const int growthStep = r.I16();
    std::vector<ScheduleEntry> entries;
    if (!r.Failed() && count > 0) {
        const int wanted = std::min(count, EntryList::kMaxCapacity);
        // A count larger than the file can hold reserves no more than the file's size allows.
        const std::size_t fits = (bytes.size() - kHeaderSize) / kEntrySize;
        entries.reserve(std::min(static_cast<std::size_t>(wanted), fits));
        for (int i = 0; i < wanted; ++i) {
            ScheduleEntry e;
            if (!GetEntry(r, e)) {
                break;
            }
            entries.push_back(std::move(e));
        }
    }
    if (status != nullptr) {
        *status = r.Status();
    }
    if (count < 0 || (r.Failed() && entries.empty())) {
        // A header that is itself damaged says nothing trustworthy about capacity and growth.
        return EntryList();
    }
    return EntryList(std::move(entries), capacity, growthStep);
}

EntryList LoadEntryList(const std::string& path, const DateTime& now) {
    EntryList list;
    if (auto bytes = ReadWholeFile(path, /*forWriting=*/true)) {
        list = DecodeEntryList(*bytes);
    }
    for (int i = 0; i < list.Count(); ++i) {
        ScheduleEntry& e = list.At(i);
        if (e.CatchUpNone) {
            e.SkipPast(now);
        }
    }
    return list;
}

StreamStatus SaveEntryList(const EntryList& list, const std::string& path, MessageBoxService& boxes,
                           CursorService& cursors) {
    for (;;) {
        cursors.Set(CursorShape::Wait);
        // Encoded at every attempt: while the retry box was open, its ticks may have run and
        // saved other entries, and the list as it is now is what the file must hold.
        const std::vector<std::uint8_t> bytes = EncodeEntryList(list);
        // A write-protected list file is kept, as the platform refused to create it anew.
        const StreamStatus status =
            IsWriteProtected(path)
                ? kStreamInitError
                : ReplaceFile(path, std::string_view(reinterpret_cast<const char*>(bytes.data()),
                                                     bytes.size()));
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
