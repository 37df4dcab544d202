/*
 * Decides which archive kind a path and its file stand for. Recognise tries the extension first
 * and, for a path with .EXE or .COM in it, then compares two markers from SfxTable with the file's
 * bytes. DetectKind returns that kind, while MayBeArchive answers from the path alone, so that a
 * caller can rule a file out before opening it. The extension test has two forms, chosen by
 * ARC_LISTER: a scored pattern match or a plain comparison. Recognition moves the file's position,
 * which after a self-extractor match stands at the row's Start.
 */
#include "arc/kinds.h"

#include <algorithm>
#include <vector>

#include "arc/archive.h"
#include "arc/archive_file.h"
#include "arc/text_forms.h"
#include "recognition.h"

ARC_BEGIN_NAMESPACE

using namespace std::string_view_literals;

namespace {

// The ARJ header id. The ARJ stubs are recognised by their banner marker and by this id at the
// row's start, where their archive data begins (see README).
constexpr std::string_view kArjHeaderId = "\x60\xEA"sv;
constexpr std::string_view kZipLocalHeader = "PK\x03\x04"sv;

// Text longer than the width is kept whole, which pushes the following columns to the right.
std::string RightAligned(std::string_view text, std::size_t width) {
    std::string out;
    if (text.size() < width) {
        out.append(width - text.size(), ' ');
    }
    out.append(text);
    return out;
}

#if ARC_LISTER
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsCapital(char c) {
    return c >= 'A' && c <= 'Z';
}
#endif

}  // namespace

// A row matches when both its markers stand at their offsets in the file. Recognise takes the
// first such row, so the order of the rows matters.
const std::array<SfxSignature, kSfxRows> SfxTable = {{
    {".COM", kKindLzh, 1263, "LHArc-SFX 1.13S", "LHarc", 6, "1.13S", 18},
    {".EXE", kKindLzh, 1295, "LHArc-SFX 1.13S", "LHarc", 38, "1.13S", 50},
    {".EXE", kKindLzh, 1870, "LHArc-SFX 1.13L", "LHarc", 37, "1.13L", 49},
    {".EXE", kKindLzh, 1709, "LHArc-SFX 1.13S", "LHarc", 6, "1.13S", 18},
    {".EXE", kKindZip, 15512, "PKZIP-SFX 1.02", "PKZIP", 14368, kZipLocalHeader, 15512},
    {".EXE", kKindArc, 13138, "PKARC-SFX 3.61", "PKSFX", 9680, "3.61", 9733},
    {".EXE", kKindArc, 9758, "PKARC-SFX 3.5", "PKSFX", 8844, "3.5", 8894},
    {".EXE", kKindArc, 8601, "PAK-SFX", "NoGate", 6679, "1988", 5219},
    {".EXE", kKindZip, 12784, "PKZIP-SFX 1.1", "1990", 45, "PKWARE", 50},
    {".EXE", kKindArc, 6867, "PAK 2.51-SFX", "NoGate", 4887, "-89", 4880},
    {".EXE", kKindLzh, 1636, "LHA's SFX 2.11S", "LHA's", 36, "2.11S", 46},
    {".EXE", kKindArj, 14166, "ARJ SFX 1.00g", ".00g", 12147, kArjHeaderId, 14166},
    {".EXE", kKindArj, 14060, "ARJ SFX 2.00", "RJSFX 2.", 12194, kArjHeaderId, 14060},
    {".EXE", kKindArj, 6160, "ARJ SFX 2.00Jr", "SFXJR", 5640, kArjHeaderId, 6160},
    {".EXE", kKindArj, 14666, "ARJ SFX 2.10", "SFX 2.10", 12663, "ARJ", 12658},
    {".EXE", kKindArj, 5345, "ARJ SFX 2.10Jr", "R 2.10", 4703, kArjHeaderId, 5345},
    {".COM", kKindLzh, 1263, "LHArc-SFX 1.14aS", "LHarc", 6, "1.14aS", 18},
    // The start of this stub's archive data is not fixed here: 0 makes the ZIP walker take
    // the first local header of the central directory (or the first one after the stub).
    {".EXE", kKindZip, 0, "PKZip 2.04 Junior-SF", "PKSFX", 2506, "2.04c", 2560},
    {".EXE", kKindZip, 15563, "PKZip 2.04 SFX", kZipLocalHeader, 15563, "PKLITE", 30},
}};

