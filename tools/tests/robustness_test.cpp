// Nothing on the command line or in a tree may crash either program or make it loop: long
// paths, names with every byte value, unreadable parts, link loops, damaged archives.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "harness.h"

namespace tools_test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kDemoReadme = "    demo.zip<readme.txt>          1120  05.03.95  14:30";
constexpr const char* kDemoGuide = "    demo.zip<guide.txt>            360  05.03.95  14:30";

RunResult Check(const std::string& program, const TempTree& tree,
                const std::vector<std::string>& args, Locale locale = Locale::C,
                bool as_nobody = false) {
    // A search without a directory part walks the root tree: here the tree itself.
    RunResult run = RunProgram(
        program, args, RunOptions{tree.root(), locale, {{"DOSHOST_ROOT", tree.root()}}, as_nobody});
    EXPECT_EQ(run.exit_code, 0) << program;
    EXPECT_EQ(run.err, "") << program;
    return run;
}

// Only line ends may be control characters in the output: no C0, no DEL, and no C1 controls
// (U+0080-U+009F in UTF-8 and in the host names of the DOS bytes, 0x80-0x9F in an 8-bit set).
void ExpectNoControls(const std::string& out, Locale locale) {
    for (std::size_t i = 0; i < out.size(); ++i) {
        const auto c = static_cast<unsigned char>(out[i]);
        if (c == '\n' ||
            (locale == Locale::C && c == '\r' && i + 1 < out.size() && out[i + 1] == '\n')) {
            continue;
        }
        ASSERT_TRUE(c >= 0x20 && c != 0x7F) << "control byte " << int(c) << " at " << i;
        if (locale == Locale::C && c == 0xC2 && i + 1 < out.size()) {
            // Host names are UTF-8; no code page 437 name of the tree has "┬" before 0x80-0x9F.
            const auto next = static_cast<unsigned char>(out[i + 1]);
            ASSERT_FALSE(next >= 0x80 && next <= 0x9F) << "C1 control in a host name at " << i;
        }
        if (locale == Locale::Latin1) {
            ASSERT_FALSE(c >= 0x80 && c <= 0x9F) << "C1 byte " << int(c) << " at " << i;
        }
        if (locale == Locale::Utf8 && c >= 0x80) {
            // A well-formed sequence must not stand for a C1 control; a byte outside one must
            // not be one of the C1 bytes.
            std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
            for (std::size_t k = 1; k < length; ++k) {
                if (i + k >= out.size() ||
                    (static_cast<unsigned char>(out[i + k]) & 0xC0) != 0x80) {
                    length = 0;
                }
            }
            if (length == 0) {
                ASSERT_FALSE(c <= 0x9F) << "stray C1 byte " << int(c) << " at " << i;
                continue;
            }
            const auto second = static_cast<unsigned char>(out[i + 1]);
            ASSERT_FALSE(c == 0xC2 && second <= 0x9F)
                << "C1 control U+00" << std::hex << int(second) << " at " << std::dec << i;
            i += length - 1;
        }
    }
}

TEST(Robustness, NamesWithEveryByteValue) {
    TempTree tree;
    std::string all;
    std::vector<std::string> members;
    for (int b = 1; b < 256; ++b) {
        if (b == '/') {
            continue;
        }
        all += static_cast<char>(b);
        members.push_back(std::string(1, static_cast<char>(b)) + ".txt");
        if (b != '.') {
            tree.File("n/" + std::string(1, static_cast<char>(b)) + ".txt", "x");
        }
    }
    members.push_back(all);
    tree.File("n/" + all.substr(0, 200), "y");
    tree.File("n/sub/members.zip", StoredZip(members));
    // C1 controls written as UTF-8 (U+009B is CSI), in a file name and in UTF-8 member names.
    const std::string csi =
        "csi\xC2\x9B"
        "31m\xC2\x85.txt";
    tree.File("n/" + csi, "z");
    tree.File("n/sub/utf8.zip", StoredZip({csi, "\xC2\x80\xC2\x9F.txt"}, 0, 0x0800));
    std::vector<Locale> locales = {Locale::C, Locale::Utf8};
    if (!Latin1LocaleDir().empty()) {
        locales.push_back(Locale::Latin1);
    }
    for (const Locale locale : locales) {
        SCOPED_TRACE(static_cast<int>(locale));
        const RunResult kaz = Check(kKaz, tree, {"-r", "n/*.*"}, locale);
        ExpectNoControls(kaz.out, locale);
        EXPECT_NE(kaz.out.find("in insgesamt 257 Dateien"), std::string::npos);
        const RunResult fahn = Check(kFahn, tree, {"n/*.*"}, locale);
        ExpectNoControls(fahn.out, locale);
        EXPECT_NE(fahn.out.find("members.zip<?.txt>"), std::string::npos);  // ESC and the others
    }
}

