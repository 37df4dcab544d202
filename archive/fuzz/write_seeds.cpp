// Writes seed archives for the fuzzer, one folder per format family, built from the published
// layouts by the test image builder.

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "image_builder.h"

namespace fs = std::filesystem;
using arc::test::Image;
using arc::test::Member;

namespace {

// May be called repeatedly for one folder: an existing directory is accepted, and a file of the
// same name is replaced.
void Write(const fs::path& dir, const std::string& name, const std::vector<std::uint8_t>& b) {
    fs::create_directories(dir);
    std::ofstream(dir / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// Builds a program image: "MZ", padding up to `start`, the archive, then two marker texts at
// absolute offsets from the start of the image.
std::vector<std::uint8_t> Stub(std::size_t start, std::size_t m1, std::string_view mark1,
                               std::size_t m2, std::string_view mark2,
                               const std::vector<std::uint8_t>& archive) {
    Image img;
    img.Text("MZ").PadTo(start).Append(archive);
    // Markers go in last, once the image is long enough to hold them. They lie in the padding or,
    // where an offset equals `start`, on the archive's own first bytes.
    img.Put(m1, mark1);
    img.Put(m2, mark2);
    return img.bytes();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        return 2;
    }
    // The folder names below are values of ARC_FUZZ_FAMILY. The seeds have no leading byte to
    // choose a family, so each folder suits a run with that family fixed.
    const fs::path out = argv[1];
    const std::uint32_t s = arc::test::Stamp(1994, 2, 3, 4, 5, 6);
    // Stored lengths and original sizes may differ, as with 6 bytes for a size of 10, and the CRCs
    // are arbitrary: the reader neither unpacks nor checks them.
    const std::vector<Member> members = {{"DOCS/A.TXT", "abcdef", 10, s, 0x1234, 2},
                                         {"B.DAT", "xy", 2, s, 0x5678, 1}};
    Write(out / "zoo", "two.zoo", arc::test::ZooArchive(members));
    Write(out / "sqz", "two.sqz", arc::test::SqzArchive(members, false));
    Write(out / "sqz", "blocks.sqz", arc::test::SqzArchive(members, true));
    Write(out / "arc", "two.arc", arc::test::ArcArchive(members));
    // Holds the same bytes as two.arc; the family given to the fuzzer makes it a PAK.
    Write(out / "pak", "two.pak", arc::test::ArcArchive(members));
    Write(out / "lzh", "level3.lzh", arc::test::LzhLevel3Archive(members, 760000000, "D\xFF"));
    Write(out / "arj", "ext.arj", arc::test::ArjArchive(members, true));
    for (int d = 0; d < 3; ++d) {
        Write(out / "zip", std::string("descriptor").append(std::to_string(d)).append(".zip"),
              arc::test::ZipArchive(members, d));
    }
    {
        // Junk between members; offsets that leave out a stub; descriptors without signature;
        // Zip64 sizes; names in UTF-8 by host and by a Unicode path field.
        using PrefixIn = arc::test::ZipLayout::PrefixIn;
        arc::test::ZipLayout junk;
        junk.JunkAfter = {"JUNK!"};
        Write(out / "zip", "junk.zip", arc::test::ZipArchive(members, junk));
        arc::test::ZipLayout shifted;
        shifted.Descriptor = 2;
        // The prefix is 7 bytes long, so an offset that leaves it out is 7 too small: a header
        // recorded at 0 stands at 7.
        shifted.Prefix = "MZ stub";
        shifted.PrefixOffsets = PrefixIn::EndRecordOnly;
        Write(out / "zip", "shifted.zip", arc::test::ZipArchive(members, shifted));
        arc::test::ZipLayout zip64;
        zip64.Descriptor = 2;
        // Zip64 widens both sizes in a data descriptor from 4 to 8 bytes, so a step that assumed
        // the short form would land 8 bytes early.
        zip64.Zip64 = true;
        Write(out / "zip", "zip64-descriptor.zip", arc::test::ZipArchive(members, zip64));
        arc::test::ZipLayout names;
        names.Host = 3;
        // The first argument must equal the stored name of members[0], because a Unicode path
        // field carries a CRC of the name it replaces.
        names.Extra = {arc::test::UnicodePathField("DOCS/A.TXT", "DOCS/\xC3\x84.TXT")};
        // The literal is split before "e" because a hexadecimal escape takes in every hex digit
        // that follows; unsplit, the last escape would read as \x9Fe.
        Write(out / "zip", "names.zip",
              arc::test::ZipArchive({members[0],
                                     {"gr\xC3\xBC\xC3\x9F"
                                      "e",
                                      "x", 1, s, 1, 0}},
                                    names));
    }
    {
        // Names: Unicode path fields with "\\" (WinZip), "\\" from MS-DOS, NTFS and VFAT hosts,
        // LZH links and UTF-8 names of a Unix host, a directory the directory lists out of order
        // after junk.
        Write(out / "zip", "winzip-backslashes.zip", arc::test::WinZipBackslashPaths());
        for (const std::uint8_t host : {0, 11, 14}) {
            // to_string promotes the 8-bit host to int, so 11 gives the digits "11" and not a
            // control character.
            Write(out / "zip", "backslashes-host" + std::to_string(host) + ".zip",
                  arc::test::ZipBackslashNames(host));
        }
        Write(out / "lzh", "unix-link.lzh", arc::test::LzhUnixLinkAndNames());
        Write(out / "arj", "unix-names.arj",
              arc::test::ArjArchive({{"d/gr\xC3\xBC\xC3\x9F"
                                      "e.txt",
                                      "abc", 3, s, 7, 0}},
                                    false, 2));
        arc::test::ZipLayout reordered;
        reordered.JunkAfter = {"JUNK!"};
        // The central directory lists B.DAT first although DOCS/A.TXT comes first in the member
        // list, so directory order and file order disagree.
        reordered.DirectoryOrder = {1, 0};
        Write(out / "zip", "junk-reordered.zip", arc::test::ZipArchive(members, reordered));
    }
    const auto zip = arc::test::ZipArchive(members, 0);
    const auto arj = arc::test::ArjArchive(members, false);
    const auto lzh = arc::test::LzhLevel3Archive(members, 760000000, "");
    // Markers are compared byte for byte at their offsets, so these numbers must agree with a
    // self-extractor row; one moved by a single byte no longer matches. Here the first marker is
    // the signature of the ZIP's first header, at the archive's start.
    Write(out / "sfx", "pkzip.exe", Stub(15563, 15563, "PK\x03\x04", 30, "PKLITE", zip));
    Write(out / "sfx", "junior.exe", Stub(3000, 2506, "PKSFX", 2560, "2.04c", zip));
    Write(out / "sfx", "arj.exe", Stub(14166, 12147, ".00g", 14166, "\x60\xEA", arj));
    Write(out / "sfx", "lha.exe", Stub(1636, 36, "LHA's", 46, "2.11S", lzh));
    // The first marker lies behind the second (6679 against 5219), which is fine since each is
    // placed by its own offset.
    Write(out / "sfx", "pak.exe",
          Stub(8601, 6679, "NoGate", 5219, "1988", arc::test::ArcArchive(members)));
    return 0;
}