namespace {
// The pattern with placeholders must stay last: ExtTable copies the first eight rows and compares
// them literally.
constexpr std::array<ExtPattern, 9> kExtPatterns = {{
    {"ARC", kKindArc},
    {"ZIP", kKindZip},
    {"ZOO", kKindZoo},
    {"LZH", kKindLzh},
    {"LHA", kKindLzh},
    {"PAK", kKindPak},
    {"ARJ", kKindArj},
    {"SQZ", kKindSqz},
    {"A%%", kKindArj},  // the numbered volumes of a multi-volume ARJ archive
}};
}  // namespace

#if ARC_LISTER

const std::array<ExtPattern, 9> ExtPatternTable = kExtPatterns;

// Two passes: first a literal match of the extension after a dot, then a score for each pattern,
// which lets "A%%" match.
ArcKind ExtKind(std::string_view text) {
    text = text.substr(0, 4);
    for (const auto& row : ExtPatternTable) {
        if (text.starts_with('.') && text.substr(1).starts_with(row.Pattern)) {
            return row.Kind;
        }
    }
    // substr(1) on an empty view would throw, so empty text leaves here.
    if (text.empty()) {
        return kKindNone;
    }
    std::string_view u = text.substr(1);
    // Goes backwards, so "A%%" is tried first: ".A01" scores one point for the A and one for each
    // digit.
    for (auto it = ExtPatternTable.rbegin(); it != ExtPatternTable.rend(); ++it) {
        int score = 0;
        for (std::size_t j = 0; j < it->Pattern.size(); ++j) {
            char p = it->Pattern[j];
            // Text shorter than the pattern earns nothing for the missing places, so ".A1" reaches
            // 2 points and is no match.
            bool has = j < u.size();
            char c = has ? u[j] : '\0';
            if (p == '*') {
                score = 3;
            } else if (p == '?') {
                score += 1;
            } else if (p == '%') {
                score += (has && IsDigit(c)) ? 1 : 0;
            } else if (p == '&') {
                score += (has && IsCapital(c)) ? 1 : 0;
            } else {
                score += (has && c == p) ? 1 : 0;
            }
        }
        // The patterns are three characters long, so 3 points mean that every place fitted.
        if (score >= 3) {
            return it->Kind;
        }
    }
    return kKindNone;
}

// The names are indexed by the kind's value, so their order must follow ArcKind. A value above
// kLastKind gives the blank name.
std::string_view KindName(ArcKind kind) {
    static constexpr std::array<std::string_view, 8> kNames = {
        "      ", "PKArc/PKPak", "LHA/LZH", "PKZip", "ARJ", "ZOO", "PAK", "SQUEZZE",
    };
    return kind <= kLastKind ? kNames[kind] : kNames[0];
}

#else

const std::array<ExtPattern, 8> ExtTable = [] {
    std::array<ExtPattern, 8> rows{};
    std::copy_n(kExtPatterns.begin(), rows.size(), rows.begin());
    return rows;
}();

#endif

// Any marker other than 1 selects the second one. The file's position is changed whatever the
// result, and a failed seek or read counts as no match.
bool SfxMatch(const SfxSignature& row, int marker, ArchiveFile& file) {
    std::string_view mark = marker == 1 ? row.Mark1 : row.Mark2;
    std::int32_t pos = marker == 1 ? row.Mark1Pos : row.Mark2Pos;
    if (!file.Seek(pos)) {
        return false;
    }
    std::vector<std::uint8_t> got(mark.size());
    if (!file.ReadExact(got)) {
        return false;
    }
    // The cast matters where char is signed: 0xEA from the ARJ id would be compared as -22 with
    // 234 and never be equal.
    return std::equal(got.begin(), got.end(), mark.begin(), mark.end(),
                      [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); });
}

