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
// LZH level-3 headers (32-bit extended headers: file name, directory), end byte.
std::vector<std::uint8_t> LzhLevel3Archive(const std::vector<Member>& members,
                                           std::uint32_t unixTime, std::string_view dir);
// ARJ main header and file headers, each followed by one extended header when `withExt`
// (as the published layout has it: size, data, CRC-32, then the next size 0).
std::vector<std::uint8_t> ArjArchive(const std::vector<Member>& members, bool withExt);
// ZIP with local headers and a central directory. `descriptor`: 0 none, 1 with signature,
// 2 without (sizes zero in the local header, flag bit 3).
std::vector<std::uint8_t> ZipArchive(const std::vector<Member>& members, int descriptor);

std::uint32_t Crc32(const std::vector<std::uint8_t>& data, std::size_t from, std::size_t to);

}  // namespace arc::test
