#pragma once

// Reading an archive's member directory, one member at a time, through a reader that the caller
// owns: it holds the kind settings it was made with, the one open archive and the status of its
// last operation. A reader is used on one thread; a program that reads archives on several
// threads gives each its own.
//
//     arc::ArchiveReader reader(kinds);           // the kinds of the command line
//     arc::ArcEntry entry;                        // the caller owns the entry
//     reader.OpenArchive(path, entry);            // recognises the kind, reads the first member
//     while (reader.ArcError() == arc::kArcOk) {
//         if (!entry.Name.empty()) use(entry);    // empty names (directories) are skipped
//         reader.NextEntry(entry);
//     }
//     reader.CloseArchive();                      // always, whatever the status
//
// OpenArchive and NextEntry also return the new status. `path` is a host path, opened as given;
// its upper-cased form decides the kind by extension. Names and texts are bytes as stored in
// the archive (normally code page 437); `NameIsUtf8` says when a name is UTF-8 (a ZIP marks it,
// or an archive made on Unix holds valid UTF-8 names), so the output layer can convert. Nothing
// is decompressed and no CRC is checked.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "arc/archive_file.h"
#include "arc/kinds.h"
#include "arc/variant.h"

ARC_BEGIN_NAMESPACE

// Capacity of ArcEntry::Name, in characters (a UTF-8 sequence counts as one character).
inline constexpr std::size_t kNameCapacity = 12;

// One member as the walkers report it.
struct ArcEntry {
    ArcKind Kind = kKindNone;   // kind of the archive (1 or 6 for ARC/PAK as recognised)
    std::uint8_t Method = 0;    // packing method code per format; no tool prints it
    std::uint32_t Crc = 0;      // as stored; 16-bit CRCs zero-extended
    std::uint32_t Stamp = 0;    // DOS date (high 16 bits) and time (low 16 bits), local time
    std::int64_t OrigSize = 0;  // 32-bit fields are read signed; Zip64 sizes as stored
    std::int64_t PackedSize = 0;
    std::string Name;  // at most 12 characters; ZIP, ARJ, SQZ: directory stripped
    // What was cut off the end of the whole name to make Name (mostly nothing). Masks match the
    // whole name, WholeName(entry), so that no member is missed because its shown name is cut.
    std::string CutOff;
    bool NameIsUtf8 = false;  // both names are UTF-8 (ZIP: flag bit 11, a Unicode path field,
                              // a Unix host; ARJ and LZH: a Unix host)
};

// The member's whole name: Name and what was cut off it.
inline std::string WholeName(const ArcEntry& entry) {
    return entry.Name + entry.CutOff;
}

// Status values of ArcError().
inline constexpr std::uint8_t kArcOk = 0;
inline constexpr std::uint8_t kArcEnd = 1;           // end of directory, or any read/format failure
inline constexpr std::uint8_t kArcNotOpen = 5;       // NextEntry/CloseArchive with nothing open
inline constexpr std::uint8_t kArcInvalid = 239;     // lister: member failed ValidateEntry
inline constexpr std::uint8_t kArcNotAllowed = 240;  // kind 0 or not in AllowedKinds
// Any other value is the DOS error of a failed open: 2 file not found, 3 path not found,
// 4 too many open files, 5 access denied, 150 + n for critical error n (152 drive not ready,
// 161 read fault).

namespace detail {
struct OpenArchiveState;
}

class ArchiveReader {
  public:
    explicit ArchiveReader(KindSettings kinds = {});
    ~ArchiveReader();
    ArchiveReader(const ArchiveReader&) = delete;
    ArchiveReader& operator=(const ArchiveReader&) = delete;

    const KindSettings& Kinds() const { return kinds_; }

    // Status of the last operation; keeps its value until the next call.
    std::uint8_t ArcError() const { return error_; }

    // Opens `path` as an archive (closing a still open one first) and reads the first member.
    std::uint8_t OpenArchive(std::string_view path, ArcEntry& entry);

    // The same for the file `name` of the directory whose handle is `dirFd`, so that no path
    // length limits the open; `path` is the file's path as the program shows it and decides the
    // kind.
    std::uint8_t OpenArchiveAt(int dirFd, std::string_view name, std::string_view path,
                               ArcEntry& entry);

    // The same for a file already opened (tests, fuzzing): `path` decides the kind as above.
    std::uint8_t OpenArchiveFile(ArchiveFile file, std::string_view path, ArcEntry& entry);

    // Reads the next member into `entry`. Once the open or a step has given a status other
    // than 0, the walk is over: NextEntry reads nothing more and gives 1 until the archive is
    // closed (5 when none is open).
    std::uint8_t NextEntry(ArcEntry& entry);

    // Closes the open archive; status 5 when none is open.
    std::uint8_t CloseArchive();

    // Kind of the file just opened as `file` under `path`: by extension first (no read), then,
    // for paths containing .EXE or .COM, by the rows of SfxTable whose kind is in SfxKinds. On a
    // self-extractor match the file is left positioned at the row's Start. 0 when nothing
    // matched.
    ArcKind DetectKind(ArchiveFile& file, std::string_view path) const;

    // Whether a file under `path` can be anything but status 240 to OpenArchive: its extension
    // gives an allowed kind, or it is a program (.EXE/.COM in the path) and a self-extractor row
    // of a kind both tried and allowed exists. When not, the file need not be opened at all.
    // Like DetectKind it reads only the kind settings, so a reader that is never opened may
    // answer it for several threads at once.
    bool MayBeArchive(std::string_view path) const;

  private:
    std::uint8_t SetError(std::uint8_t status);
    std::uint8_t WalkOneMember(ArcEntry& entry);

    const KindSettings kinds_;
    std::uint8_t error_ = kArcOk;
    bool isOpen_ = false;
    std::unique_ptr<detail::OpenArchiveState> open_;  // the walk of the open archive
};

#if ARC_LISTER
// 239 for a member with a negative size or an impossible time or date (hour, minute, second,
// day or month out of range), else 0. Every year a stamp holds (1980-2107) passes. NextEntry
// applies it to every member it reads.
std::uint8_t ValidateEntry(const ArcEntry& entry);
#endif

ARC_END_NAMESPACE
