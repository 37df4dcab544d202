// ZIP: members are walked by their local headers, in the order the archive stores them. The
// central directory at the end is read only when a member needs it: sizes in a data descriptor
// (flag bit 3), a first local header that does not stand where the walk starts (bytes before
// the archive, a self-extractor stub), a name whose character set the "made by" host decides.
// Where the local headers cannot go on before the directory (bytes that are no local header,
// a member whose data end cannot be told), the directory names the members that are left and
// the walk takes them from it.

#include <algorithm>
#include <array>
#include <memory>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

#include "bytes.h"
#include "utf8.h"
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
constexpr std::uint32_t kDigitalSignatureSig = 0x05054B50;
constexpr std::array<std::uint8_t, 4> kLocalSigBytes = {'P', 'K', 3, 4};
constexpr std::array<std::uint8_t, 4> kDescriptorSigBytes = {'P', 'K', 7, 8};
constexpr std::uint32_t kSize32Max = 0xFFFFFFFF;
constexpr std::uint16_t kFlagDescriptor = 1u << 3;
constexpr std::uint16_t kFlagUtf8 = 1u << 11;
// "Made by" hosts: Unix names are the file system's (UTF-8 on Linux); MS-DOS, NTFS and VFAT
// tools may separate directories with "\".
constexpr std::uint8_t kHostDos = 0, kHostUnix = 3, kHostNtfs = 11, kHostVfat = 14;
// Extra fields: Zip64 sizes, and Info-ZIP's Unicode path (version 1, CRC-32 of the stored
// name, the name in UTF-8).
constexpr std::uint16_t kZip64ExtraTag = 0x0001;
constexpr std::uint16_t kUnicodePathTag = 0x7075;
constexpr std::uint8_t kUnicodePathVersion = 1;
constexpr std::size_t kUnicodePathCrcAt = 1, kUnicodePathNameAt = 5;

// Local file header.
constexpr std::size_t kLocalSize = 30;
constexpr std::size_t kLocFlags = 6, kLocMethod = 8, kLocTime = 10, kLocDate = 12, kLocCrc = 14,
                      kLocPacked = 18, kLocOrig = 22, kLocNameLen = 26, kLocExtraLen = 28;
// Central directory header.
constexpr std::size_t kCentralSize = 46;
constexpr std::size_t kCenHost = 5, kCenFlags = 8, kCenMethod = 10, kCenTime = 12, kCenDate = 14,
                      kCenCrc = 16, kCenPacked = 20, kCenOrig = 24, kCenNameLen = 28,
                      kCenExtraLen = 30, kCenCommentLen = 32, kCenLocal = 42;
// End of central directory record, and its Zip64 forms.
constexpr std::size_t kEndSize = 22;
constexpr std::size_t kEndEntries = 10, kEndCdSize = 12, kEndCdOffset = 16;
constexpr std::size_t kLocatorSize = 20, kLocatorEnd64 = 8;
constexpr std::size_t kEnd64Size = 56, kEnd64CdSize = 40, kEnd64CdOffset = 48;
// How far from the end the end record is looked for: its comment (up to 65535 bytes) and
// some trailing bytes after the archive.
constexpr std::int64_t kEndSearch = 65535 + kEndSize + 64 * 1024;

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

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
struct ZipWalkState : WalkerState {
    bool CentralRead = false;
    std::vector<ZipCentralEntry> Central;  // in the directory's order
    std::vector<std::uint32_t> ByOffset;   // indices by LocalHeader; empty when Central is so
    std::int64_t CentralStart = -1;        // where the directory stands in the file
    std::int64_t CentralEnd = -1;          // after its last header
    std::size_t LastRank = static_cast<std::size_t>(-1);  // by offset, of the last entry found
    // What the directory's member offsets are off by where they leave out bytes put in front
    // or count a stub taken away: learned from the walk's first local header.
    std::int64_t MemberShift = 0;
    std::int64_t FirstLocal = -1;  // the walk's first local header
    std::size_t LocalMembers = 0;  // members delivered from local headers
    std::int64_t LastLocal = -1;   // the local header of the last of them
    std::uint16_t LastNameLength = 0;
    std::string LocalName;  // the buffers of the local header being read
    std::vector<std::uint8_t> LocalExtra;
    static constexpr std::size_t kLocalWalk = static_cast<std::size_t>(-1);
    // The entry the walk delivers next once the directory has taken it over: a rank (by offset)
    // where it goes on after local headers, else an index in the directory's order.
    std::size_t NextCentral = kLocalWalk;
    bool CentralByRank = false;
};

