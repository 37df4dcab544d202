#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace klw {

// Where the scheduler's files lie on Linux. The environment is passed in so the rules can be
// tested; ProcessEnvironment() reads the real one.
struct Environment {
    std::string home;           // $HOME, or the home directory of the user's account
    std::string xdgConfigHome;  // $XDG_CONFIG_HOME as set, possibly empty
    std::string xdgDataHome;    // $XDG_DATA_HOME as set, possibly empty
    std::string xdgRuntimeDir;  // $XDG_RUNTIME_DIR as set, possibly empty
};

Environment ProcessEnvironment();

// The "Windows directory": $XDG_CONFIG_HOME/klockwarden, by default ~/.config/klockwarden. It
// holds the settings file and the system profile WIN.INI. An unset, empty or relative
// $XDG_CONFIG_HOME counts as unset, as the base directory rules of the desktop say.
std::filesystem::path WindowsDirectory(const Environment& environment);

// $XDG_DATA_HOME/klockwarden, by default ~/.local/share/klockwarden: the list file and the run
// log, unless the program is a portable installation (ListFileBesideProgram).
std::filesystem::path DataDirectory(const Environment& environment);

// Makes the data directory (and its parents) when it is missing, for the user alone (0700), as
// the base directory rules of the desktop ask. True when it is there afterwards.
bool MakeDataDirectory(const std::filesystem::path& directory);

// $XDG_CONFIG_HOME/autostart, by default ~/.config/autostart: the desktop's autostart entries.
std::filesystem::path AutostartDirectory(const Environment& environment);

// The full path of the running program file (/proc/self/exe); empty when it cannot be read.
std::string ModuleFilePath();

// A program file's path in three parts: the directory with its closing separator, the base name
// cut to at most 8 characters, as the original platform's module names were, and the extension
// with its dot (empty on Linux, where programs have none). Both "/" and "\" separate
// directories; the extension starts at the last "." of the file name.
struct ModuleName {
    std::string directory;
    std::string baseName;
    std::string extension;
};

ModuleName SplitModulePath(std::string_view path);

// The base name of a program word of a start line: directory (also after a drive letter) and
// extension removed. "c:\tools\klockwrd.exe" and "/usr/bin/klockwrd" both give "klockwrd".
std::string FileBaseName(std::string_view path);

// The names of the program's three files, from the running program's path.
struct ProgramFileNames {
    std::filesystem::path listFile;  // KLOCKWRD.DAT
    std::string settingsFileName;    // KLOCKWRD.INI, without directory: it lies in the Windows
                                     // directory
    std::filesystem::path logFile;   // KLOCKWRD.LOG
};

// The list file and the run log, named from the program's base name in upper case, lie in
// DataDirectory(), or in the program's own directory when it is a portable installation.
ProgramFileNames ProgramFiles(std::string_view modulePath, const Environment& environment,
                              bool portable);

// The same for the running program, portable when ListFileBesideProgram says so.
ProgramFileNames ProgramFilesOf(std::string_view modulePath, const Environment& environment);

// The lock file that lets one copy of the program run a list file: in $XDG_RUNTIME_DIR when that
// is a directory, else in the temporary directory, named after the user and the list file. The
// list file counts as the file it is (links and the directories' links resolved), whichever
// program file runs it and by whatever path it is reached.
std::filesystem::path InstanceLockPath(const std::filesystem::path& listFile,
                                       const Environment& environment);

// Whether the program's own directory already holds its list file (KLOCKWRD.DAT beside
// klockwrd): a portable installation the user made on purpose, which keeps its files beside
// the program as the original platform did.
bool ListFileBesideProgram(std::string_view modulePath);

}  // namespace klw
