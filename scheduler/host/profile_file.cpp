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
        return static_cast<unsigned char>(c - 0x20);
    }
    switch (c) {
        case 0x9A:
        case 0x9C:
        case 0x9E:
            return static_cast<unsigned char>(c - 0x10);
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
    while (!text.empty() && (IsBlank(text.back()) || text.back() == '\r')) {
        text.remove_suffix(1);
    }
    return text;
}

struct Line {
    std::string text;  // without its line end
    std::string end;   // "\r\n", "\n" or "" for a last line without one
};

std::vector<Line> SplitLines(std::string_view bytes) {
    std::vector<Line> lines;
    while (!bytes.empty()) {
        const auto newline = bytes.find('\n');
        if (newline == std::string_view::npos) {
            lines.push_back({std::string(bytes), ""});
            break;
        }
        std::string_view text = bytes.substr(0, newline);
        const bool crlf = !text.empty() && text.back() == '\r';
        if (crlf) {
            text.remove_suffix(1);
        }
        Line& line = lines.emplace_back();
        line.text.assign(text);
        line.end.assign(crlf ? kLineEnd : std::string_view("\n"));
        bytes.remove_prefix(newline + 1);
    }
    return lines;
}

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
    return Trim(line.substr(0, close));
}

struct KeyLine {
    std::string_view name;
    std::string_view value;
};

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

struct Found {
    std::optional<std::size_t> section;  // index of the section's header line
    std::size_t sectionEnd = 0;          // index after the section's last line
    std::optional<std::size_t> key;      // index of the key's line
};

Found FindSection(const std::vector<Line>& lines, std::string_view section) {
    Found found;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto name = SectionName(lines[i].text);
        if (!name) {
            continue;
        }
        if (found.section) {
            found.sectionEnd = i;
            return found;
        }
        if (NamesEqualIgnoringCase(*name, Trim(section))) {
            found.section = i;
        }
    }
    if (found.section) {
        found.sectionEnd = lines.size();
    }
    return found;
}

void FindKey(const std::vector<Line>& lines, Found& found, std::string_view key) {
    if (!found.section) {
        return;
    }
    for (std::size_t i = *found.section + 1; i < found.sectionEnd; ++i) {
        const auto keyLine = ParseKeyLine(lines[i].text);
        if (keyLine && NamesEqualIgnoringCase(keyLine->name, Trim(key))) {
            found.key = i;
            return;
        }
    }
}

std::string_view DropQuotes(std::string_view value) {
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

std::string GetPrivateProfileString(std::string_view section, std::string_view key,
                                    std::string_view defaultValue, std::size_t maxChars,
                                    const std::filesystem::path& file) {
    const auto bytes = ReadWholeFile(file);
    if (!bytes) {
        return Cut(defaultValue, maxChars);
    }
    const auto lines = SplitLines(*bytes);
    Found found = FindSection(lines, section);
    FindKey(lines, found, key);
    if (!found.key) {
        return Cut(defaultValue, maxChars);
    }
    return Cut(DropQuotes(ParseKeyLine(lines[*found.key].text)->value), maxChars);
}

bool WritePrivateProfileString(std::string_view section, std::string_view key,
                               std::string_view value, const std::filesystem::path& file) {
    // A line break in the value would end the key line and start lines of its own.
    value = value.substr(0, value.find_first_of("\r\n"));
    std::vector<Line> lines = SplitLines(ReadWholeFile(file).value_or(std::string()));
    Found found = FindSection(lines, section);
    FindKey(lines, found, key);

    if (found.key) {
        Line& line = lines[*found.key];
        const std::string name(ParseKeyLine(line.text)->name);
        line.text = name + "=" + std::string(value);
        line.end = std::string(kLineEnd);
    } else {
        std::size_t insertAt = lines.size();
        std::vector<Line> added;
        if (found.section) {
            insertAt = found.sectionEnd;
            while (insertAt > *found.section + 1 && Trim(lines[insertAt - 1].text).empty()) {
                --insertAt;
            }
        } else {
            if (!lines.empty() && !Trim(lines.back().text).empty()) {
                added.push_back({"", std::string(kLineEnd)});
            }
            added.push_back({"[" + std::string(section) + "]", std::string(kLineEnd)});
        }
        added.push_back({std::string(key) + "=" + std::string(value), std::string(kLineEnd)});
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
