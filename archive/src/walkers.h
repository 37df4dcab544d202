#pragma once

// One walker per format (walk_*.cpp): an archive-header step run by OpenArchive and a member
// step run by NextEntry. Both return a status (0 or 1) and leave the file at the next member
// header. A walker knows no other walker; the reader finds it by kind in the table below.

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

#include "arc/archive.h"
#include "arc/archive_file.h"
#include "arc/kinds.h"
#include "utf8.h"

ARC_BEGIN_NAMESPACE
namespace detail {

// What a walker keeps of its own between the steps of one archive (ZIP: the central
// directory); the reader holds it without knowing what it is.
class WalkerState {
  public:
    virtual ~WalkerState() = default;
};

struct OpenArchiveState;
using HeaderStep = std::uint8_t (*)(OpenArchiveState&);
using MemberStep = std::uint8_t (*)(OpenArchiveState&, ArcEntry&);

struct Walker {
    KindSet Kinds;  // the kinds it reads
    HeaderStep OpenStep;
    MemberStep NextStep;
};

// The walk of the one open archive, as the steps see it.
struct OpenArchiveState {
    ArchiveFile File;
    ArcKind Kind = kKindNone;
    const Walker* Steps = nullptr;  // the walker of Kind
    bool IsSfx = false;             // recognised by a self-extractor row
    std::int64_t LastHeader = -1;   // where the previous member header stood
    bool Ended = false;             // a step failed: the walk is over, nothing more is read
    // Set by the archive-header step of a walker that keeps state of its own.
    std::unique_ptr<WalkerState> WalkerData;
};

// The formats. Each walk_*.cpp defines its walker; a new format is one more file and its row.
extern const Walker kArcWalker;  // ARC and PAK
extern const Walker kLzhWalker;
extern const Walker kZipWalker;
extern const Walker kArjWalker;
extern const Walker kZooWalker;
extern const Walker kSqzWalker;
inline constexpr std::array<const Walker*, 6> kWalkerTable = {
    &kArcWalker, &kLzhWalker, &kZipWalker, &kArjWalker, &kZooWalker, &kSqzWalker,
};

// The walker of a kind; null for a kind that none reads.
const Walker* WalkerFor(ArcKind kind);

// How far a walker looks for its first header when it does not stand where expected (bytes
// before the archive, a self-extractor stub of unknown length).
inline constexpr std::int64_t kHeaderSearchLimit = 64 * 1024;

// How a stored name becomes ArcEntry::Name and CutOff: its directory part stripped or kept,
// "\" a separator as "/" is or an ordinary character, its bytes UTF-8 or code page 437. Name
// is the whole name cut to kNameCapacity characters (never inside a UTF-8 sequence), CutOff
// the rest.
enum class DirectoryPart { Strip, Keep };
enum class Backslash { Character, Separator };
struct NameForm {
    DirectoryPart Directory = DirectoryPart::Strip;
    Backslash Backslashes = Backslash::Character;
    bool Utf8 = false;
};
void SetStoredName(ArcEntry& e, std::string_view stored, NameForm form);

// Names are scanned eight bytes at a time: every member's name is, and they are short.
inline constexpr std::uint64_t kEveryByte = 0x0101010101010101u;
inline constexpr std::uint64_t kHighBits = 0x8080808080808080u;

inline bool HasHighBytes(std::string_view stored) {
    std::uint64_t all = 0;
    std::size_t i = 0;
    for (; i + 8 <= stored.size(); i += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, stored.data() + i, 8);
        all |= word;
    }
    for (; i < stored.size(); ++i) {
        all |= static_cast<unsigned char>(stored[i]);
    }
    return (all & kHighBits) != 0;
}

// What a stored name holds that its reading depends on: bytes above 0x7F, a "\".
struct NameBytes {
    bool High = false;
    bool Backslash = false;
};
inline NameBytes ScanName(std::string_view stored) {
    // A "\" is a zero byte of the word XOR eight backslashes.
    constexpr std::uint64_t kBackslashes = kEveryByte * static_cast<unsigned char>('\\');
    std::uint64_t all = 0, zero = 0;
    std::size_t i = 0;
    for (; i + 8 <= stored.size(); i += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, stored.data() + i, 8);
        const std::uint64_t x = word ^ kBackslashes;
        all |= word;
        zero |= (x - kEveryByte) & ~x;
    }
    bool backslash = false;
    for (; i < stored.size(); ++i) {
        all |= static_cast<unsigned char>(stored[i]);
        backslash |= stored[i] == '\\';
    }
    return {(all & kHighBits) != 0, backslash || (zero & kHighBits) != 0};
}

// Whether a name written on a Unix host is UTF-8, as the archivers there write the file
// system's names: it has bytes above 0x7F and all of it is well-formed UTF-8.
inline bool UnixNameIsUtf8(std::string_view stored) {
    return HasHighBytes(stored) && utf8::IsValid(stored);
}

}  // namespace detail
ARC_END_NAMESPACE
