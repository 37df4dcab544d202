#pragma once

// The library's state: the one open archive, the kind settings and the status byte. All of it
// lives in one object per variant (State()), as the tools expect a single open archive and
// global settings.

#include <cstdint>
#include <vector>

#include "arc/archive.h"
#include "arc/archive_file.h"
#include "arc/kinds.h"

ARC_BEGIN_NAMESPACE
namespace detail {

// One member of a ZIP central directory, by the position of its local header in the file.
struct ZipCentralEntry {
    std::int64_t LocalHeader = 0;
    std::uint32_t Crc = 0;
    std::int64_t PackedSize = 0;
    std::int64_t OrigSize = 0;
};

struct OpenArchiveState {
    ArchiveFile File;
    ArcKind Kind = kKindNone;
    bool IsSfx = false;            // recognised by a self-extractor row
    std::int64_t LastHeader = -1;  // where the previous member header stood
    bool Ended = false;            // a step failed: the walk is over, nothing more is read
    // ZIP: the central directory, read only when a member needs it.
    bool ZipCentralRead = false;
    std::vector<ZipCentralEntry> ZipCentral;  // sorted by LocalHeader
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
