/*
 * Assembles archives in memory for the tests. Image appends little-endian fields to a byte vector,
 * and the function for each format writes headers, member data and an end mark through it. Offsets
 * are taken from the image's current size, so they must be read at the right moment between two
 * writes. Header checksums are computed over bytes already built, while a member's CRC and
 * original size are copied from Member as given, so a caller may claim values that do not fit the
 * data. The last functions feed fixed members to these builders to get ready-made sample archives.
 */
#include "image_builder.h"

#include <array>

namespace arc::test {

// Keeps only the low 8 bits, so the wider writers can pass shifted values without masking.
Image& Image::U8(std::uint32_t v) {
    bytes_.push_back(static_cast<std::uint8_t>(v));
    return *this;
}
Image& Image::U16(std::uint32_t v) {
    return U8(v).U8(v >> 8);
}
// The low half goes first at each width, which gives little-endian bytes on any host:
// U32(0x12345678) appends 78 56 34 12.
Image& Image::U32(std::uint32_t v) {
    return U16(v).U16(v >> 16);
}
Image& Image::U64(std::uint64_t v) {
    return U32(static_cast<std::uint32_t>(v)).U32(static_cast<std::uint32_t>(v >> 32));
}
Image& Image::Text(std::string_view s) {
    for (char c : s) {
        U8(static_cast<std::uint8_t>(c));
    }
    return *this;
}
Image& Image::Zeros(std::size_t n) {
    bytes_.insert(bytes_.end(), n, 0);
    return *this;
}
Image& Image::Append(const std::vector<std::uint8_t>& b) {
    bytes_.insert(bytes_.end(), b.begin(), b.end());
    return *this;
}
// Only grows: an image already longer than `size` keeps its length, which lets Put call this
// before overwriting bytes in the middle.
Image& Image::PadTo(std::size_t size) {
    if (bytes_.size() < size) {
        bytes_.resize(size, 0);
    }
    return *this;
}
void Image::Put(std::size_t at, std::string_view bytes) {
    // The target range must exist before it is indexed: two bytes put at 6 in an empty image make
    // it 8 long, with six zeros in front.
    PadTo(at + bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes_[at + i] = static_cast<std::uint8_t>(bytes[i]);
    }
}
void Image::Put32(std::size_t at, std::uint32_t v) {
    PadTo(at + 4);
    for (int i = 0; i < 4; ++i) {
        bytes_[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
    }
}

// The date fills the high 16 bits and the time the low 16. Years count from 1980 and seconds are
// halved, so an odd second is lost. 1995-03-05 14:30:00 gives date 0x1E65 and time 0x73C0,
// together 0x1E6573C0.
std::uint32_t Stamp(int year, int month, int day, int hour, int minute, int second) {
    auto date = static_cast<std::uint32_t>(((year - 1980) << 9) | (month << 5) | day);
    auto time = static_cast<std::uint32_t>((hour << 11) | (minute << 5) | (second / 2));
    return (date << 16) | time;
}

// Bitwise reflected CRC-32 of the bytes from `from` up to but not including `to`; `to` must not
// exceed the size of `data`. An empty range gives 0, because the start value and the final XOR
// cancel out.
std::uint32_t Crc32(const std::vector<std::uint8_t>& data, std::size_t from, std::size_t to) {
    std::uint32_t crc = 0xFFFFFFFF;
    for (std::size_t i = from; i < to; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k) {
            crc = (crc & 1) ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
        }
    }
    return crc ^ 0xFFFFFFFF;
}

namespace {
constexpr std::uint32_t kZooTag = 0xFDC4A7DC;
// The length ZooEntry writes: 14 bytes up to the data position, 6 for date, time and CRC, 8 for
// the sizes, 10 more fields' bytes and 13 for the name. ZooArchive derives its positions from it,
// so the two must change together.
constexpr std::size_t kZooEntry = 51;

// The date goes before the time, and U16 cuts the CRC to 16 bits. A name is cut to 12 characters
// so that its 13-byte field always ends in a zero.
void ZooEntry(Image& img, const Member& m, std::uint32_t next, std::uint32_t data) {
    img.U32(kZooTag).U8(1).U8(m.Method).U32(next).U32(data);
    img.U16(m.Stamp >> 16).U16(m.Stamp & 0xFFFF).U16(m.Crc);
    img.U32(static_cast<std::uint32_t>(m.OrigSize)).U32(static_cast<std::uint32_t>(m.Data.size()));
    img.U8(2).U8(0).U8(0).U8(0).U32(0).U16(0);
    std::string name = m.Name.substr(0, 12);
    img.Text(name).Zeros(13 - name.size());
}
}  // namespace

std::vector<std::uint8_t> ZooArchive(const std::vector<Member>& members) {
    Image img;
    img.Text("ZOO 2.10 Archive.\x1A").PadTo(20);
    // The first entry stands at 34, the length of this header: 20 bytes of text, three 32-bit
    // values and two single bytes. The position is stored a second time negated.
    img.U32(kZooTag).U32(34).U32(static_cast<std::uint32_t>(-34)).U8(2).U8(0);
    for (const auto& m : members) {
        // Positions count from the start of the file and must be known before the entry is
        // written. A first member with 6 bytes of data has its entry at 34, its data at 85 and the
        // next entry at 91.
        auto here = static_cast<std::uint32_t>(img.size());
        auto data = here + kZooEntry;
        auto next = data + static_cast<std::uint32_t>(m.Data.size());
        ZooEntry(img, m, next, data);
        img.Text(m.Data);
    }
    Member end{"", "", 0, 0, 0, 0};
    ZooEntry(img, end, 0, 0);
    return img.bytes();
}

std::vector<std::uint8_t> SqzArchive(const std::vector<Member>& members, bool withBlocks) {
    Image img;
    img.Text("HLSQZ").Text("1").U8(0).U8(0);
    if (withBlocks) {
        // comment block: 9 bytes, the 16-bit value at their offset 2 is skipped after them
        img.U8(1).U16(0).U16(10).Zeros(5).Text("Kommentar!");
    }
    for (const auto& m : members) {
        if (withBlocks) {
            img.U8(3).U16(6).Text("xxxx");  // sized block: size counts its two bytes
            img.U8(5);                      // a type without contents
            img.U8(2).Text("secret");       // password block: six bytes
        }
        // The first byte counts what follows the second one: 18 bytes of fixed fields and the
        // name. Being 18 or more, it cannot be taken for the end byte 0 or one of the block types
        // above; it is one byte, so a name may have at most 237 characters.
        img.U8(18 + static_cast<std::uint32_t>(m.Name.size())).U8(0).U8(m.Method);
        img.U32(static_cast<std::uint32_t>(m.Data.size()))
            .U32(static_cast<std::uint32_t>(m.OrigSize));
        // Here the time comes before the date, the reverse of the ZOO and ARC headers.
        img.U16(m.Stamp & 0xFFFF).U16(m.Stamp >> 16).U8(0x20).U32(m.Crc).Text(m.Name);
        img.Text(m.Data);
    }
    img.U8(0);
    return img.bytes();
}

std::vector<std::uint8_t> ArcArchive(const std::vector<Member>& members) {
    Image img;
    for (const auto& m : members) {
        std::string name = m.Name.substr(0, 12);
        // A member's Method must not be 0 here, as 0x1A 0x00 is the end marker.
        img.U8(0x1A).U8(m.Method).Text(name).Zeros(13 - name.size());
        img.U32(static_cast<std::uint32_t>(m.Data.size()));
        img.U16(m.Stamp >> 16).U16(m.Stamp & 0xFFFF).U16(m.Crc);
        // Method 1 headers have no field for the original size, which makes them four bytes
        // shorter.
        if (m.Method != 1) {
            img.U32(static_cast<std::uint32_t>(m.OrigSize));
        }
        img.Text(m.Data);
    }
    img.U8(0x1A).U8(0);
    return img.bytes();
}

std::vector<std::uint8_t> LzhLevel3Archive(const std::vector<Member>& members,
                                           std::uint32_t unixTime, std::string_view dir) {
    Image img;
    for (const auto& m : members) {
        // The size of an extended header counts its type byte, its contents and the 32-bit size of
        // the next header that closes it.
        const std::size_t nameExt = 1 + m.Name.size() + 4;
        const std::size_t dirExt = dir.empty() ? 0 : 1 + dir.size() + 4;
        // 32 is the fixed part, including the size of the first extended header. The name "a.txt"
        // without a directory gives 32 + 10 = 42.
        const std::size_t total = 32 + nameExt + dirExt;
        const char letter = m.Method >= 0x20 ? static_cast<char>(m.Method) : '0';
        img.U16(4).Text("-lh").U8(static_cast<std::uint8_t>(letter)).Text("-");
        img.U32(static_cast<std::uint32_t>(m.Data.size()));
        img.U32(static_cast<std::uint32_t>(m.OrigSize)).U32(unixTime).U8(0x20).U8(3);
        img.U16(m.Crc).U8('U').U32(static_cast<std::uint32_t>(total));
        img.U32(static_cast<std::uint32_t>(nameExt));
        // The size of the next header follows the name; without a directory it is 0, which ends
        // the chain.
        img.U8(0x01).Text(m.Name).U32(static_cast<std::uint32_t>(dirExt));
        if (!dir.empty()) {
            img.U8(0x02).Text(dir).U32(0);
        }
        img.Text(m.Data);
    }
    img.U8(0);
    return img.bytes();
}

namespace {
// LHA's CRC-16 (polynomial 0xA001, reflected), of the header for its CRC extended header.
std::uint16_t Crc16(const std::vector<std::uint8_t>& data, std::size_t from, std::size_t to) {
    // Starts at 0 and has no final XOR, unlike Crc32 above.
    std::uint16_t crc = 0;
    for (std::size_t i = from; i < to; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k) {
            crc = (crc & 1) ? static_cast<std::uint16_t>(0xA001 ^ (crc >> 1))
                            : static_cast<std::uint16_t>(crc >> 1);
        }
    }
    return crc;
}

// The Unix mode LHa for UNIX stores (extended header 0x50): a link or a directory by method
// -lhd-, else a file.
std::uint16_t UnixMode(const Member& m) {
    if (m.Method != 'd') {
        return 0100644;
    }
    return m.Name.find('|') != std::string::npos ? 0120777 : 040755;
}
}  // namespace

