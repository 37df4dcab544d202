// SQZ: an 8-byte archive header, then typed blocks; file headers carry the name length in their
// type byte.

#include <array>
#include <vector>

#include "bytes.h"
#include "walkers.h"

// Finds an SQZ archive by its signature and walks its blocks, delivering one entry per file
// header. The open step leaves the file just past the archive header, on the first block's type
// byte. Each later step starts on a type byte, passes over blocks that are not files, fills the
// entry from the next file header and skips the member's data. The file position is the only state
// carried between steps, so it must stand on a type byte whenever a step succeeds.
ARC_BEGIN_NAMESPACE
namespace detail {

namespace {

constexpr std::string_view kSignature = "HLSQZ";
constexpr std::size_t kArchiveHeaderSize = 8;
enum BlockType : int {
    kEndBlock = 0,
    kCommentBlock = 1,
    kPasswordBlock = 2,
    kSizedBlock = 3,
    kFirstFileType = 18,  // 18 + the name length
};
constexpr std::size_t kCommentSize = 9, kCommentSkipAt = 2;
constexpr std::size_t kPasswordSize = 6;
constexpr std::size_t kFileFixedSize = 19;
// Offsets count from the byte after the type byte, which has been read by then.
constexpr std::size_t kMethodAt = 1, kPackedAt = 2, kOrigAt = 6, kTimeAt = 10, kDateAt = 12,
                      kCrcAt = 15;

std::uint8_t SqzOpen(OpenArchiveState& s) {
    // The archive header starts with its signature; leading bytes before it are passed over.
    const std::int64_t start = s.File.Position();
    const auto signature =
        std::span(reinterpret_cast<const std::uint8_t*>(kSignature.data()), kSignature.size());
    const std::int64_t at = s.File.Find(signature, start, start + kHeaderSearchLimit);
    if (at < 0) {
        return kArcEnd;
    }
    // Read only to move past the header, signature included; its bytes are not examined.
    std::array<std::uint8_t, kArchiveHeaderSize> h{};
    return (s.File.Seek(at) && s.File.ReadExact(h)) ? kArcOk : kArcEnd;
}

std::uint8_t SqzNext(OpenArchiveState& s, ArcEntry& e) {
    ArchiveFile& f = s.File;
    for (;;) {
        // Kept as int so that a negative result differs from the byte values 0 to 255.
        const int type = f.ReadByte();
        if (type < 0 || type == kEndBlock) {
            return kArcEnd;
        }
        if (type == kCommentBlock) {
            std::array<std::uint8_t, kCommentSize> c{};
            if (!f.ReadExact(c) || !f.Skip(Bytes(c).U16(kCommentSkipAt))) {
                return kArcEnd;
            }
        } else if (type == kPasswordBlock) {
            std::array<std::uint8_t, kPasswordSize> pw{};
            if (!f.ReadExact(pw)) {
                return kArcEnd;
            }
        } else if (type == kSizedBlock) {
            std::array<std::uint8_t, 2> sz{};
            if (!f.ReadExact(sz)) {
                return kArcEnd;
            }
            const int size = Bytes(sz).U16(0);
            if (size < 2) {  // the size counts its own two bytes; less would not move on
                return kArcEnd;
            }
            if (!f.Skip(size - 2)) {
                return kArcEnd;
            }
        } else if (type >= kFirstFileType) {
            // Type 30 means a 12-character name: 19 + 30 - 18 = 31 bytes, the name being the last
            // 12. Type 18 gives an empty name.
            std::vector<std::uint8_t> raw(kFileFixedSize + static_cast<std::size_t>(type) -
                                          kFirstFileType);
            if (!f.ReadExact(raw)) {
                return kArcEnd;
            }
            Bytes h(raw);
            e.Kind = kKindSqz;
            e.Method = h.U8(kMethodAt);
            e.PackedSize = h.S32(kPackedAt);
            e.OrigSize = h.S32(kOrigAt);
            e.Stamp = h.DosStamp(kTimeAt, kDateAt);
            e.Crc = h.U32(kCrcAt);
            const std::string stored(raw.begin() + kFileFixedSize, raw.end());
            SetStoredName(e, stored, {});
            // A negative size is skipped by its magnitude, so the walk cannot go backwards; the
            // entry keeps the sign.
            const std::int64_t magnitude = e.PackedSize < 0 ? -e.PackedSize : e.PackedSize;
            return f.Skip(magnitude) ? kArcOk : kArcEnd;
        }
        // Types 4 to 17 carry nothing further.
    }
}

}  // namespace

const Walker kSqzWalker = {KindBit(kKindSqz), SqzOpen, SqzNext};

}  // namespace detail
ARC_END_NAMESPACE
