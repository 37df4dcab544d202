#include "file_locations.h"

#include <gtest/gtest.h>

namespace klw {
namespace {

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

TEST(FileLocations, ProgramFilesBesideTheProgramOrInTheDataDirectory) {
    const Environment environment{"/home/ute", "", ""};
    const ProgramFileNames beside = ProgramFiles("/opt/sched/klockwrd", environment, true);
    EXPECT_EQ(beside.listFile, "/opt/sched/KLOCKWRD.DAT");
    EXPECT_EQ(beside.settingsFileName, "KLOCKWRD.INI");
    EXPECT_EQ(beside.logFile, "/opt/sched/KLOCKWRD.LOG");

    const ProgramFileNames system = ProgramFiles("/usr/bin/klockwrd", environment, false);
    EXPECT_EQ(system.listFile, "/home/ute/.local/share/klockwarden/KLOCKWRD.DAT");
    EXPECT_EQ(system.settingsFileName, "KLOCKWRD.INI");
    EXPECT_EQ(system.logFile, "/home/ute/.local/share/klockwarden/KLOCKWRD.LOG");

    // A copy under another name has files of its own.
    EXPECT_EQ(ProgramFiles("/opt/uhr2", environment, true).settingsFileName, "UHR2.INI");
}

TEST(FileLocations, ModulePathIsThisProgram) {
    const std::string path = ModuleFilePath();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.front(), '/');
    EXPECT_NE(path.find("klw_host_tests"), std::string::npos);
}

}  // namespace
}  // namespace klw