std::vector<std::uint8_t> LzhLevel2Archive(const std::vector<Member>& members,
                                           std::uint32_t unixTime, std::string_view dir,
                                           std::uint8_t os) {
    Image img;
    for (const auto& m : members) {
        // Extended headers: the header's CRC, the file name, the directory, the Unix mode.
        Image ext;
        // The CRC field stays zero until the whole header is built. Each size written here belongs
        // to the header that follows it, and counts that header's type, its contents and the two
        // bytes of the next size.
        ext.U8(0x00).U16(0).U16(static_cast<std::uint32_t>(1 + m.Name.size() + 2));
        ext.U8(0x01).Text(m.Name);
        if (!dir.empty()) {
            ext.U16(static_cast<std::uint32_t>(1 + dir.size() + 2)).U8(0x02).Text(dir);
        }
        // 5 is the type byte, the 16-bit mode and the next size, whose 0 ends the chain.
        ext.U16(5).U8(0x50).U16(UnixMode(m)).U16(0);
        const std::size_t at = img.size();
        const char letter = m.Method >= 0x20 ? static_cast<char>(m.Method) : '0';
        // 26 bytes of fixed header, including the size of the first extended header, come before
        // `ext`.
        img.U16(static_cast<std::uint32_t>(26 + ext.size())).Text("-lh");
        img.U8(static_cast<std::uint8_t>(letter)).Text("-");
        img.U32(static_cast<std::uint32_t>(m.Data.size()));
        img.U32(static_cast<std::uint32_t>(m.OrigSize)).U32(unixTime).U8(0x20).U8(2);
        img.U16(m.Crc).U8(os).U16(5).Append(ext.bytes());
        // Has to run before the member data is appended, as the CRC covers just the header, with
        // its own field still zero.
        const std::uint16_t crc = Crc16(img.bytes(), at, img.size());
        // `ext` begins 26 bytes into the header with its type byte, so the CRC field is at 27, low
        // byte first.
        img.Put(at + 27, std::string{static_cast<char>(crc & 0xFF), static_cast<char>(crc >> 8)});
        img.Text(m.Data);
    }
    img.U8(0);
    return img.bytes();
}