namespace detail {

// The text must be upper-cased by the caller, since the patterns are compared as they stand.
ArcKind ExtensionKind(std::string_view upper) {
#if ARC_LISTER
    std::string_view last4 = upper;
    if (last4.size() > 4) {
        last4 = last4.substr(last4.size() - 4);
    }
    if (ArcKind kind = ExtKind(last4); kind != kKindNone) {
        return kind;
    }
#else
    // A row's dotted extension must stand first where the path's last four characters begin.
    if (upper.size() < 4 || upper[upper.size() - 4] != '.') {
        return kKindNone;
    }
    const std::string_view last4 = upper.substr(upper.size() - 4);
    for (const auto& row : ExtTable) {
        // find gives the first place of the dotted extension, so "A.ZIP.ZIP" is refused: it stands
        // at 1 already, not at 5.
        if (last4.substr(1).starts_with(row.Pattern) &&
            upper.find(last4.substr(0, 1 + row.Pattern.size())) == upper.size() - 4) {
            return row.Kind;
        }
    }
#endif
    return kKindNone;
}

Recognised Recognise(ArchiveFile& file, std::string_view path, KindSet sfxKinds) {
    const std::string upper = UpcaseText(path);
    if (ArcKind kind = ExtensionKind(upper); kind != kKindNone) {
        return {kind, false};
    }
    // Looks at the whole path, so a directory name with .EXE in it also leads to the marker test.
    if (upper.find(".EXE") == std::string::npos && upper.find(".COM") == std::string::npos) {
        return {};
    }
    for (const auto& row : SfxTable) {
        // The set is asked first, so that rows of kinds not wanted cost no file access.
        if (InSet(sfxKinds, row.Kind) && SfxMatch(row, 1, file) && SfxMatch(row, 2, file)) {
            file.Seek(row.Start);
            return {row.Kind, true};
        }
    }
    // The marker tests have moved the position, so it is put back to the start.
    file.Seek(0);
    return {};
}

}  // namespace detail

// The kind is not checked against AllowedKinds here. The file's position may have moved.
ArcKind ArchiveReader::DetectKind(ArchiveFile& file, std::string_view path) const {
    return detail::Recognise(file, path, kinds_.SfxKinds).Kind;
}

// For a program, true means no more than that its markers are worth testing, as no file is read
// here.
bool ArchiveReader::MayBeArchive(std::string_view path) const {
    const KindSet tried = kinds_.SfxKinds & kinds_.AllowedKinds;
    const bool programs = std::any_of(SfxTable.begin(), SfxTable.end(),
                                      [tried](const auto& row) { return InSet(tried, row.Kind); });
    // Recognition by extension looks at the last four characters (the finder also at where the
    // dotted extension first stands): unless programs may be self-extractors, a path whose last
    // four characters name no kind is no archive, whatever comes before them.
    const std::size_t tail = path.size() >= 4 ? path.size() - 4 : 0;
    // Upper-cases just the last four characters, so most of the work is saved for a path that
    // cannot be an archive. The full test below is still needed, as it also looks at earlier
    // places.
    if (!programs && detail::ExtensionKind(UpcaseText(path.substr(tail))) == kKindNone) {
        return false;
    }
    const std::string upper = UpcaseText(path);
    if (ArcKind kind = detail::ExtensionKind(upper); kind != kKindNone) {
        // A known extension settles the answer: "A.EXE/B.ZIP" is judged as a ZIP file, not as a
        // program.
        return InSet(kinds_.AllowedKinds, kind);
    }
    return programs &&
           (upper.find(".EXE") != std::string::npos || upper.find(".COM") != std::string::npos);
}

void ListSfxTable(const std::function<void(std::string_view line)>& writeLine) {
    // Calling an empty std::function would throw.
    if (!writeLine) {
        return;
    }
    // The literal is split because b and e are hex digits and would be read as part of the escape.
    const std::string overhang =
        "\x9A"
        "berhang";  // "Überhang" in code page 437
    std::string heading;
    for (int half = 0; half < 2; ++half) {
        heading +=
            RightAligned("Methode", 22) + RightAligned("Erweit.", 9) + RightAligned(overhang, 8);
    }
    writeLine(heading);
    std::string line;
    for (std::size_t i = 0; i < SfxTable.size(); ++i) {
        const auto& row = SfxTable[i];
        // The widths 22, 7 and 10 add up to 39, like the heading's 22, 9 and 8, so both halves
        // stay aligned.
        line += RightAligned(row.Title, 22) + RightAligned(row.Ext, 7) +
                RightAligned(std::to_string(row.Start), 10);
        if (i % 2 == 1) {
            writeLine(line);
            line.clear();
        }
    }
    // An odd number of rows leaves a half-filled line, which is written here.
    if (!line.empty()) {
        writeLine(line);
    }
}

ARC_END_NAMESPACE
