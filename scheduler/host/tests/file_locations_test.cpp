/*
 * Checks where the program keeps its files and how it names them: base directories from the
 * environment, parts of module paths, list, settings and log files, the portable case, and the
 * instance lock. The first tests work on path text alone; the later ones build real files,
 * directories and links in a temporary directory, because their answers depend on what exists on
 * disk. In several of them the steps build on each other, so their order matters.
 */
#include "file_locations.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "temp_dir.h"

namespace klw {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// The environment values are, in order, the home, configuration, data and runtime directories. The
// autostart directory follows the configuration base but gets no subdirectory of the program's
// own.
TEST(FileLocations, BaseDirectoriesFollowTheEnvironment) {
    struct {
        Environment environment;
        const char* windows;
        const char* data;
        const char* autostart;
    } const cases[] = {
        {{"/home/ute", "", "", ""},
         "/home/ute/.config/klockwarden",
         "/home/ute/.local/share/klockwarden",
         "/home/ute/.config/autostart"},
        {{"/home/ute", "/cfg", "/data", ""},
         "/cfg/klockwarden",
         "/data/klockwarden",
         "/cfg/autostart"},
        // Relative base directories are ignored.
        {{"/home/ute", "cfg", "data", ""},
         "/home/ute/.config/klockwarden",
         "/home/ute/.local/share/klockwarden",
         "/home/ute/.config/autostart"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WindowsDirectory(c.environment), c.windows);
        EXPECT_EQ(DataDirectory(c.environment), c.data);
        EXPECT_EQ(AutostartDirectory(c.environment), c.autostart);
    }
}

// The directory keeps its trailing separator and the extension its dot. Only the last dot starts
// an extension, and a leading one does not. Base names are cut to eight characters, so
// "klockwarden" becomes "klockwar".
TEST(FileLocations, SplitsModulePaths) {
    struct {
        const char* path;
        const char* directory;
        const char* baseName;
        const char* extension;
    } const cases[] = {
        {"C:\\SCHED\\KLOCKWRD.EXE", "C:\\SCHED\\", "KLOCKWRD", ".EXE"},
        {"/usr/local/bin/klockwrd", "/usr/local/bin/", "klockwrd", ""},
        {"/opt/klockwarden.bin", "/opt/", "klockwar", ".bin"},
        {"/opt/.hidden", "/opt/", ".hidden", ""},
        {"tool.1.exe", "", "tool.1", ".exe"},
        {"", "", "", ""},
    };
    for (const auto& c : cases) {
        const ModuleName name = SplitModulePath(c.path);
        EXPECT_EQ(name.directory, c.directory) << c.path;
        EXPECT_EQ(name.baseName, c.baseName) << c.path;
        EXPECT_EQ(name.extension, c.extension) << c.path;
    }
}

// Unlike SplitModulePath, FileBaseName keeps long names whole: "averylongname" is not cut to
// eight. A drive colon ends the directory part just as a slash or backslash does.
TEST(FileLocations, BaseNamesOfStartLineWords) {
    struct {
        const char* word;
        const char* baseName;
    } const cases[] = {
        {"c:\\tools\\klockwrd.exe", "klockwrd"}, {"C:KLOCKWRD.EXE", "KLOCKWRD"},
        {"/usr/bin/klockwrd", "klockwrd"},       {"tool1.exe", "tool1"},
        {"averylongname.com", "averylongname"},  {"klockwrd", "klockwrd"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FileBaseName(c.word), c.baseName) << c.word;
    }
}

// The last argument selects the portable layout. The settings file is a bare name in both layouts,
// while the list and log files carry a full path.
TEST(FileLocations, ProgramFilesInTheDataDirectoryOrBesideAPortableProgram) {
    const Environment environment{"/home/ute", "", "", ""};
    const ProgramFileNames installed = ProgramFiles("/usr/bin/klockwrd", environment, false);
    EXPECT_EQ(installed.listFile, "/home/ute/.local/share/klockwarden/KLOCKWRD.DAT");
    EXPECT_EQ(installed.settingsFileName, "KLOCKWRD.INI");
    EXPECT_EQ(installed.logFile, "/home/ute/.local/share/klockwarden/KLOCKWRD.LOG");

    const ProgramFileNames portable = ProgramFiles("/media/stick/klockwrd", environment, true);
    EXPECT_EQ(portable.listFile, "/media/stick/KLOCKWRD.DAT");
    EXPECT_EQ(portable.settingsFileName, "KLOCKWRD.INI");
    EXPECT_EQ(portable.logFile, "/media/stick/KLOCKWRD.LOG");

    // A copy under another name has files of its own.
    EXPECT_EQ(ProgramFiles("/opt/uhr2", environment, false).listFile,
              "/home/ute/.local/share/klockwarden/UHR2.DAT");
    EXPECT_EQ(ProgramFiles("/opt/uhr2", environment, true).settingsFileName, "UHR2.INI");
}

// Only a list file the user put beside the program makes its directory a portable installation;
// a writable directory alone does not (a build directory, ~/.local/bin).
TEST(FileLocations, PortableOnlyWithAListFileBesideTheProgram) {
    const TempDir dir;
    const fs::path program = dir.Path() / "klockwrd";
    std::ofstream(program) << "#!/bin/sh\n";
    EXPECT_FALSE(ListFileBesideProgram(program.string()));
    // A log left beside the program is not enough; only the list file counts.
    std::ofstream(dir.Path() / "KLOCKWRD.LOG") << "log";
    EXPECT_FALSE(ListFileBesideProgram(program.string()));
    fs::create_directory(dir.Path() / "UHR2.DAT");  // a directory is no list file
    EXPECT_FALSE(ListFileBesideProgram((dir.Path() / "uhr2").string()));
    // The temporary stream creates the file and closes it at once, so an empty list file already
    // makes the installation portable.
    std::ofstream(dir.Path() / "KLOCKWRD.DAT");
    EXPECT_TRUE(ListFileBesideProgram(program.string()));
    // The list file must carry the program's own name: KLOCKWRD.DAT does nothing for uhr2, whose
    // UHR2.DAT is still a directory.
    EXPECT_FALSE(ListFileBesideProgram((dir.Path() / "uhr2").string()));
}

TEST(FileLocations, DataDirectoryIsMadeForTheUserAlone) {
    const TempDir dir;
    // Neither level exists yet, so the parent has to be made as well.
    const fs::path data = dir.Path() / "share" / "klockwarden";
    EXPECT_TRUE(MakeDataDirectory(data));
    EXPECT_TRUE(fs::is_directory(data));
    // The mask leaves the nine read, write and execute bits, which must come to 0700.
    EXPECT_EQ(fs::status(data).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_TRUE(MakeDataDirectory(data));  // already there
    std::ofstream(dir.Path() / "file");
    // A regular file stands where the parent directory should be, so this fails whatever rights
    // the test runs with.
    EXPECT_FALSE(MakeDataDirectory(dir.Path() / "file" / "klockwarden"));
}

// Copies of the program (the package's, a build, one in ~/.local/bin) that use the same list
// file share one lock, also when the list is reached through a linked directory; a portable
// copy with its own list beside it has a lock of its own.
TEST(FileLocations, InstanceLockIsKeyedOnTheListFile) {
    TempDir dir;
    fs::create_directories(dir.Path() / "data");
    // The same directory under a second name. The lock can match only if the link is resolved, and
    // no list file exists there yet when that happens.
    fs::create_directory_symlink(dir.Path() / "data", dir.Path() / "linked");
    fs::create_directories(dir.Path() / "stick");
    std::ofstream(dir.Path() / "stick" / "KLOCKWRD.DAT").put('\0');
    std::ofstream(dir.Path() / "stick" / "klockwrd").put('\0');
    // The runtime directory is the temporary directory itself, which is why the lock is expected
    // directly in it.
    const Environment home{"/home/ute", "", (dir.Path() / "data").string(), dir.Path().string()};
    Environment linked = home;
    linked.xdgDataHome = (dir.Path() / "linked").string();

    // ProgramFilesOf gets no portable flag; it has to find the list file beside the program by
    // itself, which sets the stick copy apart from the others.
    const auto lock = [&](const char* program, const Environment& environment) {
        return InstanceLockPath(ProgramFilesOf(program, environment).listFile, environment);
    };
    const fs::path installed = lock("/usr/bin/klockwrd", home);
    EXPECT_EQ(installed.parent_path(), dir.Path());
    EXPECT_EQ(lock("/home/ute/.local/bin/klockwrd", home), installed);
    EXPECT_EQ(lock("/home/ute/src/build/scheduler/shell/klockwrd", linked), installed);
    EXPECT_NE(lock((dir.Path() / "stick" / "klockwrd").c_str(), home), installed);
    EXPECT_NE(lock("/usr/bin/uhr", home), installed);  // UHR.DAT: another list
    // Without a runtime directory the lock lies in the temporary directory.
    Environment noRuntime = home;
    // The variable is set but names a directory that does not exist, so the fallback must look at
    // the disk and not just at an empty value.
    noRuntime.xdgRuntimeDir = (dir.Path() / "missing").string();
    EXPECT_EQ(lock("/usr/bin/klockwrd", noRuntime).parent_path(), fs::temp_directory_path());
}

TEST(FileLocations, ModulePathIsThisProgram) {
    const std::string path = ModuleFilePath();
    // Stops the test here on an empty path, since front() on an empty string is undefined.
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.front(), '/');
    EXPECT_NE(path.find("klw_host_tests"), std::string::npos);
}

}  // namespace
}  // namespace klw
