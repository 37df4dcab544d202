#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tools_test {

inline constexpr const char* kKaz = KAZ_PATH;
inline constexpr const char* kFahn = FAHN_PATH;

// KAZ's column rule under an archive's heading, and the rule above its totals.
inline constexpr const char* kRule =
    "-----Name------Orginal--Kompress--Verhaelt.------Datum---Zeit-------CRC---";
inline constexpr const char* kTotalsRule = "              --------  --------   -----";
// FAHN's pause text, code page 437.
inline constexpr const char* kPause = "Unterbrochen, Tastendruck f\x81r weiter...";

// The forms the programs write: DOS bytes in the C locale, UTF-8 in C.UTF-8, the locale's own
// character set in de_DE.ISO-8859-1 (Latin1; see Latin1LocaleDir).
enum class Locale { C, Utf8, Latin1 };

struct RunResult {
    int exit_code = -1;  // -1 when the program did not end normally (a signal)
    int signal = 0;      // the signal that ended it
    std::string out;
    std::string err;
};

// Where the program's standard output goes.
enum class Output {
    Pipe,        // a pipe the test reads (RunResult::out)
    Full,        // /dev/full: every write fails with ENOSPC
    Closed,      // no descriptor 1 at all
    ReaderGone,  // a pipe whose reader has gone, with SIGPIPE ignored: writes fail with EPIPE
};

struct RunOptions {
    std::string cwd;
    Locale locale = Locale::C;
    std::map<std::string, std::string> env;  // added to LC_ALL, TZ=UTC and PATH
    bool as_nobody = false;                  // drop root rights (for unreadable files)
    Output output = Output::Pipe;
};

// Runs the program without a controlling terminal, standard input from /dev/null.
RunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                     const RunOptions& options);

// The directory of a de_DE.ISO-8859-1 locale made for the tests with localedef (for LOCPATH);
// empty when it cannot be made, and the tests in that locale are skipped.
const std::string& Latin1LocaleDir();

// Lines joined with the line end of the locale's form, each line ended.
std::string Lines(std::initializer_list<std::string_view> lines, Locale locale);

// A temporary directory tree, removed with the object.
class TempTree {
  public:
    TempTree();
    ~TempTree();
    TempTree(const TempTree&) = delete;
    TempTree& operator=(const TempTree&) = delete;

    const std::string& root() const { return root_; }  // absolute, without trailing "/"
    std::string Path(std::string_view relative) const {
        return root_ + "/" + std::string(relative);
    }

    void Dir(std::string_view relative) const;
    // Writes a file (making its directories) and sets its modification time, in UTC; also
    // deeper than a path can name.
    void File(std::string_view relative, std::string_view content,
              std::string_view utc_time = "1995-03-05 14:30:00") const;
    // Copies a fixture archive.
    void Fixture(std::string_view fixture, std::string_view relative) const;

  private:
    // The handle of a directory of the tree, made where missing, one directory at a time.
    int OpenDirectoryAt(std::string_view relative) const;

    std::string root_;
};

std::string ReadFile(const std::string& path);
std::string FixturePath(std::string_view name);

// A tree under `top` of a few hundred directories, some wide, some deep, holding .txt files,
// files of other names and archives among them (made with the fixtures), for comparing walks.
void ManyDirectories(const TempTree& tree, std::string_view top);

// A tree o/ of files of which only some can be archives: o/c.zip and o/e/f.arj by their
// extensions, o/d.exe (no self-extractor) and o/tools.com/readme.txt as programs by their paths
// (".COM" anywhere in the path), while o/a.txt and o/b.dat never. Returns the directories.
std::vector<std::string> SomeFilesCanBeArchives(const TempTree& tree);

// h/big.zip of 70,000 stored members m100000.txt, m100001.txt, ... (more than the programs hold
// read ahead), and h/demo.zip after it; returns the member names of big.zip.
std::vector<std::string> ArchiveOfManyMembers(const TempTree& tree);

// The names of the files (not directories) opened in the given directories of the tree while
// `run` ran, each once, in byte order.
std::vector<std::string> FilesOpened(const TempTree& tree, const std::vector<std::string>& dirs,
                                     const std::function<void()>& run);

// A program file that the self-extractor table knows (the "PKZip 2.04 SFX" row): a stub with
// its markers, "PKLITE" at offset 30 and the ZIP local header at 15563, followed by the zip.
std::string SelfExtractor(const std::string& zip_bytes);

// A member of StoredMembersZip: the sizes its local header declares (no data follows it, so only
// the last member may declare a compressed size), its flags (bit 11: the name is UTF-8) and its
// DOS date and time (1995-03-05 14:30).
struct StoredMember {
    std::string name;
    std::uint32_t size = 0;
    std::uint32_t packed = 0;
    std::uint16_t dos_date = 0x1E65;
    std::uint16_t dos_time = 0x73C0;
    std::uint16_t flags = 0;
};

// A ZIP of stored members without data, from the published local-header layout.
std::string StoredMembersZip(const std::vector<StoredMember>& members);
// The same for members named `names`, each declaring `size` bytes as its original size;
// `flags` are the general-purpose flags of every member (bit 11: the names are UTF-8).
std::string StoredZip(const std::vector<std::string>& names, std::uint32_t size = 0,
                      std::uint16_t flags = 0);

}  // namespace tools_test