// The ZIP walk's state of the open archive, made by its archive-header step.
ZipWalkState& ZipOf(OpenArchiveState& s) {
    return static_cast<ZipWalkState&>(*s.WalkerData);
}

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

// --- extra fields ------------------------------------------------------------------------

// The data of the first extra field with `tag`; none when the fields end before one.
std::optional<std::span<const std::uint8_t>> ExtraField(std::span<const std::uint8_t> extra,
                                                        std::uint16_t tag) {
    Bytes x(extra);
    for (std::size_t at = 0; at + 4 <= x.size();) {
        const std::size_t data = at + 4;
        const std::size_t len = x.U16(at + 2);
        if (data + len > x.size()) {
            break;
        }
        if (x.U16(at) == tag) {
            return extra.subspan(data, len);
        }
        at = data + len;
    }
    return std::nullopt;
}

// Values of a Zip64 extra field for the 32-bit fields that hold 0xFFFFFFFF, in their order.
struct Zip64Sizes {
    std::int64_t Orig, Packed, Local;
};
void ApplyZip64(std::span<const std::uint8_t> extra, bool orig, bool packed, bool local,
                Zip64Sizes& sizes, bool localHeader) {
    const auto field = ExtraField(extra, kZip64ExtraTag);
    if (!field) {
        return;
    }
    // A local header's Zip64 field holds both sizes whenever it is there.
    if (localHeader && field->size() >= 16) {
        orig = packed = true;
    }
    Bytes x(*field);
    std::size_t p = 0;
    auto take = [&](bool wanted, std::int64_t& into) {
        if (wanted && p + 8 <= x.size()) {
            into = ClampOffset(x.U64(p));
            p += 8;
        }
    };
    take(orig, sizes.Orig);
    take(packed, sizes.Packed);
    take(local, sizes.Local);
}

// --- names -------------------------------------------------------------------------------