namespace {
void ArjHeader(Image& img, std::uint8_t fileType, std::uint8_t host, const Member& m,
               bool withExt) {
    Image basic;
    // 30 is the length of the fixed part, this byte included: 8 single bytes, four 32-bit and
    // three 16-bit fields. The name and the comment follow it, each ended by a zero.
    basic.U8(30).U8(11).U8(1).U8(host).U8(0).U8(m.Method).U8(fileType).U8(0);
    basic.U32(m.Stamp).U32(static_cast<std::uint32_t>(m.Data.size()));
    basic.U32(static_cast<std::uint32_t>(m.OrigSize)).U32(m.Crc);
    basic.U16(0).U16(0x20).U16(0);
    basic.Text(m.Name).U8(0).Text("comment").U8(0);
    // The size and the CRC-32 cover `basic` alone, not the two marker bytes or the size itself.
    img.U8(0x60).U8(0xEA).U16(static_cast<std::uint32_t>(basic.size())).Append(basic.bytes());
    img.U32(Crc32(basic.bytes(), 0, basic.size()));
    if (withExt) {
        img.U16(5).Text("EXTRA").U32(0x12345678);
    }
    img.U16(0);
}
}  // namespace

std::vector<std::uint8_t> ArjArchive(const std::vector<Member>& members, bool withExt,
                                     std::uint8_t host) {
    Image img;
    // The main header is a file header with type 2 and no data; it takes the stamp of the first
    // member, or 0 when there is none.
    ArjHeader(img, 2, host,
              Member{"archive.arj", "", 0, members.empty() ? 0 : members[0].Stamp, 0, 0}, withExt);
    for (const auto& m : members) {
        ArjHeader(img, 0, host, m, withExt);
        img.Text(m.Data);
    }
    // A header size of 0 after the marker ends the archive.
    img.U8(0x60).U8(0xEA).U16(0);
    return img.bytes();
}

