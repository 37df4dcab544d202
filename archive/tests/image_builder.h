#pragma once

// Builds archive images byte by byte from the published layouts, for the formats that have no
// archiver on this system (ZOO, SQZ, PAK, ARC method 1, LZH level 3) and for layouts the
// archivers here do not write (self-extractor stubs, ZIP descriptors without signature, Zip64,
// ARJ extended headers).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace arc::test {

class Image {
  public:
    Image& U8(std::uint32_t v);
    Image& U16(std::uint32_t v);
    Image& U32(std::uint32_t v);
    Image& U64(std::uint64_t v);
    Image& Text(std::string_view s);  // bytes as given, no terminator
    Image& Zeros(std::size_t n);
    Image& Append(const std::vector<std::uint8_t>& b);
    Image& PadTo(std::size_t size);                    // zeros up to `size`
    void Put(std::size_t at, std::string_view bytes);  // overwrites (grows with zeros)
    void Put32(std::size_t at, std::uint32_t v);
    std::size_t size() const { return bytes_.size(); }
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }

  private:
    std::vector<std::uint8_t> bytes_;
};

// DOS stamp of a local date and time.
std::uint32_t Stamp(int year, int month, int day, int hour, int minute, int second);

struct Member {
    std::string Name;
    std::string Data;  // stored as is; sizes below are what the header claims
    std::int32_t OrigSize;
    std::uint32_t Stamp;
    std::uint32_t Crc;
    std::uint8_t Method;
};

// ZOO: archive header, type-1 directory entries chained by their next positions, and the
// terminating entry (data position 0).
std::vector<std::uint8_t> ZooArchive(const std::vector<Member>& members);
// SQZ: signature header, an optional comment block and a sized block, file headers, end byte.
std::vector<std::uint8_t> SqzArchive(const std::vector<Member>& members, bool withBlocks);
// ARC/PAK: 29-byte headers (25 for method 1), the 0x1A 0x00 end marker.
std::vector<std::uint8_t> ArcArchive(const std::vector<Member>& members);
// LZH level-3 headers (32-bit extended headers: file name, directory), end byte. A member's
// Method, when it is a printable character, is the letter of its method id (-lh?-); else
// -lh0-.
std::vector<std::uint8_t> LzhLevel3Archive(const std::vector<Member>& members,
                                           std::uint32_t unixTime, std::string_view dir);
// The same with level-2 headers (16-bit extended headers) and the OS id `os` ('U' Unix, 'M'
// MS-DOS, 0 generic). A member of method 'd' whose name holds "|" is a symbolic link as LHa
// for UNIX stores it: -lhd-, no data, "name|target" in the file name header.
std::vector<std::uint8_t> LzhLevel2Archive(const std::vector<Member>& members,
                                           std::uint32_t unixTime, std::string_view dir,
                                           std::uint8_t os);
// ARJ main header and file headers, each followed by one extended header when `withExt`
// (as the published layout has it: size, data, CRC-32, then the next size 0), written on the
// host `host` (0 MS-DOS; 2 Unix, whose date-time field holds a Unix time: the members' Stamp).
std::vector<std::uint8_t> ArjArchive(const std::vector<Member>& members, bool withExt,
                                     std::uint8_t host = 0);
// How ZipArchive lays out its archive.
struct ZipLayout {
    // 0 no data descriptor, 1 with signature, 2 without (flag bit 3, sizes zero in the local
    // header).
    int Descriptor = 0;
    // Sizes 0xFFFFFFFF with a Zip64 extra field (local and central header), 64-bit sizes in
    // the data descriptor.
    bool Zip64 = false;
    // Bytes before the first member, and which offsets count them.
    std::string Prefix;
    enum class PrefixIn {
        AllOffsets,
        NoOffsets,
        EndRecordOnly
    } PrefixOffsets = PrefixIn::AllOffsets;
    // Added to every member's offset in the directory (a stub taken away without adjusting
    // them).
    std::int64_t MemberOffsetShift = 0;
    // By member: bytes after its data (and descriptor); the offsets count them.
    std::vector<std::string> JunkAfter;
    std::uint8_t Host = 0;  // "made by" host: 0 MS-DOS, 3 Unix, 11 NTFS, 14 VFAT, 19 OS X
    // The members in the order the directory lists them (a permutation of their indices);
    // empty: as they stand.
    std::vector<std::size_t> DirectoryOrder;
    std::uint16_t Flags = 0;                       // added to every member's flags (bit 11: UTF-8)
    std::vector<std::vector<std::uint8_t>> Extra;  // by member: extra field of both headers
};
// ZIP with local headers and a central directory.
std::vector<std::uint8_t> ZipArchive(const std::vector<Member>& members, const ZipLayout& layout);
// The same with only a descriptor form (see ZipLayout::Descriptor).
std::vector<std::uint8_t> ZipArchive(const std::vector<Member>& members, int descriptor);
// An Info-ZIP Unicode path extra field (0x7075): version 1, the CRC-32 of the name stored in
// the header, the UTF-8 name.
std::vector<std::uint8_t> UnicodePathField(std::string_view storedName, std::string_view utf8);

// Names as archivers that no tool here imitates store them, dated 1995-03-05 14:30:
// WinZip's stored names in code page 437 with "/", and Unicode path fields with "\" (the
// directory \x84/ as "ä\", \x84/\x81.txt as "ä\ü.txt"), beside readme.txt, b.txt and c.dat.
std::vector<std::uint8_t> WinZipBackslashPaths();
// A ZIP made on `host` (0 MS-DOS, 11 NTFS, 14 VFAT) with "\" as separator: the directory
// dir\sub\, dir\sub\deep.txt and dir\readme-first.txt.
std::vector<std::uint8_t> ZipBackslashNames(std::uint8_t host);
// LHa for UNIX, level 2, OS 'U', dated 2001-02-03 04:05:06 UTC: readme-first.txt, the link
// link.txt -> readme-first.txt, and d/😀smile.txt (UTF-8).
std::vector<std::uint8_t> LzhUnixLinkAndNames();

std::uint32_t Crc32(const std::vector<std::uint8_t>& data, std::size_t from, std::size_t to);

}  // namespace arc::test
