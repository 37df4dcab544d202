// ZOO: an archive header pointing at the first directory entry; each entry points at the next.

#include <array>

#include "bytes.h"
#include "walkers.h"

ARC_BEGIN_NAMESPACE
namespace detail {

namespace {

constexpr std::uint32_t kTag = 0xFDC4A7DC;
constexpr std::size_t kArchiveHeaderSize = 34;
constexpr std::size_t kArchiveTagAt = 20, kFirstEntryAt = 24;
constexpr std::size_t kEntrySize = 51;
constexpr std::size_t kTagAt = 0, kNextAt = 6, kDataAt = 10, kDateAt = 14, kTimeAt = 16,
                      kCrcAt = 18, kOrigAt = 20, kPackedAt = 24, kNameAt = 38;
constexpr std::uint8_t kReportedMethod = 1;

std::uint8_t ZooOpen(OpenArchiveState& s) {
    std::array<std::uint8_t, kArchiveHeaderSize> raw{};
    if (!s.File.ReadExact(raw)) {
        return kArcEnd;
    }
    Bytes h(raw);
    if (h.U32(kArchiveTagAt) != kTag) {
        return kArcEnd;
    }
    return s.File.Seek(h.U32(kFirstEntryAt)) ? kArcOk : kArcEnd;
}

std::uint8_t ZooNext(OpenArchiveState& s, ArcEntry& e) {
    std::array<std::uint8_t, kEntrySize> raw{};
    if (!s.File.ReadExact(raw)) {
        return kArcEnd;
    }
    Bytes h(raw);
    const bool valid = h.U32(kTagAt) == kTag && h.U32(kDataAt) != 0;
    e.Kind = kKindZoo;
    e.Method = kReportedMethod;
    e.Stamp = h.DosStamp(kTimeAt, kDateAt);
    e.Crc = h.U16(kCrcAt);
    e.OrigSize = h.S32(kOrigAt);
    e.PackedSize = h.S32(kPackedAt);
    SetStoredName(e, h.CString(kNameAt, kNameCapacity), {.Directory = DirectoryPart::Keep});
    // The walk goes on where the entry points, also after a bad entry. A position that is not
    // past this entry ends the walk at the next step (see WalkOneMember).
    const bool moved = s.File.Seek(h.U32(kNextAt));
    return (valid && moved) ? kArcOk : kArcEnd;
}

}  // namespace

const Walker kZooWalker = {KindBit(kKindZoo), ZooOpen, ZooNext};

}  // namespace detail
ARC_END_NAMESPACE
