// ARC and PAK: a sequence of 29-byte headers (25 bytes for method 1), each followed by its data,
// ended by a header of method 0.

#include <array>

#include "bytes.h"
#include "walkers.h"

ARC_BEGIN_NAMESPACE
namespace detail {

namespace {

constexpr std::uint8_t kMarker = 0x1A;
constexpr std::size_t kHeaderSize = 29;
constexpr std::size_t kOldHeaderSize = 25;  // method 1: no original size
constexpr std::size_t kMarkerAt = 0, kMethodAt = 1, kNameAt = 2, kNameField = 13, kPackedAt = 15,
                      kDateAt = 19, kTimeAt = 21, kCrcAt = 23, kOrigAt = 25;
constexpr std::uint8_t kOldMethod = 1;
// Methods a first header is taken to have when it is looked for after leading bytes.
constexpr std::uint8_t kHighestFileMethod = 11;

// Whether the bytes look like the header of a stored file: marker, a file method, a name of
// printable characters ended by a NUL, sizes that are not negative.
bool PlausibleHeader(Bytes h) {
    if (h.U8(kMarkerAt) != kMarker || h.U8(kMethodAt) == 0 ||
        h.U8(kMethodAt) > kHighestFileMethod) {
        return false;
    }
    std::size_t len = 0;
    while (len < kNameField && h.U8(kNameAt + len) != 0) {
        std::uint8_t c = h.U8(kNameAt + len);
        if (c <= 0x20 || c == 0x7F) {
            return false;
        }
        ++len;
    }
    if (len == 0 || len == kNameField || h.S32(kPackedAt) < 0) {
        return false;
    }
    return h.U8(kMethodAt) == kOldMethod || h.S32(kOrigAt) >= 0;
}

std::uint8_t ArcOpen(OpenArchiveState& s) {
    // Leading bytes (padding, a stub of another length): the first plausible header after them.
    const std::int64_t start = s.File.Position();
    if (s.File.ReadByte() == kMarker) {
        s.File.Seek(start);
        return kArcOk;
    }
    std::array<std::uint8_t, kHeaderSize> h{};
    constexpr std::array<std::uint8_t, 1> kMarkerByte = {kMarker};
    const std::int64_t limit = start + kHeaderSearchLimit;
    for (std::int64_t p = s.File.Find(kMarkerByte, start, limit); p >= 0;
         p = s.File.Find(kMarkerByte, p + 1, limit)) {
        s.File.Seek(p);
        std::size_t got = s.File.Read(h);
        if (PlausibleHeader(Bytes(std::span<const std::uint8_t>(h.data(), got)))) {
            s.File.Seek(p);
            return kArcOk;
        }
    }
    s.File.Seek(start);
    return kArcOk;
}

std::uint8_t ArcNext(OpenArchiveState& s, ArcEntry& e) {
    const std::int64_t p = s.File.Position();
    std::array<std::uint8_t, kHeaderSize> raw{};
    if (!s.File.ReadExact(raw)) {
        return kArcEnd;  // also the two-byte end marker at the end of the file
    }
    Bytes h(raw);
    // Bytes after the last member that are no header (a trailer) end the walk.
    if (h.U8(kMarkerAt) != kMarker || h.U8(kMethodAt) == 0) {
        return kArcEnd;
    }
    const std::uint8_t method = h.U8(kMethodAt);
    e.Kind = s.Kind;
    e.Method = method;
    SetStoredName(e, h.CString(kNameAt, kNameCapacity), {.Directory = DirectoryPart::Keep});
    e.PackedSize = h.S32(kPackedAt);
    e.Stamp = h.DosStamp(kTimeAt, kDateAt);
    e.Crc = h.U16(kCrcAt);
    e.OrigSize = method == kOldMethod ? e.PackedSize : h.S32(kOrigAt);
    const std::int64_t magnitude = e.PackedSize < 0 ? -e.PackedSize : e.PackedSize;
    const auto header =
        static_cast<std::int64_t>(method == kOldMethod ? kOldHeaderSize : kHeaderSize);
    return s.File.Seek(p + magnitude + header) ? kArcOk : kArcEnd;
}

}  // namespace

const Walker kArcWalker = {KindBit(kKindArc) | KindBit(kKindPak), ArcOpen, ArcNext};

}  // namespace detail
ARC_END_NAMESPACE