TEST(Robustness, SymbolicLinkLoopsAreNotFollowed) {
    TempTree tree;
    tree.Fixture("demo.zip", "loop/demo.zip");
    fs::create_directory_symlink(".", tree.Path("loop/here"));
    fs::create_directory_symlink("..", tree.Path("loop/up"));
    fs::create_symlink("self", tree.Path("loop/self"));
    fs::create_symlink("demo.zip", tree.Path("loop/alias.zip"));  // a link to a file is a file
    EXPECT_EQ(
        Check(kFahn, tree, {"loop/*.txt"}).out,
        Lines({"", "loop/", "    alias.zip<readme.txt>         1120  05.03.95  14:30",
               "    alias.zip<guide.txt>           360  05.03.95  14:30", kDemoReadme, kDemoGuide},
              Locale::C));
    const RunResult kaz = Check(kKaz, tree, {"-r", "loop/"});
    EXPECT_NE(kaz.out.find("in insgesamt 6 Dateien"), std::string::npos) << kaz.out;
}

// Copies of both programs in a directory every user can reach: root runs them as nobody, who
// may not reach the build (a checkout below /root).
class ProgramsForNobody {
  public:
    ProgramsForNobody() {
        std::string pattern = (fs::temp_directory_path() / "tools-programs.XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            return;
        }
        dir_ = pattern;
        chmod(dir_.c_str(), 0755);
        std::error_code error;
        for (const char* program : {kKaz, kFahn}) {
            const fs::path copy = dir_ / fs::path(program).filename();
            fs::copy_file(program, copy, error);
            chmod(copy.c_str(), 0755);
        }
    }
    ~ProgramsForNobody() {
        std::error_code error;
        if (!dir_.empty()) {
            fs::remove_all(dir_, error);
        }
    }
    std::string Kaz() const { return (dir_ / fs::path(kKaz).filename()).string(); }
    std::string Fahn() const { return (dir_ / fs::path(kFahn).filename()).string(); }

  private:
    fs::path dir_;
};

TEST(Robustness, UnreadableDirectoriesAndFilesAreSkipped) {
    TempTree tree;
    tree.Fixture("demo.zip", "r/open/demo.zip");
    tree.Fixture("demo.zip", "r/closed/demo.zip");
    tree.Fixture("demo.zip", "r/secret.zip");
    chmod(tree.Path("r/closed").c_str(), 0);
    chmod(tree.Path("r/secret.zip").c_str(), 0);
    if (getuid() != 0 && access(tree.Path("r/secret.zip").c_str(), R_OK) == 0) {
        GTEST_SKIP() << "permissions are not enforced here";
    }
    const ProgramsForNobody programs;
    if (getuid() == 0 &&
        RunProgram(programs.Kaz(), {"-?"}, RunOptions{tree.root(), Locale::C, {}, true})
                .exit_code != 0) {
        GTEST_SKIP() << "nobody cannot run the programs, not even copied to "
                     << fs::path(programs.Kaz()).parent_path();
    }
    const RunResult kaz = Check(programs.Kaz(), tree, {"-r", "r/"}, Locale::C, true);
    EXPECT_EQ(kaz.out.find("closed"), std::string::npos);
    EXPECT_EQ(kaz.out.find("secret"), std::string::npos);
    EXPECT_NE(kaz.out.find("PKZip: r/open/demo.zip"), std::string::npos);
    EXPECT_NE(kaz.out.find("in insgesamt 3 Dateien"), std::string::npos);
    // The unreadable archive is still found by its name, but not looked into.
    EXPECT_EQ(Check(programs.Fahn(), tree, {"r/*.*"}, Locale::C, true).out,
              Lines({"", "r/open/", "    demo.zip                       694  05.03.95  14:30",
                     "    demo.zip<readme.txt>          1120  05.03.95  14:30",
                     "    demo.zip<empty.dat>              0  05.03.95  14:30",
                     "    demo.zip<guide.txt>            360  05.03.95  14:30", "", "r/",
                     "    secret.zip                     694  05.03.95  14:30"},
                    Locale::C));
}

