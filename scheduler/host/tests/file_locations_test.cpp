#include "file_locations.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "temp_dir.h"

namespace klw {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

TEST(FileLocations, BaseDirectoriesFollowTheEnvironment) {
    struct {
        Environment environment;
        const char* windows;
        const char* data;
        const char* autostart;
    } const cases[] = {
        {{"/home/ute", "", ""},
         "/home/ute/.config/klockwarden",
         "/home/ute/.local/share/klockwarden",
         "/home/ute/.config/autostart"},
        {{"/home/ute", "/cfg", "/data"}, "/cfg/klockwarden", "/data/klockwarden", "/cfg/autostart"},
        // Relative base directories are ignored.
        {{"/home/ute", "cfg", "data"},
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

TEST(FileLocations, ProgramFilesInTheDataDirectoryOrBesideAPortableProgram) {
    const Environment environment{"/home/ute", "", ""};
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
    std::ofstream(dir.Path() / "KLOCKWRD.LOG") << "log";
    EXPECT_FALSE(ListFileBesideProgram(program.string()));
    fs::create_directory(dir.Path() / "UHR2.DAT");  // a directory is no list file
    EXPECT_FALSE(ListFileBesideProgram((dir.Path() / "uhr2").string()));
    std::ofstream(dir.Path() / "KLOCKWRD.DAT");
    EXPECT_TRUE(ListFileBesideProgram(program.string()));
    EXPECT_FALSE(ListFileBesideProgram((dir.Path() / "uhr2").string()));
}

TEST(FileLocations, DataDirectoryIsMadeForTheUserAlone) {
    const TempDir dir;
    const fs::path data = dir.Path() / "share" / "klockwarden";
    EXPECT_TRUE(MakeDataDirectory(data));
    EXPECT_TRUE(fs::is_directory(data));
    EXPECT_EQ(fs::status(data).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_TRUE(MakeDataDirectory(data));  // already there
    std::ofstream(dir.Path() / "file");
    EXPECT_FALSE(MakeDataDirectory(dir.Path() / "file" / "klockwarden"));
}

TEST(FileLocations, ModulePathIsThisProgram) {
    const std::string path = ModuleFilePath();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.front(), '/');
    EXPECT_NE(path.find("klw_host_tests"), std::string::npos);
}

}  // namespace
}  // namespace klw
