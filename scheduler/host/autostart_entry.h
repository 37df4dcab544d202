#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace klw {

// Nothing on Linux reads the start line of WIN.INI, so the program keeps a desktop autostart
// entry beside it: present exactly while the start line names the program's own path.

// The entry of a program file: AutostartDirectory()/<base name in lower case>.desktop, so
// klockwrd.desktop for the program klockwrd.
std::filesystem::path AutostartEntryPath(const std::filesystem::path& autostartDirectory,
                                         std::string_view modulePath);

// The text of the entry that starts the program file (a host path, UTF-8) at login.
std::string AutostartEntryText(std::string_view modulePath);

// The program path as one argument of an Exec line: quoted when it holds a character the Exec
// line reserves, with ", `, $ and \ escaped inside the quotes and % doubled.
std::string QuoteExecArgument(std::string_view argument);

// Writes the entry (true when it was written) or removes it (true when it is gone).
bool WriteAutostartEntry(const std::filesystem::path& entryFile, std::string_view modulePath);
bool RemoveAutostartEntry(const std::filesystem::path& entryFile);

}  // namespace klw