// Makes a chain of directories deeper than any path the system opens at once, with an archive
// at every level; the walk lists what it can reach and ends.
TEST(Robustness, PathsLongerThanTheSystemAllows) {
    TempTree tree;
    tree.Dir("deep");
    const std::string zip = ReadFile(FixturePath("demo.zip"));
    const std::string name(200, 'd');
    int fd = open(tree.Path("deep").c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    for (int level = 0; level < 30; ++level) {
        const int file = openat(fd, "a.zip", O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(file, 0);
        ASSERT_EQ(write(file, zip.data(), zip.size()), static_cast<ssize_t>(zip.size()));
        close(file);
        ASSERT_EQ(mkdirat(fd, name.c_str(), 0755), 0);
        const int next = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY);
        close(fd);
        ASSERT_GE(next, 0);
        fd = next;
    }
    close(fd);
    const RunResult kaz = Check(kKaz, tree, {"-r", "deep/"});
    // Every level is searched, also below the 4096 bytes a path can have (from level 21 on).
    EXPECT_NE(kaz.out.find("in insgesamt 90 Dateien"), std::string::npos)
        << kaz.out.substr(kaz.out.size() > 200 ? kaz.out.size() - 200 : 0);
    const RunResult fahn = Check(kFahn, tree, {"deep/*.txt"});
    std::size_t finds = 0;
    for (std::size_t at = 0; (at = fahn.out.find("a.zip<guide.txt>", at)) != std::string::npos;
         ++at) {
        ++finds;
    }
    EXPECT_EQ(finds, 30u);
    EXPECT_EQ(std::system(("rm -rf '" + tree.Path("deep") + "'").c_str()), 0);
}

TEST(Robustness, HostileCommandLines) {
    TempTree tree;
    tree.Fixture("demo.zip", "c/demo.zip");
    std::string every_byte;
    for (int b = 1; b < 256; ++b) {
        every_byte += static_cast<char>(b);
    }
    const std::vector<std::vector<std::string>> command_lines = {
        {std::string(100000, '*')},
        {"c/" + std::string(50000, '?') + ".zip"},
        {"", "-", "/", "--", "-\xFF", "c/\\\\:*.*"},
        {every_byte, "c/" + every_byte},
        {"c/;;;;", "c/-", "c/-;-*", "c/*.$$$$$$$$$$$$$$$$", "c/.", "c/..", "c/*.*.*.*"},
        std::vector<std::string>(10000, "c/*.zip"),
    };
    for (const auto& args : command_lines) {
        for (const Locale locale : {Locale::C, Locale::Utf8}) {
            Check(kKaz, tree, args, locale);
            Check(kFahn, tree, args, locale);
        }
    }
    // Many masks that all match still list each archive once.
    const RunResult kaz = Check(kKaz, tree, std::vector<std::string>(10000, "c/*.zip"));
    EXPECT_NE(kaz.out.find("in insgesamt 3 Dateien"), std::string::npos);
}

TEST(Robustness, DamagedArchivesOfEveryKind) {
    TempTree tree;
    std::mt19937 random(1995);
    for (const char* fixture : {"demo.zip", "late.zip", "tools.arj", "old.arc", "pack.lzh"}) {
        const std::string bytes = ReadFile(FixturePath(fixture));
        const std::string ext = fs::path(fixture).extension().string();
        for (std::size_t length = 0; length < bytes.size(); ++length) {
            tree.File("bad/cut" + std::to_string(length) + "-" + fixture, bytes.substr(0, length));
        }
        for (int i = 0; i < 50; ++i) {
            std::string mangled = bytes;
            for (int flips = 0; flips < 8; ++flips) {
                mangled[random() % mangled.size()] = static_cast<char>(random());
            }
            tree.File("bad/flip" + std::to_string(i) + "-" + fixture, mangled);
        }
    }
    for (const char* ext : {".zoo", ".sqz", ".pak", ".a01"}) {
        std::string noise(3000, '\0');
        for (char& c : noise) {
            c = static_cast<char>(random());
        }
        tree.File(std::string("bad/noise") + ext, noise);
        tree.File(std::string("bad/empty") + ext, "");
    }
    tree.File("bad/setup.exe", SelfExtractor(ReadFile(FixturePath("demo.zip"))).substr(0, 15600));
    const RunResult kaz = Check(kKaz, tree, {"bad/*.*"});
    EXPECT_NE(kaz.out.find("Gesamt:"), std::string::npos);
    Check(kFahn, tree, {"-s", "bad/*"});
    Check(kFahn, tree, {"-s", "bad/*"}, Locale::Utf8);
}

}  // namespace
}  // namespace tools_test