std::vector<std::uint8_t> ZipArchive(const std::vector<Member>& members, const ZipLayout& layout) {
    using PrefixIn = ZipLayout::PrefixIn;
    const bool dd = layout.Descriptor != 0;
    const std::uint32_t flags = (dd ? 8u : 0u) | layout.Flags;
    const std::uint32_t version = layout.Zip64 ? 45 : 20;
    const auto extraOf = [&layout](std::size_t i) {
        return i < layout.Extra.size() ? layout.Extra[i] : std::vector<std::uint8_t>{};
    };
    // 0xFFFFFFFF tells a reader to take the size from the Zip64 extra field.
    const auto size32 = [&layout](std::uint64_t v) {
        return layout.Zip64 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(v);
    };
    // Offsets in the file less what the offsets leave out.
    const std::uint32_t memberShift = layout.PrefixOffsets == PrefixIn::AllOffsets
                                          ? 0
                                          : static_cast<std::uint32_t>(layout.Prefix.size());
    // With a prefix of 100 bytes, AllOffsets gives the first member offset 100. NoOffsets gives it
    // 0 and takes 100 off the directory's offset too. EndRecordOnly also gives the member 0, but
    // leaves the directory's offset as it is in the file.
    const std::uint32_t endShift = layout.PrefixOffsets == PrefixIn::NoOffsets
                                       ? static_cast<std::uint32_t>(layout.Prefix.size())
                                       : 0;
    Image img;
    img.Text(layout.Prefix);
    std::vector<std::uint32_t> offsets;
    for (std::size_t i = 0; i < members.size(); ++i) {
        const Member& m = members[i];
        // Taken before the local header is written, so it points at its signature. The arithmetic
        // is modulo 2^32, so a negative shift works: 100 with a shift of -30 becomes 70.
        offsets.push_back(static_cast<std::uint32_t>(img.size()) - memberShift +
                          static_cast<std::uint32_t>(layout.MemberOffsetShift));
        std::vector<std::uint8_t> extra = extraOf(i);
        if (layout.Zip64) {
            Image z;
            // The Zip64 field holds the original size first, then the packed one; the 32-bit
            // fields of the header have them the other way round. With a descriptor both are 0
            // here, as the real sizes follow the data.
            z.U16(0x0001).U16(16).U64(dd ? 0 : static_cast<std::uint64_t>(m.OrigSize));
            z.U64(dd ? 0 : m.Data.size());
            extra.insert(extra.begin(), z.bytes().begin(), z.bytes().end());
        }
        img.U32(0x04034B50).U16(version).U16(flags).U16(m.Method);
        img.U16(m.Stamp & 0xFFFF).U16(m.Stamp >> 16);
        // A plain descriptor archive has zero sizes here, but with Zip64 they stay 0xFFFFFFFF even
        // when a descriptor follows.
        img.U32(dd ? 0 : m.Crc).U32(dd && !layout.Zip64 ? 0 : size32(m.Data.size()));
        img.U32(dd && !layout.Zip64 ? 0 : size32(static_cast<std::uint64_t>(m.OrigSize)));
        img.U16(static_cast<std::uint32_t>(m.Name.size()));
        img.U16(static_cast<std::uint32_t>(extra.size())).Text(m.Name).Append(extra).Text(m.Data);
        if (layout.Descriptor == 1) {
            img.U32(0x08074B50);
        }
        if (dd) {
            img.U32(m.Crc);
            if (layout.Zip64) {
                img.U64(m.Data.size()).U64(static_cast<std::uint64_t>(m.OrigSize));
            } else {
                img.U32(static_cast<std::uint32_t>(m.Data.size()));
                img.U32(static_cast<std::uint32_t>(m.OrigSize));
            }
        }
        if (i < layout.JunkAfter.size()) {
            img.Text(layout.JunkAfter[i]);
        }
    }
    // Descriptors and junk after the last member are already written, so they count as lying
    // before the directory.
    const auto cdStart = static_cast<std::uint32_t>(img.size());
    std::vector<std::size_t> order = layout.DirectoryOrder;
    if (order.empty()) {
        for (std::size_t i = 0; i < members.size(); ++i) {
            order.push_back(i);
        }
    }
    for (const std::size_t i : order) {
        const auto& m = members[i];
        std::vector<std::uint8_t> extra = extraOf(i);
        if (layout.Zip64) {
            Image z;
            z.U16(0x0001).U16(16).U64(static_cast<std::uint64_t>(m.OrigSize)).U64(m.Data.size());
            extra.insert(extra.begin(), z.bytes().begin(), z.bytes().end());
        }
        // The host is the high byte and the version the low one: Unix (3) with version 20 gives
        // 0x0314.
        img.U32(0x02014B50).U16((static_cast<std::uint32_t>(layout.Host) << 8) | version);
        img.U16(version).U16(flags).U16(m.Method);
        // The directory holds the real CRC even when the local header has 0 because of a
        // descriptor.
        img.U16(m.Stamp & 0xFFFF).U16(m.Stamp >> 16).U32(m.Crc);
        img.U32(size32(m.Data.size())).U32(size32(static_cast<std::uint64_t>(m.OrigSize)));
        img.U16(static_cast<std::uint32_t>(m.Name.size()));
        img.U16(static_cast<std::uint32_t>(extra.size())).U16(0).U16(0).U16(0).U32(0);
        // `offsets` is indexed by member, not by place in the directory, so reordered entries
        // still point at their own local headers.
        img.U32(offsets[i]).Text(m.Name).Append(extra);
    }
    const auto cdSize = static_cast<std::uint32_t>(img.size()) - cdStart;
    // The counts come from `members`, which is why DirectoryOrder has to list each member once.
    img.U32(0x06054B50).U16(0).U16(0).U16(static_cast<std::uint32_t>(members.size()));
    img.U16(static_cast<std::uint32_t>(members.size())).U32(cdSize).U32(cdStart - endShift).U16(0);
    return img.bytes();
}

