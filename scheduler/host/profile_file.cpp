/*
 * Looks up and changes single keys in INI text. A read or a write loads the file whole, SplitLines
 * cuts it into line views, and IndexSections turns those into the sections and keys that
 * FindSection and FindKey search. Reads return an unquoted, length-limited copy; writes copy the
 * lines into owned strings, replace or insert one key line, and pass the joined text to
 * WriteFileReplacing. Line views, sections and key entries all point into the loaded bytes, so
 * that string must stay alive and unchanged while any of them is in use.
 */
#include "profile_file.h"

#include <optional>
#include <vector>

#include "file_write.h"

namespace klw {

namespace {

constexpr std::string_view kLineEnd = "\r\n";

unsigned char FoldCase(unsigned char c) {
    if (c >= 'a' && c <= 'z') {
        return static_cast<unsigned char>(c - 'a' + 'A');
    }
    // Code page 1252: à..þ (without ÷) fold onto À..Þ; š, œ, ž onto Š, Œ, Ž; ÿ onto Ÿ.
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) {
        // For example ü, 0xFC, becomes Ü, 0xDC. 0xF7 is kept out because the same step would turn
        // ÷ into ×, 0xD7.
        return static_cast<unsigned char>(c - 0x20);
    }
    switch (c) {
        case 0x9A:
        case 0x9C:
        case 0x9E:
            return static_cast<unsigned char>(c - 0x10);
        // The 0x20 step would take ÿ to 0xDF, which is ß, so it needs a case of its own.
        case 0xFF:
            return 0x9F;
        default:
            return c;
    }
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    // A '\r' can still end a line's text when no '\n' follows it, as in a last line "a=1\r";
    // without this it would become part of the value.
    while (!text.empty() && (IsBlank(text.back()) || text.back() == '\r')) {
        text.remove_suffix(1);
    }
    return text;
}

// A line of a file's bytes: its text without the line end, and the end ("\r\n", "\n" or "" for
// a last line without one), both viewing the bytes.
struct LineView {
    std::string_view text;
    std::string_view end;
};

// The views cover every byte once and in order. "a\r\nb" gives {"a", "\r\n"} and {"b", ""}. Empty
// input gives no lines, and a final line end does not add an empty line after it.
std::vector<LineView> SplitLines(std::string_view bytes) {
    std::vector<LineView> lines;
    while (!bytes.empty()) {
        const auto newline = bytes.find('\n');
        if (newline == std::string_view::npos) {
            lines.push_back({bytes, {}});
            break;
        }
        const bool crlf = newline > 0 && bytes[newline - 1] == '\r';
        const std::size_t textEnd = crlf ? newline - 1 : newline;
        lines.push_back({bytes.substr(0, textEnd), bytes.substr(textEnd, newline + 1 - textEnd)});
        bytes.remove_prefix(newline + 1);
    }
    return lines;
}

// A line the writer may change.
struct Line {
    std::string text;
    std::string end;
};

// Undoes SplitLines: each line brings its own end, so unchanged lines come back byte for byte,
// even in a file that mixes CR LF and LF.
std::string JoinLines(const std::vector<Line>& lines) {
    std::string bytes;
    for (const auto& line : lines) {
        bytes += line.text;
        bytes += line.end;
    }
    return bytes;
}

// The section name of a "[name]" line, or nothing for any other line.
std::optional<std::string_view> SectionName(std::string_view line) {
    line = Trim(line);
    if (line.empty() || line.front() != '[') {
        return std::nullopt;
    }
    line.remove_prefix(1);
    const auto close = line.find(']');
    // Without a closing bracket, close is npos and the rest of the line is the name. Text after
    // the bracket is ignored, so "[ Main ] x" names "Main".
    return Trim(line.substr(0, close));
}

struct KeyLine {
    std::string_view name;
    std::string_view value;
};

// Splits at the first '=', so "a = b=c" gives name "a" and value "b=c". A ';' counts as a comment
// only at the start of the line; later it belongs to the value.
std::optional<KeyLine> ParseKeyLine(std::string_view line) {
    const std::string_view trimmed = Trim(line);
    if (trimmed.empty() || trimmed.front() == ';' || trimmed.front() == '[') {
        return std::nullopt;
    }
    const auto equals = trimmed.find('=');
    if (equals == std::string_view::npos) {
        return std::nullopt;
    }
    return KeyLine{Trim(trimmed.substr(0, equals)), Trim(trimmed.substr(equals + 1))};
}

// The sections of a profile and their key lines, in file order, by line number.
struct KeyEntry {
    std::string_view name;
    std::string_view value;
    std::size_t line = 0;
};

struct Section {
    std::string_view name;
    std::size_t header = 0;  // line of "[name]"
    std::size_t end = 0;     // line after its last line
    std::vector<KeyEntry> keys;
};

// One pass over the lines: what the reads and writes look up. Lines before the first section
// belong to none.
std::vector<Section> IndexSections(const std::vector<LineView>& lines) {
    std::vector<Section> sections;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (const auto name = SectionName(lines[i].text)) {
            if (!sections.empty()) {
                // A section ends where the next header stands. The last one keeps the lines.size()
                // it was created with.
                sections.back().end = i;
            }
            sections.push_back({*name, i, lines.size(), {}});
        } else if (!sections.empty()) {
            if (const auto keyLine = ParseKeyLine(lines[i].text)) {
                sections.back().keys.push_back({keyLine->name, keyLine->value, i});
            }
        }
    }
    return sections;
}

