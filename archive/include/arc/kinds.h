#pragma once

// Archive kinds and their recognition: by the extension at the end of a path, and for programs
// (.EXE/.COM) by the signature bytes of known self-extractor stubs. Recognition that depends on
// the kind settings (DetectKind, MayBeArchive) is asked of a reader (archive.h).

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "arc/variant.h"

ARC_BEGIN_NAMESPACE

class ArchiveFile;

// 8-bit kind code of an archive.
using ArcKind = std::uint8_t;
inline constexpr ArcKind kKindNone = 0;
inline constexpr ArcKind kKindArc = 1;
inline constexpr ArcKind kKindLzh = 2;
inline constexpr ArcKind kKindZip = 3;
inline constexpr ArcKind kKindArj = 4;
inline constexpr ArcKind kKindZoo = 5;
inline constexpr ArcKind kKindPak = 6;
inline constexpr ArcKind kKindSqz = 7;
inline constexpr ArcKind kLastKind = 7;

// A set of kinds in one byte, bit n for kind n.
using KindSet = std::uint8_t;
inline constexpr KindSet kNoKinds = 0x00;
inline constexpr KindSet kAllKinds = 0xFE;  // {1..7}

constexpr KindSet KindBit(ArcKind kind) {
    return kind <= kLastKind ? static_cast<KindSet>(1u << kind) : 0;
}
constexpr bool InSet(KindSet set, ArcKind kind) {
    return (set & KindBit(kind)) != 0;
}

// The kind settings of a reader (ArchiveReader, archive.h), given when it is made.
// AllowedKinds: the kinds OpenArchive accepts. SfxKinds: the kinds whose self-extractor rows
// DetectKind tries. The defaults are the initial settings of the variant: every kind allowed;
// the lister tries every self-extractor row, the finder none.
struct KindSettings {
    KindSet AllowedKinds = kAllKinds;
    KindSet SfxKinds = ARC_LISTER ? kAllKinds : kNoKinds;
};

// One row of the self-extractor table. A marker is compared byte for byte at its offset.
struct SfxSignature {
    std::string_view Ext;  // shown by the methods list only
    ArcKind Kind;
    std::int32_t Start;  // where the archive data begins; 0: search for it (see README)
    std::string_view Title;
    std::string_view Mark1;
    std::int32_t Mark1Pos;
    std::string_view Mark2;
    std::int32_t Mark2Pos;
};
inline constexpr int kSfxRows = 19;
extern const std::array<SfxSignature, kSfxRows> SfxTable;

// A row of the extension tables. Lister patterns: "?" any character, "%" a digit, "&" a letter
// A-Z, "*" the whole extension; anything else stands for itself. The finder's rows are plain
// extensions.
struct ExtPattern {
    std::string_view Pattern;
    ArcKind Kind;
};

#if ARC_LISTER
extern const std::array<ExtPattern, 9> ExtPatternTable;

// Kind of a four-character text, normally "." and an extension (upper case); 0 when none.
ArcKind ExtKind(std::string_view text);

// Display text of a kind (at most 11 characters); six blanks for 0 and unknown codes.
std::string_view KindName(ArcKind kind);
#else
// The first eight rows of the lister's table, without the volume pattern.
extern const std::array<ExtPattern, 8> ExtTable;
#endif

// Whether marker 1 or 2 of `row` stands at its offset in `file`. A short read is a non-match.
bool SfxMatch(const SfxSignature& row, int marker, ArchiveFile& file);

// The methods list (-m switch) as lines of code page 437 bytes without line ends; the caller's
// output layer writes them (and adds its line ends).
void ListSfxTable(const std::function<void(std::string_view line)>& writeLine);

ARC_END_NAMESPACE