std::vector<std::uint8_t> ZipArchive(const std::vector<Member>& members, int descriptor) {
    ZipLayout layout;
    layout.Descriptor = descriptor;
    return ZipArchive(members, layout);
}

std::vector<std::uint8_t> UnicodePathField(std::string_view storedName, std::string_view utf8) {
    Image stored;
    stored.Text(storedName);
    Image f;
    // 5 is the version byte and the 32-bit CRC. The CRC ties the field to the name in the header,
    // so `storedName` must have the same bytes as the member's name.
    f.U16(0x7075).U16(static_cast<std::uint32_t>(5 + utf8.size())).U8(1);
    f.U32(Crc32(stored.bytes(), 0, stored.size())).Text(utf8);
    return f.bytes();
}

namespace {
// A stored ZIP member of `data`, dated 1995-03-05 14:30, with its CRC-32.
Member StoredZipMember(std::string name, std::string data) {
    Image d;
    d.Text(data);
    const std::uint32_t crc = Crc32(d.bytes(), 0, d.size());
    // Read before `data` is moved into the member below.
    const auto size = static_cast<std::int32_t>(data.size());
    return {std::move(name), std::move(data), size, Stamp(1995, 3, 5, 14, 30, 0), crc, 0};
}
}  // namespace

std::vector<std::uint8_t> WinZipBackslashPaths() {
    ZipLayout layout;
    // Entries pair with members by index; the three members after these two get no extra field.
    layout.Extra = {UnicodePathField("\x84/", "\xC3\xA4\\"),
                    UnicodePathField("\x84/\x81.txt", "\xC3\xA4\\\xC3\xBC.txt")};
    return ZipArchive({StoredZipMember("\x84/", ""), StoredZipMember("\x84/\x81.txt", "ue\n"),
                       StoredZipMember("readme.txt", "hello\n"), StoredZipMember("b.txt", "b\n"),
                       StoredZipMember("c.dat", "c\n")},
                      layout);
}