// The first section of that name, and in it the first key of that name.
const Section* FindSection(const std::vector<Section>& sections, std::string_view section) {
    for (const Section& s : sections) {
        if (NamesEqualIgnoringCase(s.name, Trim(section))) {
            return &s;
        }
    }
    return nullptr;
}

// Takes the null that FindSection returns for a missing section, so the two calls can be chained.
// The result points into the section's keys and is valid only as long as they are.
const KeyEntry* FindKey(const Section* section, std::string_view key) {
    if (section == nullptr) {
        return nullptr;
    }
    for (const KeyEntry& k : section->keys) {
        if (NamesEqualIgnoringCase(k.name, Trim(key))) {
            return &k;
        }
    }
    return nullptr;
}

std::string_view DropQuotes(std::string_view value) {
    // The size check keeps a lone quote from counting as both ends of a pair. Blanks were trimmed
    // outside the quotes only, so those inside survive.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

std::string Cut(std::string_view text, std::size_t maxChars) {
    return std::string(text.substr(0, maxChars));
}

}  // namespace

// Sizes can be compared first because folding maps one byte to one byte. Surrounding blanks count
// here; the lookups trim before they call.
bool NamesEqualIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (FoldCase(static_cast<unsigned char>(a[i])) !=
            FoldCase(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

struct ProfileReader::Index {
    std::vector<Section> sections;
};

ProfileReader::ProfileReader(const std::filesystem::path& file)
    : bytes_(ReadFileText(file)), index_(std::make_unique<Index>()) {
    if (bytes_) {
        // The temporary line list may go away after this, since the sections view bytes_ itself.
        // When nothing was read the index stays empty and Get answers with the defaults.
        index_->sections = IndexSections(SplitLines(*bytes_));
    }
}

// Defined here, where Index is a complete type, as the unique_ptr needs to delete it.
ProfileReader::~ProfileReader() = default;

std::string ProfileReader::Get(std::string_view section, std::string_view key,
                               std::string_view defaultValue, std::size_t maxChars) const {
    const KeyEntry* found = FindKey(FindSection(index_->sections, section), key);
    // Quotes come off before the cut, so "abc" in quotes with maxChars 2 gives ab. The default
    // keeps its quotes. A key with an empty value counts as found and gives an empty string.
    return Cut(found != nullptr ? DropQuotes(found->value) : defaultValue, maxChars);
}

std::string GetPrivateProfileString(std::string_view section, std::string_view key,
                                    std::string_view defaultValue, std::size_t maxChars,
                                    const std::filesystem::path& file) {
    return ProfileReader(file).Get(section, key, defaultValue, maxChars);
}

bool WritePrivateProfileString(std::string_view section, std::string_view key,
                               std::string_view value, const std::filesystem::path& file) {
    // A line break in the value would end the key line and start lines of its own.
    value = value.substr(0, value.find_first_of("\r\n"));
    const std::string bytes = ReadFileText(file).value_or(std::string());
    const std::vector<LineView> views = SplitLines(bytes);
    const std::vector<Section> sections = IndexSections(views);
    // Owned copies, so that lines can be changed while found and the key entries still view bytes.
    // Both lists share the same numbering until the insert below.
    std::vector<Line> lines;
    lines.reserve(views.size());
    for (const LineView& view : views) {
        lines.push_back({std::string(view.text), std::string(view.end)});
    }
    const Section* found = FindSection(sections, section);

    if (const KeyEntry* keyEntry = FindKey(found, key)) {
        Line& line = lines[keyEntry->line];
        // The whole line is rebuilt, so indentation, blanks around '=' and quotes round the old
        // value go: "  Key = 'x'" becomes "Key=new".
        line.text = std::string(keyEntry->name) + "=" + std::string(value);
        line.end = std::string(kLineEnd);
    } else {
        std::size_t insertAt = lines.size();
        std::vector<Line> added;
        if (found != nullptr) {
            insertAt = found->end;
            // Steps back over blank lines so that they keep separating this section from the next,
            // but never past the header. With the header at 0, a key at 1, a blank line at 2 and
            // the next header at 3, the new key goes in at 2.
            while (insertAt > found->header + 1 && Trim(lines[insertAt - 1].text).empty()) {
                --insertAt;
            }
        } else {
            if (!lines.empty() && !Trim(lines.back().text).empty()) {
                added.push_back({"", std::string(kLineEnd)});
            }
            added.push_back({std::string("[").append(section) + "]", std::string(kLineEnd)});
        }
        added.push_back({std::string(key) + "=" + std::string(value), std::string(kLineEnd)});
        // The line before may be the file's last and have no end; without one, "a=1" and a new
        // "b=2" would run together as "a=1b=2".
        if (insertAt > 0 && lines[insertAt - 1].end.empty()) {
            lines[insertAt - 1].end = std::string(kLineEnd);
        }
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(insertAt), added.begin(),
                     added.end());
    }
    return WriteFileReplacing(file, JoinLines(lines));
}

std::filesystem::path SystemProfilePath(const std::filesystem::path& windowsDirectory) {
    return windowsDirectory / "WIN.INI";
}

std::string GetProfileString(std::string_view section, std::string_view key,
                             std::string_view defaultValue, std::size_t maxChars,
                             const std::filesystem::path& windowsDirectory) {
    return GetPrivateProfileString(section, key, defaultValue, maxChars,
                                   SystemProfilePath(windowsDirectory));
}

bool WriteProfileString(std::string_view section, std::string_view key, std::string_view value,
                        const std::filesystem::path& windowsDirectory) {
    return WritePrivateProfileString(section, key, value, SystemProfilePath(windowsDirectory));
}

}  // namespace klw
