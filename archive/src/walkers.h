#pragma once

// One walker per format: an archive-header step run by OpenArchive and a member step run by
// NextEntry. Both return a status (0 or 1) and leave the file at the next member header.

#include <cstdint>

#include "library_state.h"

ARC_BEGIN_NAMESPACE
namespace detail {

// How far a walker looks for its first header when it does not stand where expected (bytes
// before the archive, a self-extractor stub of unknown length).
inline constexpr std::int64_t kHeaderSearchLimit = 64 * 1024;

using HeaderStep = std::uint8_t (*)(OpenArchiveState&);
using MemberStep = std::uint8_t (*)(OpenArchiveState&, ArcEntry&);

struct Walker {
    HeaderStep OpenStep;
    MemberStep NextStep;
};

// The walker of a kind 1..7 (ARC and PAK share one).
const Walker& WalkerFor(ArcKind kind);

std::uint8_t ZipOpen(OpenArchiveState& s);
std::uint8_t ZipNext(OpenArchiveState& s, ArcEntry& e);
std::uint8_t ArcOpen(OpenArchiveState& s);
std::uint8_t ArcNext(OpenArchiveState& s, ArcEntry& e);
std::uint8_t ZooOpen(OpenArchiveState& s);
std::uint8_t ZooNext(OpenArchiveState& s, ArcEntry& e);
std::uint8_t LzhOpen(OpenArchiveState& s);
std::uint8_t LzhNext(OpenArchiveState& s, ArcEntry& e);
std::uint8_t ArjOpen(OpenArchiveState& s);
std::uint8_t ArjNext(OpenArchiveState& s, ArcEntry& e);
std::uint8_t SqzOpen(OpenArchiveState& s);
std::uint8_t SqzNext(OpenArchiveState& s, ArcEntry& e);

// Shared by the walkers: the name rules of ArcEntry.
std::string StripDirectory(std::string_view stored);
// Cuts to kNameCapacity characters, never inside a UTF-8 sequence when `utf8`.
std::string CapName(std::string_view name, bool utf8);

}  // namespace detail
ARC_END_NAMESPACE
