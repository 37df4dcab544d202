#include "start_line.h"

#include "autostart_entry.h"
#include "code_page_1252.h"
#include "file_locations.h"
#include "profile_file.h"

namespace klw {

std::vector<std::string> SplitWords(std::string_view text) {
    std::vector<std::string> words;
    while (true) {
        const auto start = text.find_first_not_of(' ');
        if (start == std::string_view::npos) {
            return words;
        }
        text.remove_prefix(start);
        const auto blank = text.find(' ');
        words.emplace_back(text.substr(0, blank));
        if (blank == std::string_view::npos) {
            return words;
        }
        text.remove_prefix(blank + 1);
    }
}

namespace {

// A Linux path may hold blanks, which would split the program's own path into several words,
// leaving its first parts behind in the line at every save. Its exact occurrences as a run of
// whole words are taken out before the line is split.
std::string WithoutOwnPath(std::string_view line, std::string_view ownPath) {
    if (ownPath.empty() || ownPath.find(' ') == std::string_view::npos) {
        return std::string(line);
    }
    std::string rest;
    std::size_t copied = 0;
    for (std::size_t from = line.find(ownPath); from != std::string_view::npos;
         from = line.find(ownPath, from + 1)) {
        const std::size_t end = from + ownPath.size();
        const bool wordStart = from == 0 || line[from - 1] == ' ';
        const bool wordEnd = end == line.size() || line[end] == ' ';
        if (from >= copied && wordStart && wordEnd) {
            rest.append(line.substr(copied, from - copied));
            rest.push_back(' ');
            copied = end;
        }
    }
    rest.append(line.substr(copied));
    return rest;
}

}  // namespace

std::string RebuildStartLine(std::string_view line, std::string_view ownPath, bool autostart) {
    const std::string ownBase = FileBaseName(ownPath);
    std::string rebuilt;
    for (const std::string& word : SplitWords(WithoutOwnPath(line, ownPath))) {
        if (!NamesEqualIgnoringCase(FileBaseName(word), ownBase)) {
            rebuilt += word;
            rebuilt += ' ';
        }
    }
    if (autostart && !ownPath.empty()) {
        rebuilt += ownPath;
        rebuilt += ' ';
    }
    return rebuilt;
}

void UpdateStartLine(bool autostart, const SettingsFiles& files) {
    // The whole line is read, however long: entries of other programs are never cut off.
    const std::string line =
        GetProfileString("windows", "load", "", kUnlimited, files.windowsDirectory);
    const std::string ownPath = Cp1252FromUtf8(files.modulePath);
    WriteProfileString("WINDOWS", "LOAD", RebuildStartLine(line, ownPath, autostart),
                       files.windowsDirectory);
    if (autostart && !files.modulePath.empty()) {
        WriteAutostartEntry(files.autostartEntry, files.modulePath);
    } else {
        RemoveAutostartEntry(files.autostartEntry);
    }
}

}  // namespace klw
