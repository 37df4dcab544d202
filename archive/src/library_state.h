#pragma once

// The library's state: the one open archive, the kind settings and the status byte. All of it
// lives in one object per variant and thread (State()), as the tools expect a single open
// archive and settings that hold for every call after them.

#include <cstdint>
#include <string>
#include <vector>

#include "arc/archive.h"
#include "arc/archive_file.h"
#include "arc/kinds.h"

ARC_BEGIN_NAMESPACE
namespace detail {

// One member of a ZIP central directory.
struct ZipCentralEntry {
    std::int64_t LocalHeader = 0;  // where its local header stands in the file
    std::int64_t CentralAt = 0;    // where its central header stands (the name follows at 46)
    std::uint32_t Crc = 0;
    std::int64_t PackedSize = 0;
    std::int64_t OrigSize = 0;
    std::uint32_t Stamp = 0;
    std::uint16_t Flags = 0;
    std::uint16_t Method = 0;
    std::uint8_t Host = 0;  // the "made by" host (3 Unix)
    std::uint16_t NameLength = 0;
    std::uint16_t ExtraLength = 0;
};

// The ZIP walk: local headers first; the central directory is read only when a member needs
// it, and takes over the walk when the local headers cannot go on.
struct ZipWalkState {
    bool CentralRead = false;
    std::vector<ZipCentralEntry> Central;  // in the directory's order
    std::vector<std::uint32_t> ByOffset;   // indices by LocalHeader; empty when Central is so
    std::int64_t CentralStart = -1;        // where the directory stands in the file
    std::int64_t CentralEnd = -1;          // after its last header
    std::size_t LastRank = static_cast<std::size_t>(-1);  // by offset, of the last entry found
    std::size_t LocalMembers = 0;                         // members delivered from local headers
    std::int64_t LastLocal = -1;                          // the local header of the last of them
    std::uint16_t LastNameLength = 0;
    std::string LocalName;  // the buffers of the local header being read
    std::vector<std::uint8_t> LocalExtra;
    static constexpr std::size_t kLocalWalk = static_cast<std::size_t>(-1);
    std::size_t NextCentral = kLocalWalk;  // the directory entry the walk delivers next
};

struct OpenArchiveState {
    ArchiveFile File;
    ArcKind Kind = kKindNone;
    bool IsSfx = false;            // recognised by a self-extractor row
    std::int64_t LastHeader = -1;  // where the previous member header stood
    bool Ended = false;            // a step failed: the walk is over, nothing more is read
    ZipWalkState Zip;
};

struct LibraryState {
    KindSet AllowedKinds = kAllKinds;
#if ARC_LISTER
    KindSet SfxKinds = kAllKinds;
#else
    KindSet SfxKinds = kNoKinds;
#endif
    std::uint8_t ArcError = kArcOk;
    bool IsOpen = false;
    OpenArchiveState Open;
};

LibraryState& State();

// The kind that the extension test of DetectKind gives for an upper-cased path.
ArcKind ExtensionKind(const std::string& upperPath);

}  // namespace detail
ARC_END_NAMESPACE