// The UTF-8 name of an Info-ZIP Unicode path field, when the field belongs to the stored name
// (its CRC-32 is the stored name's: a renaming tool that left the field behind breaks it) and
// is well-formed UTF-8 (Info-ZIP writes DEL there as the overlong C1 BF).
std::optional<std::string_view> UnicodePath(std::string_view stored,
                                            std::span<const std::uint8_t> extra) {
    const auto field = ExtraField(extra, kUnicodePathTag);
    if (!field || field->size() < kUnicodePathNameAt) {
        return std::nullopt;
    }
    Bytes f(*field);
    const auto storedBytes =
        std::span(reinterpret_cast<const std::uint8_t*>(stored.data()), stored.size());
    if (f.U8(0) != kUnicodePathVersion || f.U32(kUnicodePathCrcAt) != Crc32(storedBytes)) {
        return std::nullopt;
    }
    const auto bytes = field->subspan(kUnicodePathNameAt);
    const std::string_view name(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (!utf8::IsValid(name)) {
        return std::nullopt;
    }
    return name;
}

bool WritesBackslashes(std::uint8_t host) {
    return host == kHostDos || host == kHostNtfs || host == kHostVfat;
}

// The member's name, its directory stripped. A Unicode path field that belongs to the stored
// name gives it, UTF-8 with "\" as a separator too (WinZip writes its own there); otherwise
// the stored name, UTF-8 when flag bit 11 says so or when the archive was made on Unix and the
// bytes are valid UTF-8 (what Info-ZIP writes there), else code page 437, with "\" a separator
// when the host is MS-DOS, NTFS or VFAT. `madeBy` gives the "made by" host (none without a
// directory entry); it is asked only when it decides, for names with "\" or bytes above 0x7F.
template <typename MadeBy>
void SetName(ArcEntry& e, std::string_view stored, std::uint16_t flags,
             std::span<const std::uint8_t> extra, MadeBy madeBy) {
    const bool flaggedUtf8 = (flags & kFlagUtf8) != 0;
    if (!flaggedUtf8) {
        if (const auto unicode = UnicodePath(stored, extra)) {
            SetStoredName(e, *unicode, {.Backslashes = Backslash::Separator, .Utf8 = true});
            return;
        }
    }
    const NameBytes bytes = ScanName(stored);
    const bool backslash = bytes.Backslash;
    const bool hostDecidesUtf8 = !flaggedUtf8 && bytes.High;
    const std::optional<std::uint8_t> host =
        backslash || hostDecidesUtf8 ? madeBy() : std::optional<std::uint8_t>();
    NameForm form;
    if (backslash && host && WritesBackslashes(*host)) {
        form.Backslashes = Backslash::Separator;
    }
    form.Utf8 = flaggedUtf8 || (hostDecidesUtf8 && host == kHostUnix && UnixNameIsUtf8(stored));
    SetStoredName(e, stored, form);
}

// --- the central directory ---------------------------------------------------------------

// Where the directory stands: found from the end record (or its Zip64 form). Offsets in the
// directory count from the start of the archive data, which lies `Delta` bytes into the file
// when something (a stub) was put in front without adjusting them.
struct DirectoryPlace {
    std::int64_t Start = 0, End = 0, Delta = 0;
    std::size_t Entries = 0;  // as the end record counts them
};

std::optional<DirectoryPlace> FindDirectory(ArchiveFile& f) {
    const std::int64_t size = f.Size();
    const std::int64_t from = std::max<std::int64_t>(0, size - kEndSearch);
    std::vector<std::uint8_t> tail(static_cast<std::size_t>(size - from));
    if (!ReadAt(f, from, tail)) {
        return std::nullopt;
    }
    std::int64_t endPos = -1;
    for (std::size_t i = tail.size() >= kEndSize ? tail.size() - kEndSize + 1 : 0; i-- > 0;) {
        if (Bytes(std::span(tail).subspan(i)).U32(0) == kEndSig) {
            endPos = from + static_cast<std::int64_t>(i);
            break;
        }
    }
    if (endPos < 0) {
        return std::nullopt;
    }
    Bytes end(std::span<const std::uint8_t>(tail).subspan(static_cast<std::size_t>(endPos - from)));
    std::int64_t cdSize = end.U32(kEndCdSize);
    std::int64_t cdOffset = end.U32(kEndCdOffset);
    std::int64_t recordAfterCd = endPos;

    std::array<std::uint8_t, kLocatorSize> loc{};
    if (endPos >= static_cast<std::int64_t>(kLocatorSize) &&
        ReadAt(f, endPos - static_cast<std::int64_t>(kLocatorSize), loc) &&
        Sig(loc) == kEnd64LocatorSig) {
        std::array<std::uint8_t, kEnd64Size> e64{};
        const std::int64_t stored = ClampOffset(Bytes(loc).U64(kLocatorEnd64));
        const std::int64_t expected = endPos - static_cast<std::int64_t>(kLocatorSize + kEnd64Size);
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
        return std::nullopt;
    }
    return DirectoryPlace{cdStart, recordAfterCd, cdStart - cdOffset, end.U16(kEndEntries)};
}

// One directory header at `at`; false when none stands there.
bool ReadCentralHeader(ArchiveFile& f, std::int64_t at, std::int64_t delta, ZipCentralEntry& e,
                       std::int64_t& next) {
    std::array<std::uint8_t, kCentralSize> h{};
    if (!ReadAt(f, at, h) || Sig(h) != kCentralSig) {
        return false;
    }
    Bytes c(h);
    e.CentralAt = at;
    e.Host = c.U8(kCenHost);
    e.Flags = c.U16(kCenFlags);
    e.Method = c.U16(kCenMethod);
    e.Stamp = c.DosStamp(kCenTime, kCenDate);
    e.Crc = c.U32(kCenCrc);
    e.PackedSize = c.U32(kCenPacked);
    e.OrigSize = c.U32(kCenOrig);
    e.NameLength = c.U16(kCenNameLen);
    e.ExtraLength = c.U16(kCenExtraLen);
    std::int64_t local = c.U32(kCenLocal);
    if (e.PackedSize == kSize32Max || e.OrigSize == kSize32Max || local == kSize32Max) {
        std::vector<std::uint8_t> extra(e.ExtraLength);
        if (!ReadAt(f, at + static_cast<std::int64_t>(kCentralSize) + e.NameLength, extra)) {
            return false;
        }
        Zip64Sizes z{e.OrigSize, e.PackedSize, local};
        ApplyZip64(extra, e.OrigSize == kSize32Max, e.PackedSize == kSize32Max, local == kSize32Max,
                   z, false);
        e.OrigSize = z.Orig;
        e.PackedSize = z.Packed;
        local = z.Local;
    }
    e.LocalHeader = local + delta;
    next = at + static_cast<std::int64_t>(kCentralSize) + e.NameLength + e.ExtraLength +
           c.U16(kCenCommentLen);
    return true;
}

void ReadCentralDirectory(OpenArchiveState& s) {
    ZipWalkState& z = ZipOf(s);
    z.CentralRead = true;
    const auto place = FindDirectory(s.File);
    if (!place) {
        return;
    }
    z.CentralStart = place->Start;
    z.CentralEnd = place->Start;
    // Room for the entries the end record counts (its 16 bits are a lower bound for Zip64),
    // no more than the directory's size can hold.
    const auto fit = static_cast<std::size_t>((place->End - place->Start) /
                                              static_cast<std::int64_t>(kCentralSize));
    z.Central.reserve(std::min(place->Entries, fit));
    ZipCentralEntry e;
    for (std::int64_t at = place->Start, next = 0;
         at + static_cast<std::int64_t>(kCentralSize) <= place->End &&
         ReadCentralHeader(s.File, at, place->Delta, e, next);
         at = next) {
        z.Central.push_back(e);
        z.CentralEnd = next;
    }
    if (!std::ranges::is_sorted(z.Central, {}, &ZipCentralEntry::LocalHeader)) {
        z.ByOffset.resize(z.Central.size());
        std::iota(z.ByOffset.begin(), z.ByOffset.end(), std::uint32_t{0});
        std::ranges::stable_sort(z.ByOffset, {},
                                 [&z](std::uint32_t i) { return z.Central[i].LocalHeader; });
    }
}

void EnsureCentral(OpenArchiveState& s) {
    if (!ZipOf(s).CentralRead) {
        ReadCentralDirectory(s);
    }
}

// The directory's entries in the order of their offsets: rank k is the k-th of them.
std::size_t IndexAtRank(const ZipWalkState& z, std::size_t k) {
    return z.ByOffset.empty() ? k : static_cast<std::size_t>(z.ByOffset[k]);
}

// The rank of the first directory entry whose local header stands at or after `pos`; the
// number of entries when there is none.
std::size_t FirstRankFrom(const ZipWalkState& z, std::int64_t pos) {
    std::size_t lo = 0, hi = z.Central.size();
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        if (z.Central[IndexAtRank(z, mid)].LocalHeader < pos) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    return lo;
}

// The first directory entry, by offset, whose local header stands at or after `pos`.
std::size_t FirstCentralFrom(const ZipWalkState& z, std::int64_t pos) {
    const std::size_t k = FirstRankFrom(z, pos);
    return k < z.Central.size() ? IndexAtRank(z, k) : kNone;
}

bool CentralNameIs(ArchiveFile& f, const ZipCentralEntry& c, std::string_view name) {
    if (c.NameLength != name.size()) {
        return false;
    }
    std::string stored(c.NameLength, '\0');
    return ReadAt(f, c.CentralAt + static_cast<std::int64_t>(kCentralSize),
                  std::span(reinterpret_cast<std::uint8_t*>(stored.data()), stored.size())) &&
           stored == name;
}

// The rank of the directory entry whose local header stands at `pos` by the directory's own
// offsets; kNone when none does.
std::size_t RankAt(const ZipWalkState& z, std::int64_t pos) {
    // The walk goes through the members in the order of their offsets: the entry after the
    // last one found is nearly always the next, and needs no search.
    std::size_t rank = z.LastRank + 1;
    if (rank >= z.Central.size() || z.Central[IndexAtRank(z, rank)].LocalHeader != pos) {
        rank = FirstRankFrom(z, pos);
    }
    return rank < z.Central.size() && z.Central[IndexAtRank(z, rank)].LocalHeader == pos ? rank
                                                                                         : kNone;
}

// A directory entry that belongs to a local header: its index, and its rank when it was found
// by offset.
struct CentralMatch {
    std::size_t Index = kNone;
    std::size_t Rank = kNone;
};

// The directory entry of the local header at `pos` (the walk's `order`th member, named `name`):
// by its offset; where the offsets leave out bytes put in front or count a stub taken away, by
// the offset they are all off by, which the walk's first local header tells (when the names
// agree); else by order (the walk's `order`th member is the directory's) if the names agree.
CentralMatch MatchCentral(OpenArchiveState& s, std::int64_t pos, std::size_t order,
                          std::string_view name) {
    EnsureCentral(s);
    ZipWalkState& z = ZipOf(s);
    const auto byOffset = [&z](std::size_t rank) {
        z.LastRank = rank;
        return CentralMatch{IndexAtRank(z, rank), rank};
    };
    if (const std::size_t rank = RankAt(z, pos - z.MemberShift); rank != kNone) {
        return byOffset(rank);
    }
    if (!z.Central.empty() && z.FirstLocal >= 0) {
        const std::int64_t shift = z.FirstLocal - z.Central[IndexAtRank(z, 0)].LocalHeader;
        const std::size_t rank = shift != z.MemberShift ? RankAt(z, pos - shift) : kNone;
        if (rank != kNone && CentralNameIs(s.File, z.Central[IndexAtRank(z, rank)], name)) {
            z.MemberShift = shift;
            return byOffset(rank);
        }
    }
    if (order < z.Central.size() && CentralNameIs(s.File, z.Central[order], name)) {
        return CentralMatch{order, kNone};
    }
    return {};
}

// --- members from the central directory --------------------------------------------------

// Delivers the directory entry the walk is at. The file is left at the directory's n-th header
// after the walk's n-th step there, whatever order it goes in, so that every step starts
// further on than the one before.
std::uint8_t CentralStep(OpenArchiveState& s, ArcEntry& e) {
    ZipWalkState& z = ZipOf(s);
    if (z.NextCentral >= z.Central.size()) {
        return kArcEnd;
    }
    const std::size_t at = z.CentralByRank ? IndexAtRank(z, z.NextCentral) : z.NextCentral;
    ++z.NextCentral;
    const ZipCentralEntry& c = z.Central[at];
    std::vector<std::uint8_t> nameAndExtra(std::size_t{c.NameLength} + c.ExtraLength);
    if (!ReadAt(s.File, c.CentralAt + static_cast<std::int64_t>(kCentralSize), nameAndExtra)) {
        return kArcEnd;
    }
    e.Kind = kKindZip;
    e.Method = static_cast<std::uint8_t>(c.Method & 0xFF);
    e.Stamp = c.Stamp;
    e.Crc = c.Crc;
    e.PackedSize = c.PackedSize;
    e.OrigSize = c.OrigSize;
    const std::string_view stored(reinterpret_cast<const char*>(nameAndExtra.data()), c.NameLength);
    SetName(e, stored, c.Flags, std::span(nameAndExtra).subspan(c.NameLength),
            [&c] { return std::optional<std::uint8_t>(c.Host); });
    const std::int64_t next =
        z.NextCentral < z.Central.size() ? z.Central[z.NextCentral].CentralAt : z.CentralEnd;
    return s.File.Seek(next) ? kArcOk : kArcEnd;
}

// Whether a record of the central directory (or of its end) begins at `pos`.
bool DirectoryRecordAt(ArchiveFile& f, std::int64_t pos) {
    std::array<std::uint8_t, 4> b{};
    if (!ReadAt(f, pos, b)) {
        return false;
    }
    const std::uint32_t sig = Sig(b);
    return sig == kCentralSig || sig == kEndSig || sig == kEnd64Sig || sig == kDigitalSignatureSig;
}

// The local headers cannot go on at `p`. When p lies before the central directory (junk
// between members, a member whose data end is unknown), the walk goes on with the entries the
// directory names after the last member delivered: those after it by offset, whatever order
// the directory lists them in (or, when the offsets fit no local header, those after it in the
// directory's order); otherwise the archive ends here.
std::uint8_t ContinueWithCentral(OpenArchiveState& s, ArcEntry& e, std::int64_t p) {
    if (DirectoryRecordAt(s.File, p)) {
        return kArcEnd;  // the usual end: the walk has come to the directory
    }
    EnsureCentral(s);
    ZipWalkState& z = ZipOf(s);
    if (z.Central.empty() || p >= z.CentralStart) {
        return kArcEnd;
    }
    z.NextCentral = 0;
    if (z.LocalMembers > 0) {
        std::string name(z.LastNameLength, '\0');
        ReadAt(s.File, z.LastLocal + static_cast<std::int64_t>(kLocalSize),
               std::span(reinterpret_cast<std::uint8_t*>(name.data()), name.size()));
        const CentralMatch last = MatchCentral(s, z.LastLocal, z.LocalMembers - 1, name);
        z.CentralByRank = last.Rank != kNone;
        z.NextCentral = z.CentralByRank       ? last.Rank + 1
                        : last.Index != kNone ? last.Index + 1
                                              : z.LocalMembers;
    }
    return CentralStep(s, e);
}

// --- members from local headers ----------------------------------------------------------

// A local header as read; name and extra field live in buffers of the walk that every member
// reuses.
struct LocalMember {
    std::string& Name;  // as stored
    std::vector<std::uint8_t>& Extra;
    std::int64_t At = 0;
    std::uint16_t Flags = 0;
    std::int64_t DataStart = 0;
    bool Zip64 = false;
};

bool LocalHeaderAt(ArchiveFile& f, std::int64_t pos) {
    std::array<std::uint8_t, 4> sig{};
    return ReadAt(f, pos, sig) && Sig(sig) == kLocalSig;
}

// Reads the local header at `p` and the entry's fields it holds; false when no local header
// stands there.
bool ReadLocalHeader(ArchiveFile& f, std::int64_t p, LocalMember& m, ArcEntry& e) {
    std::array<std::uint8_t, kLocalSize> h{};
    if (!ReadAt(f, p, h) || Sig(h) != kLocalSig) {
        return false;
    }
    Bytes l(h);
    m.At = p;
    m.Flags = l.U16(kLocFlags);
    m.Name.resize(l.U16(kLocNameLen));
    m.Extra.resize(l.U16(kLocExtraLen));
    if (!f.ReadExact(std::span(reinterpret_cast<std::uint8_t*>(m.Name.data()), m.Name.size())) ||
        !f.ReadExact(m.Extra)) {
        return false;
    }
    m.DataStart = p + static_cast<std::int64_t>(kLocalSize + m.Name.size() + m.Extra.size());
    e.Kind = kKindZip;
    e.Method = static_cast<std::uint8_t>(l.U16(kLocMethod) & 0xFF);
    e.Stamp = l.DosStamp(kLocTime, kLocDate);
    e.Crc = l.U32(kLocCrc);
    e.PackedSize = l.U32(kLocPacked);
    e.OrigSize = l.U32(kLocOrig);
    if (e.PackedSize == kSize32Max || e.OrigSize == kSize32Max) {
        Zip64Sizes z{e.OrigSize, e.PackedSize, 0};
        ApplyZip64(m.Extra, e.OrigSize == kSize32Max, e.PackedSize == kSize32Max, false, z, true);
        e.OrigSize = z.Orig;
        e.PackedSize = z.Packed;
        m.Zip64 = true;
    }
    return true;
}

bool IsRecordSignature(Bytes b, std::size_t at) {
    if (b.U8(at) != 'P' || b.U8(at + 1) != 'K') {
        return false;
    }
    std::uint32_t sig = b.U32(at);
    return sig == kLocalSig || sig == kCentralSig || sig == kEndSig || sig == kEnd64Sig ||
           sig == kDescriptorSig || sig == kDigitalSignatureSig;
}

// Length of the data descriptor at `pos`: with or without its signature, with 32- or 64-bit
// sizes. The form is the one after which the next record begins.
std::int64_t DescriptorLength(ArchiveFile& f, std::int64_t pos, std::uint32_t crc, bool zip64) {
    std::array<std::uint8_t, 28> b{};
    f.Seek(pos);
    const std::size_t got = f.Read(b);
    Bytes d(std::span<const std::uint8_t>(b.data(), got));
    const bool signature = d.U32(0) == kDescriptorSig && !(d.U32(0) == crc && d.U32(4) != crc);
    const std::array<std::size_t, 2> forms =
        signature ? std::array<std::size_t, 2>{16, 24} : std::array<std::size_t, 2>{12, 20};
    for (std::size_t len : forms) {
        if (len + 4 <= got && IsRecordSignature(d, len)) {
            return static_cast<std::int64_t>(len);
        }
    }
    return static_cast<std::int64_t>(forms[zip64 ? 1 : 0]);
}

// Without a directory entry: the signed descriptor whose compressed size is its distance from
// the data start, found by a scan through the read buffer.
bool FindDescriptor(ArchiveFile& f, std::int64_t dataStart, bool zip64, ArcEntry& e) {
    const std::int64_t end = f.Size();
    for (std::int64_t q = f.Find(kDescriptorSigBytes, dataStart, end); q >= 0;
         q = f.Find(kDescriptorSigBytes, q + 1, end)) {
        std::array<std::uint8_t, 24> b{};
        f.Seek(q);
        const std::size_t got = f.Read(b);
        Bytes d(std::span<const std::uint8_t>(b.data(), got));
        // A Zip64 member's descriptor has 64-bit sizes, whose low half alone would match too.
        const auto distance = static_cast<std::uint64_t>(q - dataStart);
        if (zip64 && got >= 24 && d.U64(8) == distance) {
            e.Crc = d.U32(4);
            e.PackedSize = ClampOffset(d.U64(8));
            e.OrigSize = ClampOffset(d.U64(16));
            return true;
        }
        if (!zip64 && got >= 16 && d.U32(8) == distance) {
            e.Crc = d.U32(4);
            e.PackedSize = d.U32(8);
            e.OrigSize = d.U32(12);
            return true;
        }
    }
    return false;
}

// Where the record after the member's data begins, or -1 when that cannot be told.
std::int64_t LocalMemberEnd(OpenArchiveState& s, const LocalMember& m, ArcEntry& e) {
    if ((m.Flags & kFlagDescriptor) == 0) {
        return m.DataStart + e.PackedSize;
    }
    // Streamed member: the real sizes and CRC follow the data; the directory has them too.
    // Without a directory entry: sizes the local header holds after all, or else the
    // descriptor found after the data.
    ZipWalkState& z = ZipOf(s);
    const std::size_t i = MatchCentral(s, m.At, z.LocalMembers, m.Name).Index;
    if (i != kNone) {
        const ZipCentralEntry& c = z.Central[i];
        e.Crc = c.Crc;
        e.PackedSize = c.PackedSize;
        e.OrigSize = c.OrigSize;
    } else if (e.PackedSize == 0 && !FindDescriptor(s.File, m.DataStart, m.Zip64, e)) {
        return -1;
    }
    const std::int64_t dataEnd = m.DataStart + e.PackedSize;
    const bool zip64 = m.Zip64 || e.PackedSize >= kSize32Max || e.OrigSize >= kSize32Max;
    return dataEnd + DescriptorLength(s.File, dataEnd, e.Crc, zip64);
}

std::uint8_t ZipOpen(OpenArchiveState& s) {
    s.WalkerData = std::make_unique<ZipWalkState>();
    ArchiveFile& f = s.File;
    const std::int64_t start = f.Position();
    if (LocalHeaderAt(f, start)) {
        return f.Seek(start) ? kArcOk : kArcEnd;
    }
    // Not at the start: the first member the central directory names at or after it.
    EnsureCentral(s);
    ZipWalkState& z = ZipOf(s);
    const std::size_t first = FirstCentralFrom(z, start);
    if (first != kNone && LocalHeaderAt(f, z.Central[first].LocalHeader)) {
        return f.Seek(z.Central[first].LocalHeader) ? kArcOk : kArcEnd;
    }
    if (!z.Central.empty()) {
        // The offsets lead to no local header: the directory names the members.
        z.NextCentral = 0;
        return f.Seek(z.Central.front().CentralAt) ? kArcOk : kArcEnd;
    }
    if (s.IsSfx) {
        // A stub whose archive has no readable directory: the first local header after it.
        const std::int64_t at = f.Find(kLocalSigBytes, start, start + kHeaderSearchLimit);
        if (at >= 0) {
            return f.Seek(at) ? kArcOk : kArcEnd;
        }
    }
    f.Seek(start);
    return kArcOk;  // the member step then finds no local header and ends the walk
}

std::uint8_t ZipNext(OpenArchiveState& s, ArcEntry& e) {
    ZipWalkState& z = ZipOf(s);
    if (z.NextCentral != ZipWalkState::kLocalWalk) {
        return CentralStep(s, e);
    }
    const std::int64_t p = s.File.Position();
    LocalMember m{z.LocalName, z.LocalExtra};
    if (!ReadLocalHeader(s.File, p, m, e)) {
        return ContinueWithCentral(s, e, p);
    }
    if (z.FirstLocal < 0) {
        z.FirstLocal = p;
    }
    SetName(e, m.Name, m.Flags, m.Extra, [&] {
        const std::size_t i = MatchCentral(s, p, z.LocalMembers, m.Name).Index;
        return i != kNone ? std::optional<std::uint8_t>(z.Central[i].Host) : std::nullopt;
    });
    const std::int64_t next = LocalMemberEnd(s, m, e);
    if (next < 0) {
        return ContinueWithCentral(s, e, p);
    }
    z.LocalMembers += 1;
    z.LastLocal = p;
    z.LastNameLength = static_cast<std::uint16_t>(m.Name.size());
    return s.File.Seek(next) ? kArcOk : kArcEnd;
}

}  // namespace

const Walker kZipWalker = {KindBit(kKindZip), ZipOpen, ZipNext};

}  // namespace detail
ARC_END_NAMESPACE
