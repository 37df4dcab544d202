// LZH/LHA: member headers of levels 0 to 3 as the published LHA header layout has them, each
// followed by the member's data, ended by a 0 byte.
//
//   level 0/1: byte 0 header size H (bytes 2 .. H+1), byte 1 checksum of those bytes, DOS stamp,
//              name in the header; level 1 adds extended headers that its size field counts
//   level 2:   16-bit total header size, Unix time, name in an extended header
//   level 3:   like level 2 with 32-bit extended header sizes

#include <array>
#include <vector>

#include "arc/text_forms.h"
#include "bytes.h"
#include "walkers.h"

ARC_BEGIN_NAMESPACE
namespace detail {

namespace {

constexpr std::size_t kFixedSize = 22;  // up to the name length of levels 0 and 1
constexpr std::size_t kSizeAt = 0, kChecksumAt = 1, kDash1At = 2, kMethodLetterAt = 5, kDash2At = 6,
                      kPackedAt = 7, kOrigAt = 11, kTimeAt = 15, kDateAt = 17, kUnixTimeAt = 15,
                      kLevelAt = 20, kNameLenAt = 21, kNewCrcAt = 21;
constexpr std::size_t kNewOsAt = 23;   // levels 2 and 3; levels 0 and 1 after the name's CRC
constexpr std::uint8_t kOsUnix = 'U';  // names are the file system's: UTF-8 on Linux
constexpr std::size_t kLevel2Fixed = 26, kLevel2NextSizeAt = 24;
constexpr std::size_t kLevel3Fixed = 32, kLevel3TotalAt = 24, kLevel3NextSizeAt = 28;
constexpr std::uint16_t kLevel3WordSize = 4;

enum ExtType : std::uint8_t {
    kExtFileName = 0x01,
    kExtDirectory = 0x02,
    kExtSizes64 = 0x42,
};
constexpr std::uint8_t kDirSeparator = 0xFF;

struct ExtInfo {
    bool HasName = false;
    std::string Name;
    std::string Dir;
    bool HasSizes64 = false;
    std::int64_t Packed64 = 0, Orig64 = 0;
    std::int64_t Length = 0;  // all extended headers together
};

std::int64_t Clamp64(std::uint64_t v) {
    return v > static_cast<std::uint64_t>(ArchiveFile::kMaxOffset) ? ArchiveFile::kMaxOffset
                                                                   : static_cast<std::int64_t>(v);
}

// Of an extended header's data only this much is read: more can never show in a 12-character
// name, and a size field cannot make the walker allocate what the file does not hold.
constexpr std::size_t kExtDataRead = 1024;

// Reads the chain of extended headers starting at `pos` with the first size `size`; each
// header is its type byte, its data and the size of the next one (`width` bytes). It must end
// by `limit`. False on a malformed chain.
bool ReadExtendedHeaders(ArchiveFile& f, std::int64_t pos, std::uint64_t size, std::size_t width,
                         std::int64_t limit, ExtInfo& info) {
    std::vector<std::uint8_t> buf;
    std::vector<std::uint8_t> nextSize(width);
    limit = std::min(limit, f.Size());
    while (size != 0) {
        if (size < 1 + width || static_cast<std::int64_t>(size) > limit - pos) {
            return false;
        }
        const std::size_t fullData = static_cast<std::size_t>(size) - 1 - width;
        buf.resize(1 + std::min(fullData, kExtDataRead));
        const auto nextAt = pos + static_cast<std::int64_t>(size - width);
        if (!f.Seek(pos) || !f.ReadExact(buf) || !f.Seek(nextAt) || !f.ReadExact(nextSize)) {
            return false;
        }
        Bytes x(buf);
        const std::size_t dataLen = buf.size() - 1;
        const auto data = std::span<const std::uint8_t>(buf).subspan(1, dataLen);
        switch (x.U8(0)) {
            case kExtFileName:
                info.HasName = true;
                info.Name.assign(data.begin(), data.end());
                break;
            case kExtDirectory:
                info.Dir.clear();
                for (std::uint8_t c : data) {
                    info.Dir.push_back(c == kDirSeparator ? '/' : static_cast<char>(c));
                }
                if (!info.Dir.empty() && info.Dir.back() != '/') {
                    info.Dir.push_back('/');
                }
                break;
            case kExtSizes64:
                if (dataLen >= 16) {
                    info.HasSizes64 = true;
                    info.Packed64 = Clamp64(x.U64(1));
                    info.Orig64 = Clamp64(x.U64(9));
                }
                break;
            default:
                break;
        }
        pos += static_cast<std::int64_t>(size);
        info.Length += static_cast<std::int64_t>(size);
        size = width == 2 ? Bytes(nextSize).U16(0) : Bytes(nextSize).U32(0);
    }
    return true;
}

// Whether the fixed bytes form a member header: the dashes of the method id, a header level
// of 0 to 3. What decides where an archive ends (the 0 byte, a trailer).
bool LooksLikeHeader(Bytes h) {
    if (h.size() < kFixedSize || h.U8(kSizeAt) == 0 || h.U8(kDash1At) != '-' ||
        h.U8(kDash2At) != '-') {
        return false;
    }
    return h.U8(kLevelAt) <= 3;
}

bool ChecksumMatches(std::span<const std::uint8_t> header) {
    Bytes h(header);
    std::uint8_t sum = 0;
    for (std::size_t i = 2; i < header.size(); ++i) {
        sum = static_cast<std::uint8_t>(sum + header[i]);
    }
    return sum == h.U8(kChecksumAt);
}

// Method id -lhd-: a directory, or a symbolic link stored as "name|target"; no data.
bool IsDirectoryMethod(Bytes h) {
    return h.U8(kDash1At + 1) == 'l' && h.U8(kDash1At + 2) == 'h' && h.U8(kMethodLetterAt) == 'd';
}
constexpr char kLinkTarget = '|';

// The member's name as stored, the directory header in front. A directory has no name of its
// own, like a ZIP or ARJ directory member once its directory is stripped; a link is a member
// under its own name. The directory and file name headers may split "name|target" anywhere,
// so the mark is looked for in the whole.
std::string StoredName(Bytes h, std::string whole) {
    if (!IsDirectoryMethod(h)) {
        return whole;
    }
    const auto bar = whole.find(kLinkTarget);
    return bar == std::string::npos ? std::string() : whole.substr(0, bar);
}

void SetMethod(Bytes h, ArcEntry& e) {
    const char letter = static_cast<char>(h.U8(kMethodLetterAt));
    if (letter >= '0' && letter <= '5') {
        e.Method = static_cast<std::uint8_t>(letter - '0' + 1);
    } else if (letter == 's' || letter == 'S') {
        e.Method = 7;
    }
    // Any other letter leaves Method as it was.
}

// Whether a header's checksum is to be checked: only for bytes searched for a first header.
enum class Checksum { Ignore, Check };

// Reads the header at the current position into `e`; returns the position of the next header,
// or -1 when there is no (valid) header.
std::int64_t ReadHeader(ArchiveFile& f, ArcEntry& e, Checksum checksum) {
    const std::int64_t p = f.Position();
    std::array<std::uint8_t, kLevel3Fixed> fixed{};
    const std::size_t got = f.Read(fixed);
    Bytes h(std::span<const std::uint8_t>(fixed.data(), got));
    if (!LooksLikeHeader(h)) {
        return -1;  // also the 0 byte that ends the archive
    }
    const std::uint8_t level = h.U8(kLevelAt);
    ExtInfo ext;
    std::string name;
    std::int64_t packed = h.S32(kPackedAt);
    std::int64_t next = -1;
    std::uint32_t crc = 0;
    std::uint32_t stamp = 0;
    std::uint8_t os = 0;

    if (level <= 1) {
        const std::size_t headerLen = h.U8(kSizeAt) + 2u;
        const std::size_t nameLen = h.U8(kNameLenAt);
        const std::size_t needed = kFixedSize + nameLen + 2 + (level == 1 ? 3 : 0);
        if (needed > headerLen) {
            return -1;
        }
        std::vector<std::uint8_t> whole(headerLen);
        if (!f.Seek(p) || !f.ReadExact(whole) ||
            (checksum == Checksum::Check && !ChecksumMatches(whole))) {
            return -1;
        }
        Bytes b(whole);
        name.assign(whole.begin() + kFixedSize, whole.begin() + kFixedSize + nameLen);
        crc = b.U16(kFixedSize + nameLen);
        stamp = b.DosStamp(kTimeAt, kDateAt);
        os = b.U8(kFixedSize + nameLen + 2);  // level 0: the extension's type, when it has one
        const std::int64_t dataStart = p + static_cast<std::int64_t>(headerLen);
        if (level == 0) {
            next = dataStart + packed;
        } else {
            // The size field counts the extended headers too; the member's data is the rest.
            const std::int64_t skip = packed;
            if (!ReadExtendedHeaders(f, dataStart, b.U16(headerLen - 2), 2, f.Size(), ext) ||
                ext.Length > skip) {
                return -1;
            }
            packed = skip - ext.Length;
            next = dataStart + skip;
        }
    } else {
        std::int64_t total = 0;
        std::uint64_t firstExt = 0;
        std::size_t width = 2;
        std::size_t fixedLen = 0;
        if (level == 2) {
            total = h.U16(kSizeAt);
            firstExt = h.U16(kLevel2NextSizeAt);
            fixedLen = kLevel2Fixed;
        } else {
            total = h.U32(kLevel3TotalAt);
            firstExt = h.U32(kLevel3NextSizeAt);
            width = 4;
            fixedLen = kLevel3Fixed;
            if (h.U16(kSizeAt) != kLevel3WordSize) {
                return -1;
            }
        }
        if (got < fixedLen || total < static_cast<std::int64_t>(fixedLen)) {
            return -1;
        }
        if (!ReadExtendedHeaders(f, p + static_cast<std::int64_t>(fixedLen), firstExt, width,
                                 p + total, ext)) {
            return -1;
        }
        crc = h.U16(kNewCrcAt);
        stamp = DosStampFromUnixTime(h.U32(kUnixTimeAt));
        os = h.U8(kNewOsAt);
        if (ext.HasSizes64) {
            packed = ext.Packed64;
        }
        next = p + total + packed;
    }

    e.Kind = kKindLzh;
    SetMethod(h, e);
    e.Crc = crc;
    e.Stamp = stamp;
    e.PackedSize = packed;
    e.OrigSize = ext.HasSizes64 ? ext.Orig64 : h.S32(kOrigAt);
    // The stored directory part stays in the name.
    const std::string stored = StoredName(h, ext.Dir + (ext.HasName ? ext.Name : name));
    SetStoredName(
        e, stored,
        {.Directory = DirectoryPart::Keep, .Utf8 = os == kOsUnix && UnixNameIsUtf8(stored)});
    return next;
}

std::uint8_t LzhOpen(OpenArchiveState& s) {
    // A header where the archive starts is the first member, whatever its checksum. Leading
    // bytes (padding, a stub of another length): the first header after them whose checksum
    // is right, so that stray bytes of the stub are not taken for one.
    const std::int64_t start = s.File.Position();
    ArcEntry probe;
    if (ReadHeader(s.File, probe, Checksum::Ignore) >= 0) {
        s.File.Seek(start);
        return kArcOk;
    }
    // Candidates are found by the first dash of their method id.
    constexpr std::array<std::uint8_t, 1> kDash = {'-'};
    const auto dashAt = static_cast<std::int64_t>(kDash1At);
    const std::int64_t limit = start + kHeaderSearchLimit + dashAt;
    for (std::int64_t q = s.File.Find(kDash, start + 1 + dashAt, limit); q >= 0;
         q = s.File.Find(kDash, q + 1, limit)) {
        const std::int64_t p = q - dashAt;
        s.File.Seek(p);
        if (ReadHeader(s.File, probe, Checksum::Check) >= 0) {
            s.File.Seek(p);
            return kArcOk;
        }
    }
    s.File.Seek(start);
    return kArcOk;
}

std::uint8_t LzhNext(OpenArchiveState& s, ArcEntry& e) {
    const std::int64_t next = ReadHeader(s.File, e, Checksum::Ignore);
    return (next >= 0 && s.File.Seek(next)) ? kArcOk : kArcEnd;
}

}  // namespace

const Walker kLzhWalker = {KindBit(kKindLzh), LzhOpen, LzhNext};

}  // namespace detail
ARC_END_NAMESPACE
