/*
 * Builds, writes and removes the desktop entry that starts the program at login. The program path
 * passes through two layers of escaping, first as an Exec argument and then as a string value, and
 * a reader of the entry undoes them in reverse.
 */
#include "autostart_entry.h"

#include <system_error>

#include "file_locations.h"
#include "file_write.h"

namespace klw {

namespace {

// Changes A to Z alone, whatever the locale, so the bytes of UTF-8 characters stay intact.
std::string LowerAscii(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

// Escapes of a desktop entry's string values: the Exec value is one, so its backslashes double
// once more and control characters get their escape.
std::string EscapeStringValue(std::string_view text) {
    std::string escaped;
    for (const char c : text) {
        switch (c) {
            case '\\':
                escaped += "\\\\";
                break;
            case '\n':
                escaped += "\\n";
                break;
            case '\t':
                escaped += "\\t";
                break;
            case '\r':
                escaped += "\\r";
                break;
            default:
                escaped += c;
        }
    }
    return escaped;
}

}  // namespace

// SplitModulePath cuts the base name to 8 characters: /opt/Klockwarden gives klockwar.desktop.
std::filesystem::path AutostartEntryPath(const std::filesystem::path& autostartDirectory,
                                         std::string_view modulePath) {
    return autostartDirectory / (LowerAscii(SplitModulePath(modulePath).baseName) + ".desktop");
}

// The path /opt/a$b becomes "/opt/a\$b" here, quotes included, and EscapeStringValue then doubles
// the backslash in the file.
std::string QuoteExecArgument(std::string_view argument) {
    constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`";
    std::string body;
    for (const char c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') {
            body += '\\';
        }
        body += c;
        // A single % would begin a field code in an Exec line.
        if (c == '%') {
            body += '%';
        }
    }
    // The four characters escaped above are all reserved, so text returned unquoted holds no
    // backslash. An empty argument needs its quotes, or it would vanish from the line.
    if (argument.find_first_of(kReserved) == std::string_view::npos && !argument.empty()) {
        return body;
    }
    return "\"" + body + "\"";
}

std::string AutostartEntryText(std::string_view modulePath) {
    // The same name, comment and icon as the menu's entry (scheduler/shell/klockwrd.desktop).
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Klockwarden\n"
           "GenericName=Scheduler\n"
           "GenericName[de]=Zeitplaner\n"
           "Comment=Starts programs and shows messages at set times\n"
           "Comment[de]=Startet Programme und zeigt Nachrichten zu festen Zeiten\n"
           "Icon=klockwrd\n"
           "Exec=" +
           EscapeStringValue(QuoteExecArgument(modulePath)) +
           "\n"
           "Terminal=false\n"
           "X-GNOME-Autostart-enabled=true\n";
}

bool WriteAutostartEntry(const std::filesystem::path& entryFile, std::string_view modulePath) {
    return WriteFileReplacing(entryFile, AutostartEntryText(modulePath));
}

// Removing a file that doesn't exist sets no error, so an entry already missing counts as gone.
bool RemoveAutostartEntry(const std::filesystem::path& entryFile) {
    std::error_code error;
    std::filesystem::remove(entryFile, error);
    return !error;
}

}  // namespace klw
