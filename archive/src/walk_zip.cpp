// ZIP: members are walked by their local headers. The central directory is read only when a
// member needs it: sizes in a data descriptor (flag bit 3), or a first local header that does
// not stand where the walk starts (bytes before the archive, a self-extractor stub).

#include <algorithm>
#include <array>

#include "bytes.h"
#include "walkers.h"

ARC_BEGIN_NAMESPACE
namespace detail {

namespace {

constexpr std::uint32_t kLocalSig = 0x04034B50;
constexpr std::uint32_t kCentralSig = 0x02014B50;
constexpr std::uint32_t kEndSig = 0x06054B50;
constexpr std::uint32_t kEnd64Sig = 0x06064B50;
constexpr std::uint32_t kEnd64LocatorSig = 0x07064B50;
constexpr std::uint32_t kDescriptorSig = 0x08074B50;
constexpr std::uint32_t kSize32Max = 0xFFFFFFFF;
constexpr std::uint16_t kZip64ExtraTag = 0x0001;
constexpr std::uint16_t kFlagDescriptor = 1u << 3;
constexpr std::uint16_t kFlagUtf8 = 1u << 11;

// Local file header.
constexpr std::size_t kLocalSize = 30;
constexpr std::size_t kLocFlags = 6, kLocMethod = 8, kLocTime = 10, kLocDate = 12, kLocCrc = 14,
                      kLocPacked = 18, kLocOrig = 22, kLocNameLen = 26, kLocExtraLen = 28;
// Central directory header.
constexpr std::size_t kCentralSize = 46;
constexpr std::size_t kCenCrc = 16, kCenPacked = 20, kCenOrig = 24, kCenNameLen = 28,
                      kCenExtraLen = 30, kCenCommentLen = 32, kCenLocal = 42;
// End of central directory record, and its Zip64 forms.
constexpr std::size_t kEndSize = 22;
constexpr std::size_t kEndCdSize = 12, kEndCdOffset = 16;
constexpr std::size_t kLocatorSize = 20, kLocatorEnd64 = 8;
constexpr std::size_t kEnd64Size = 56, kEnd64CdSize = 40, kEnd64CdOffset = 48;
// How far from the end the end record is looked for: its comment (up to 65535 bytes) and
// some trailing bytes after the archive.
constexpr std::int64_t kEndSearch = 65535 + kEndSize + 64 * 1024;

std::uint32_t Sig(std::span<const std::uint8_t> b) {
    return Bytes(b).U32(0);
}

std::int64_t ClampOffset(std::uint64_t v) {
    return v > static_cast<std::uint64_t>(ArchiveFile::kMaxOffset) ? ArchiveFile::kMaxOffset
                                                                   : static_cast<std::int64_t>(v);
}

bool ReadAt(ArchiveFile& f, std::int64_t pos, std::span<std::uint8_t> out) {
    return f.Seek(pos) && f.ReadExact(out);
}

// Values of a Zip64 extra field for the 32-bit fields that hold 0xFFFFFFFF, in their order.
struct Zip64Sizes {
    std::int64_t Orig, Packed, Local;
};
void ApplyZip64(std::span<const std::uint8_t> extra, bool orig, bool packed, bool local,
                Zip64Sizes& sizes, bool localHeader) {
    Bytes x(extra);
    std::size_t at = 0;
    while (at + 4 <= x.size()) {
        std::uint16_t tag = x.U16(at);
        std::uint16_t len = x.U16(at + 2);
        std::size_t data = at + 4;
        if (data + len > x.size()) {
            return;
        }
        if (tag == kZip64ExtraTag) {
            // A local header's Zip64 field holds both sizes whenever it is there.
            if (localHeader && len >= 16) {
                orig = packed = true;
            }
            std::size_t p = data;
            auto take = [&](bool wanted, std::int64_t& into) {
                if (wanted && p + 8 <= data + len) {
                    std::uint64_t v = x.U64(p);
                    into = ClampOffset(v);
                    p += 8;
                }
            };
            take(orig, sizes.Orig);
            take(packed, sizes.Packed);
            take(local, sizes.Local);
            return;
        }
        at = data + len;
    }
}

// Finds the end record and reads the central directory into s.ZipCentral. Offsets in the
// directory count from the start of the archive data, which lies `delta` bytes into the file
// when something (a stub) was put in front without adjusting them.
void ReadCentralDirectory(OpenArchiveState& s) {
    s.ZipCentralRead = true;
    ArchiveFile& f = s.File;
    const std::int64_t size = f.Size();
    const std::int64_t from = std::max<std::int64_t>(0, size - kEndSearch);
    std::vector<std::uint8_t> tail(static_cast<std::size_t>(size - from));
    if (!ReadAt(f, from, tail)) {
        return;
    }
    std::int64_t endPos = -1;
    for (std::size_t i = tail.size() >= kEndSize ? tail.size() - kEndSize + 1 : 0; i-- > 0;) {
        if (Bytes(std::span(tail).subspan(i)).U32(0) == kEndSig) {
            endPos = from + static_cast<std::int64_t>(i);
            break;
        }
    }
    if (endPos < 0) {
        return;
    }
    Bytes end(std::span<const std::uint8_t>(tail).subspan(static_cast<std::size_t>(endPos - from)));
    std::int64_t cdSize = end.U32(kEndCdSize);
    std::int64_t cdOffset = end.U32(kEndCdOffset);
    std::int64_t recordAfterCd = endPos;  // where the directory ends in the file

    std::array<std::uint8_t, kLocatorSize> loc{};
    if (endPos >= static_cast<std::int64_t>(kLocatorSize) &&
        ReadAt(f, endPos - static_cast<std::int64_t>(kLocatorSize), loc) &&
        Sig(loc) == kEnd64LocatorSig) {
        std::array<std::uint8_t, kEnd64Size> e64{};
        std::int64_t stored = ClampOffset(Bytes(loc).U64(kLocatorEnd64));
        std::int64_t expected = endPos - static_cast<std::int64_t>(kLocatorSize + kEnd64Size);
        for (std::int64_t at : {stored, expected}) {
            if (at >= 0 && ReadAt(f, at, e64) && Sig(e64) == kEnd64Sig) {
                Bytes r(e64);
                cdSize = ClampOffset(r.U64(kEnd64CdSize));
                cdOffset = ClampOffset(r.U64(kEnd64CdOffset));
                recordAfterCd = at;
                break;
            }
        }
    }
    const std::int64_t cdStart = recordAfterCd - cdSize;
    if (cdStart < 0) {
        return;
    }
    const std::int64_t delta = cdStart - cdOffset;

    if (!f.Seek(cdStart)) {
        return;
    }
    std::array<std::uint8_t, kCentralSize> h{};
    std::vector<std::uint8_t> var;
    while (f.Position() + static_cast<std::int64_t>(kCentralSize) <= recordAfterCd &&
           f.ReadExact(h) && Sig(h) == kCentralSig) {
        Bytes c(h);
        std::size_t nameLen = c.U16(kCenNameLen);
        std::size_t extraLen = c.U16(kCenExtraLen);
        std::size_t commentLen = c.U16(kCenCommentLen);
        ZipCentralEntry e;
        e.Crc = c.U32(kCenCrc);
        e.PackedSize = c.U32(kCenPacked);
        e.OrigSize = c.U32(kCenOrig);
        std::int64_t local = c.U32(kCenLocal);
        bool needs64 =
            e.PackedSize == kSize32Max || e.OrigSize == kSize32Max || local == kSize32Max;
        if (needs64) {
            var.resize(nameLen + extraLen);
            if (!f.ReadExact(var)) {
                break;
            }
            Zip64Sizes z{e.OrigSize, e.PackedSize, local};
            ApplyZip64(std::span(var).subspan(nameLen), e.OrigSize == kSize32Max,
                       e.PackedSize == kSize32Max, local == kSize32Max, z, false);
            e.OrigSize = z.Orig;
            e.PackedSize = z.Packed;
            local = z.Local;
            f.Skip(static_cast<std::int64_t>(commentLen));
        } else {
            f.Skip(static_cast<std::int64_t>(nameLen + extraLen + commentLen));
        }
        e.LocalHeader = local + delta;
        s.ZipCentral.push_back(e);
    }
    std::sort(s.ZipCentral.begin(), s.ZipCentral.end(),
              [](const auto& a, const auto& b) { return a.LocalHeader < b.LocalHeader; });
}

const ZipCentralEntry* CentralEntryAt(OpenArchiveState& s, std::int64_t localHeader) {
    if (!s.ZipCentralRead) {
        ReadCentralDirectory(s);
    }
    auto it = std::lower_bound(
        s.ZipCentral.begin(), s.ZipCentral.end(), localHeader,
        [](const ZipCentralEntry& e, std::int64_t pos) { return e.LocalHeader < pos; });
    return (it != s.ZipCentral.end() && it->LocalHeader == localHeader) ? &*it : nullptr;
}

bool LocalHeaderAt(ArchiveFile& f, std::int64_t pos) {
    std::array<std::uint8_t, 4> sig{};
    return ReadAt(f, pos, sig) && Sig(sig) == kLocalSig;
}

bool IsRecordSignature(Bytes b, std::size_t at) {
    if (b.U8(at) != 'P' || b.U8(at + 1) != 'K') {
        return false;
    }
    std::uint32_t sig = b.U32(at);
    return sig == kLocalSig || sig == kCentralSig || sig == kEndSig || sig == kEnd64Sig ||
           sig == kDescriptorSig || sig == 0x05054B50 /* digital signature */;
}

// Length of the data descriptor at `pos`: with or without its signature, with 32- or 64-bit
// sizes. The form is the one after which the next record begins.
std::int64_t DescriptorLength(ArchiveFile& f, std::int64_t pos, std::uint32_t crc, bool zip64) {
    std::array<std::uint8_t, 28> b{};
    f.Seek(pos);
    std::size_t got = f.Read(b);
    Bytes d(std::span<const std::uint8_t>(b.data(), got));
    bool signature = d.U32(0) == kDescriptorSig && !(d.U32(0) == crc && d.U32(4) != crc);
    std::array<std::size_t, 2> forms =
        signature ? std::array<std::size_t, 2>{16, 24} : std::array<std::size_t, 2>{12, 20};
    for (std::size_t len : forms) {
        if (len + 4 <= got && IsRecordSignature(d, len)) {
            return static_cast<std::int64_t>(len);
        }
    }
    return static_cast<std::int64_t>(forms[zip64 ? 1 : 0]);
}

// Without a central directory entry: the signed descriptor whose compressed size equals the
// distance from the data start.
bool FindDescriptor(ArchiveFile& f, std::int64_t dataStart, ZipCentralEntry& out) {
    std::array<std::uint8_t, 16> b{};
    for (std::int64_t p = dataStart; p + 16 <= f.Size(); ++p) {
        if (!ReadAt(f, p, std::span(b).first(1)) || b[0] != 'P') {
            continue;
        }
        if (!ReadAt(f, p, b)) {
            return false;
        }
        Bytes d(b);
        if (d.U32(0) == kDescriptorSig && d.U32(8) == static_cast<std::uint64_t>(p - dataStart)) {
            out.Crc = d.U32(4);
            out.PackedSize = d.U32(8);
            out.OrigSize = d.U32(12);
            return true;
        }
    }
    return false;
}

}  // namespace

std::uint8_t ZipOpen(OpenArchiveState& s) {
    const std::int64_t start = s.File.Position();
    if (LocalHeaderAt(s.File, start)) {
        s.File.Seek(start);
        return kArcOk;
    }
    // Not at the start: take the first member the central directory names at or after it.
    ReadCentralDirectory(s);
    for (const auto& e : s.ZipCentral) {
        if (e.LocalHeader >= start && LocalHeaderAt(s.File, e.LocalHeader)) {
            s.File.Seek(e.LocalHeader);
            return kArcOk;
        }
    }
    if (s.IsSfx) {
        // A stub whose archive has no readable directory: the first local header after it.
        std::array<std::uint8_t, 4> b{};
        for (std::int64_t p = start; p < start + kHeaderSearchLimit; ++p) {
            if (!ReadAt(s.File, p, b)) {
                break;
            }
            if (Sig(b) == kLocalSig) {
                s.File.Seek(p);
                return kArcOk;
            }
        }
    }
    s.File.Seek(start);
    return kArcOk;  // the member step then finds no local header and ends the walk
}

std::uint8_t ZipNext(OpenArchiveState& s, ArcEntry& e) {
    ArchiveFile& f = s.File;
    const std::int64_t p = f.Position();
    std::array<std::uint8_t, kLocalSize> h{};
    if (!f.ReadExact(h)) {
        return kArcEnd;
    }
    Bytes l(h);
    if (l.U32(0) != kLocalSig) {
        return kArcEnd;  // the central directory ends the walk
    }
    const std::uint16_t flags = l.U16(kLocFlags);
    const std::size_t nameLen = l.U16(kLocNameLen);
    const std::size_t extraLen = l.U16(kLocExtraLen);
    std::vector<std::uint8_t> nameBytes(nameLen);
    if (!f.ReadExact(nameBytes)) {
        return kArcEnd;
    }
    const std::string name(nameBytes.begin(), nameBytes.end());
    e.Kind = kKindZip;
    e.Method = static_cast<std::uint8_t>(l.U16(kLocMethod) & 0xFF);
    e.Stamp = (static_cast<std::uint32_t>(l.U16(kLocDate)) << 16) | l.U16(kLocTime);
    e.Crc = l.U32(kLocCrc);
    e.PackedSize = l.U32(kLocPacked);
    e.OrigSize = l.U32(kLocOrig);
    e.NameIsUtf8 = (flags & kFlagUtf8) != 0;
    e.Name = CapName(StripDirectory(name), e.NameIsUtf8);

    const std::int64_t dataStart = p + static_cast<std::int64_t>(kLocalSize + nameLen + extraLen);
    bool zip64 = false;
    if (e.PackedSize == kSize32Max || e.OrigSize == kSize32Max) {
        std::vector<std::uint8_t> extra(extraLen);
        if (!f.ReadExact(extra)) {
            return kArcEnd;
        }
        Zip64Sizes z{e.OrigSize, e.PackedSize, 0};
        ApplyZip64(extra, e.OrigSize == kSize32Max, e.PackedSize == kSize32Max, false, z, true);
        e.OrigSize = z.Orig;
        e.PackedSize = z.Packed;
        zip64 = true;
    }

    std::int64_t next = dataStart + e.PackedSize;
    if ((flags & kFlagDescriptor) != 0) {
        // Streamed member: the real sizes and CRC follow the data; the central directory
        // has them too.
        // Without a directory entry: sizes the local header holds after all, or else the
        // descriptor found after the data.
        ZipCentralEntry found{p, e.Crc, e.PackedSize, e.OrigSize};
        if (const ZipCentralEntry* c = CentralEntryAt(s, p)) {
            found = *c;
        } else if (e.PackedSize == 0 && !FindDescriptor(f, dataStart, found)) {
            return kArcEnd;  // no way to tell where the data ends
        }
        e.Crc = found.Crc;
        e.PackedSize = found.PackedSize;
        e.OrigSize = found.OrigSize;
        const std::int64_t dataEnd = dataStart + e.PackedSize;
        zip64 = zip64 || e.PackedSize >= kSize32Max || e.OrigSize >= kSize32Max;
        next = dataEnd + DescriptorLength(f, dataEnd, e.Crc, zip64);
    }
    return f.Seek(next) ? kArcOk : kArcEnd;
}

}  // namespace detail
ARC_END_NAMESPACE