std::vector<std::uint8_t> ZipBackslashNames(std::uint8_t host) {
    ZipLayout layout;
    layout.Host = host;
    return ZipArchive(
        {StoredZipMember("dir\\sub\\", ""), StoredZipMember("dir\\sub\\deep.txt", "deep\n"),
         StoredZipMember("dir\\readme-first.txt", "readme\n")},
        layout);
}

std::vector<std::uint8_t> LzhUnixLinkAndNames() {
    const std::uint32_t time = 981173106;  // 2001-02-03 04:05:06 UTC
    // The CRC-16 of "readme\n" and "smile\n", as lha lists them.
    std::vector<std::uint8_t> lzh =
        LzhLevel2Archive({{"readme-first.txt", "readme\n", 7, 0, 0x80C3, '0'},
                          {"link.txt|readme-first.txt", "", 0, 0, 0, 'd'}},
                         time, "", 'U');
    // LzhLevel2Archive puts all its members in one directory, so the member in another directory
    // comes from a second call, whose own end byte then closes the archive.
    lzh.pop_back();  // the end byte: the member in d/ follows
    Image img;
    // LZH directory headers separate path parts with the byte 0xFF, so "d\xFF" is d/.
    img.Append(lzh).Append(LzhLevel2Archive(
        {{"\xF0\x9F\x98\x80smile.txt", "smile\n", 6, 0, 0x1CD0, '0'}}, time, "d\xFF", 'U'));
    return img.bytes();
}

}  // namespace arc::test
