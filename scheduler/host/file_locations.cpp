/*
 * Works out where the program's files lie from an Environment and the path of the program file.
 * ProgramFilesOf asks ListFileBesideProgram whether the installation is portable and passes the
 * answer to ProgramFiles, which picks the directory. Both build the list file's name in the same
 * way, so the file looked for is the file later used; a change to the naming must be made in both.
 * Apart from MakeDataDirectory, the functions compute paths and create nothing.
 */
#include "file_locations.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "file_access.h"

namespace klw {

namespace fs = std::filesystem;

namespace {

std::string EnvironmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

// The entry's strings point into the buffer, so the directory is copied out before the buffer
// goes. A user without an account entry gives a return of 0 with a null result, hence both tests.
std::string AccountHome() {
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* result = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &result) == 0 && result &&
        result->pw_dir) {
        return result->pw_dir;
    }
    return "/";
}

// A base directory variable counts only when it holds an absolute path.
fs::path BaseDirectory(const std::string& variable, const std::string& home,
                       std::string_view fallbackBelowHome) {
    if (!variable.empty() && variable.front() == '/') {
        return fs::path(variable);
    }
    return fs::path(home) / fallbackBelowHome;
}

std::string UpperAscii(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return text;
}

}  // namespace

Environment ProcessEnvironment() {
    Environment environment;
    environment.home = EnvironmentValue("HOME");
    if (environment.home.empty()) {
        environment.home = AccountHome();
    }
    environment.xdgConfigHome = EnvironmentValue("XDG_CONFIG_HOME");
    environment.xdgDataHome = EnvironmentValue("XDG_DATA_HOME");
    environment.xdgRuntimeDir = EnvironmentValue("XDG_RUNTIME_DIR");
    return environment;
}

fs::path WindowsDirectory(const Environment& environment) {
    return BaseDirectory(environment.xdgConfigHome, environment.home, ".config") / "klockwarden";
}

fs::path DataDirectory(const Environment& environment) {
    return BaseDirectory(environment.xdgDataHome, environment.home, ".local/share") / "klockwarden";
}

fs::path AutostartDirectory(const Environment& environment) {
    return BaseDirectory(environment.xdgConfigHome, environment.home, ".config") / "autostart";
}

std::string ModuleFilePath() {
    std::error_code error;
    const fs::path path = fs::read_symlink("/proc/self/exe", error);
    return error ? std::string() : path.string();
}

namespace {

// Without a separator the directory is empty and the whole path is the file name. A dot at the
// very start begins no extension: .profile stays whole, while a.tar.gz splits into a.tar and .gz.
ModuleName SplitPath(std::string_view path) {
    ModuleName name;
    const auto separator = path.find_last_of("/\\");
    const std::size_t fileStart = separator == std::string_view::npos ? 0 : separator + 1;
    name.directory = std::string(path.substr(0, fileStart));
    std::string_view file = path.substr(fileStart);
    const auto dot = file.rfind('.');
    if (dot != std::string_view::npos && dot > 0) {
        name.extension = std::string(file.substr(dot));
        file = file.substr(0, dot);
    }
    name.baseName = std::string(file);
    return name;
}

}  // namespace

ModuleName SplitModulePath(std::string_view path) {
    ModuleName name = SplitPath(path);
    // The limit counts bytes. The minimum keeps resize from padding a shorter name with null
    // characters.
    name.baseName.resize(std::min<std::size_t>(name.baseName.size(), 8));
    return name;
}

// Unlike SplitModulePath, this keeps the full length of the name.
std::string FileBaseName(std::string_view path) {
    // A drive letter ends the directory part as a separator does: "c:klockwrd.exe".
    const auto colon = path.find_last_of(':');
    // The colon counts only when no separator follows it; in c:\tools\klockwrd.exe the last
    // backslash already ends the directory.
    if (colon != std::string_view::npos && path.find_first_of("/\\", colon) == path.npos) {
        path.remove_prefix(colon + 1);
    }
    return SplitPath(path).baseName;
}

ProgramFileNames ProgramFiles(std::string_view modulePath, const Environment& environment,
                              bool portable) {
    const ModuleName module = SplitModulePath(modulePath);
    const std::string base = UpperAscii(module.baseName);
    const fs::path directory = portable ? fs::path(module.directory) : DataDirectory(environment);
    // For /opt/kw/klockwrd a portable installation gives /opt/kw/KLOCKWRD.DAT and
    // /opt/kw/KLOCKWRD.LOG. The settings name carries no directory in either case.
    return {directory / (base + ".DAT"), base + ".INI", directory / (base + ".LOG")};
}

ProgramFileNames ProgramFilesOf(std::string_view modulePath, const Environment& environment) {
    return ProgramFiles(modulePath, environment, ListFileBesideProgram(modulePath));
}

fs::path InstanceLockPath(const fs::path& listFile, const Environment& environment) {
    std::error_code error;
    fs::path directory = environment.xdgRuntimeDir;
    // The error overload makes an unreadable directory count as none instead of throwing.
    if (directory.empty() || !directory.is_absolute() || !fs::is_directory(directory, error)) {
        directory = fs::temp_directory_path(error);
        if (error) {
            directory = "/tmp";
        }
    }
    // The weak form also accepts a list file that doesn't exist yet. If resolving fails, the path
    // as given serves as the key.
    fs::path key = fs::weakly_canonical(listFile, error);
    if (error) {
        key = listFile;
    }
    const std::string text = key.string();
    char name[64];
    // The user's number keeps users apart in a shared temporary directory, and the checksum turns
    // a path of any length into 16 hex digits. The longest name is 12 + 10 + 1 + 16 + 5 = 44
    // characters, which fits the buffer.
    std::snprintf(name, sizeof name, "klockwarden-%u-%016llx.lock",
                  static_cast<unsigned>(::getuid()),
                  static_cast<unsigned long long>(CheckSum(text.data(), text.size())));
    return directory / name;
}

bool ListFileBesideProgram(std::string_view modulePath) {
    const ModuleName module = SplitModulePath(modulePath);
    // A bare program name has no directory to look in; without this test the list file would be
    // sought in the current directory.
    if (module.directory.empty()) {
        return false;
    }
    std::error_code error;
    return fs::is_regular_file(fs::path(module.directory) / (UpperAscii(module.baseName) + ".DAT"),
                               error);
}

bool MakeDataDirectory(const fs::path& directory) {
    return MakeMissingDirectory(directory.string());
}

}  // namespace klw
