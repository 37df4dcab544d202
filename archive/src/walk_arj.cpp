// ARJ: a main header, then one header per member, each of the published ARJ layout:
//   id 0x60 0xEA, basic header size (0 ends the archive), the basic header (its first byte is
//   the size of its fixed part, then name and comment, NUL-terminated), its CRC-32, and a chain
//   of extended headers (16-bit size, data, CRC-32) ended by a size of 0.

#include <array>
#include <vector>

#include "arc/text_forms.h"
#include "bytes.h"
#include "walkers.h"

ARC_BEGIN_NAMESPACE
namespace detail {

namespace {

constexpr std::uint8_t kId1 = 0x60, kId2 = 0xEA;
constexpr std::size_t kPrefixSize = 4;  // id and basic header size
constexpr std::size_t kMinRead = 34;
constexpr std::size_t kBasicSizeAt = 2;
// Offsets into the header counted from the id, as the layout lists them. The date-time field
// holds a DOS time and date, or a Unix time from a Unix host.
constexpr std::size_t kFixedSizeAt = 4, kHostOsAt = 7, kMethodAt = 9, kFileTypeAt = 10,
                      kDateTimeAt = 12, kTimeAt = 12, kDateAt = 14, kPackedAt = 16, kOrigAt = 20,
                      kCrcAt = 24;
constexpr std::uint8_t kMainHeaderType = 2;
constexpr std::uint8_t kDirectoryType = 3;     // a directory (arj a -a1): no member of its own
constexpr std::uint16_t kMaxBasicSize = 2600;  // the largest basic header ARJ writes
// A Unix host: the date-time field holds a Unix time, names are the file system's (UTF-8).
constexpr std::uint8_t kHostUnix = 2;
constexpr std::size_t kCrcSize = 4, kExtSizeSize = 2;

// Reads the header at the current position: id, size and basic header. Empty when the id is
// wrong, the size is 0 or too large, or the file ends.
std::vector<std::uint8_t> ReadBasicHeader(ArchiveFile& f) {
    std::array<std::uint8_t, kPrefixSize> prefix{};
    if (!f.ReadExact(prefix) || prefix[0] != kId1 || prefix[1] != kId2) {
        return {};
    }
    const std::uint16_t size = Bytes(prefix).U16(kBasicSizeAt);
    if (size == 0 || size > kMaxBasicSize) {
        return {};
    }
    std::vector<std::uint8_t> header(kPrefixSize + size);
    std::copy(prefix.begin(), prefix.end(), header.begin());
    if (!f.ReadExact(std::span(header).subspan(kPrefixSize))) {
        return {};
    }
    return header;
}

// Passes the header CRC and the chain of extended headers after a basic header.
bool SkipHeaderTail(ArchiveFile& f) {
    if (!f.Skip(kCrcSize)) {
        return false;
    }
    for (;;) {
        std::array<std::uint8_t, kExtSizeSize> sz{};
        if (!f.ReadExact(sz)) {
            return false;
        }
        const std::uint16_t size = Bytes(sz).U16(0);
        if (size == 0) {
            return true;
        }
        if (!f.Skip(static_cast<std::int64_t>(size) + static_cast<std::int64_t>(kCrcSize))) {
            return false;
        }
    }
}

// A main header whose CRC-32 matches; used to find the archive after leading bytes.
bool MainHeaderAt(ArchiveFile& f, std::int64_t pos) {
    if (!f.Seek(pos)) {
        return false;
    }
    std::vector<std::uint8_t> header = ReadBasicHeader(f);
    std::array<std::uint8_t, kCrcSize> crc{};
    if (header.size() <= kFileTypeAt || header[kFileTypeAt] != kMainHeaderType ||
        !f.ReadExact(crc)) {
        return false;
    }
    return Crc32(std::span(header).subspan(kPrefixSize)) == Bytes(crc).U32(0);
}

// Where the main header stands: a header where the archive starts is taken whatever its CRC;
// after leading bytes (padding, a stub of another length) the first main header whose CRC is
// right. -1 when there is none.
std::int64_t FindMainHeader(ArchiveFile& f, std::int64_t start) {
    if (f.Seek(start) && !ReadBasicHeader(f).empty()) {
        return start;
    }
    constexpr std::array<std::uint8_t, 2> kId = {kId1, kId2};
    const std::int64_t limit = start + kHeaderSearchLimit;
    for (std::int64_t q = f.Find(kId, start + 1, limit); q >= 0; q = f.Find(kId, q + 1, limit)) {
        if (MainHeaderAt(f, q)) {
            return q;
        }
    }
    return -1;
}

std::uint8_t ArjOpen(OpenArchiveState& s) {
    ArchiveFile& f = s.File;
    const std::int64_t p = FindMainHeader(f, f.Position());
    std::array<std::uint8_t, kMinRead> first{};
    if (p < 0 || !f.Seek(p) || !f.ReadExact(first)) {
        return kArcEnd;
    }
    f.Seek(p);
    if (ReadBasicHeader(f).empty()) {
        return kArcEnd;
    }
    return SkipHeaderTail(f) ? kArcOk : kArcEnd;
}

std::uint8_t ArjNext(OpenArchiveState& s, ArcEntry& e) {
    ArchiveFile& f = s.File;
    const std::int64_t p = f.Position();
    std::array<std::uint8_t, kMinRead> first{};
    if (!f.ReadExact(first)) {
        return kArcEnd;  // also the 4-byte end header at the end of the file
    }
    f.Seek(p);
    const std::vector<std::uint8_t> header = ReadBasicHeader(f);
    if (header.empty()) {
        return kArcEnd;  // end of archive (size 0), or bytes that are no header
    }
    Bytes h(header);
    // The name starts after the fixed part, whose size differs between ARJ versions.
    const std::size_t nameAt = kFixedSizeAt + h.U8(kFixedSizeAt);
    if (nameAt >= header.size()) {
        return kArcEnd;
    }
    const bool unix = h.U8(kHostOsAt) == kHostUnix;
    e.Kind = kKindArj;
    e.Method = h.U8(kMethodAt);
    e.Stamp = unix ? DosStampFromUnixTime(h.U32(kDateTimeAt)) : h.DosStamp(kTimeAt, kDateAt);
    e.PackedSize = h.S32(kPackedAt);
    e.OrigSize = h.S32(kOrigAt);
    e.Crc = h.U32(kCrcAt);
    // A directory has no name of its own, as a ZIP directory member once its directory is
    // stripped: both programs skip it.
    const std::string stored =
        h.U8(kFileTypeAt) == kDirectoryType ? std::string() : h.CString(nameAt, header.size());
    SetStoredName(e, stored, {.Utf8 = unix && UnixNameIsUtf8(stored)});
    if (!SkipHeaderTail(f)) {
        return kArcEnd;
    }
    const std::int64_t magnitude = e.PackedSize < 0 ? -e.PackedSize : e.PackedSize;
    return f.Skip(magnitude) ? kArcOk : kArcEnd;
}

}  // namespace

const Walker kArjWalker = {KindBit(kKindArj), ArjOpen, ArjNext};

}  // namespace detail
ARC_END_NAMESPACE
