/*
 * Runs command-line programs in a controlled child process and builds the disk trees and ZIP bytes
 * they are run on. A test fills a temporary tree, starts the program through fork and execve with
 * a fresh environment, then compares the captured output, exit code and signal. The tree object
 * owns its directory, so it must outlive each run that uses it. Small ZIPs are put together in
 * memory from bare local headers, while other archives are copied from the fixture directory.
 */
#include "harness.h"

#include "walk_test_support.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <limits.h>
#include <poll.h>
#include <pwd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <stdexcept>

namespace tools_test {
namespace fs = std::filesystem;

namespace {

const char* LocaleName(Locale locale) {
    switch (locale) {
        case Locale::C:
            return "C";
        case Locale::Utf8:
            return "C.UTF-8";
        case Locale::Latin1:
            return "de_DE.ISO-8859-1";
    }
    return "C";
}

// Starts from fixed defaults and not from the test process's own environment, so a variable set in
// the developer's shell never reaches the program.
std::vector<std::string> Environment(const RunOptions& options) {
    std::map<std::string, std::string> env = {
        {"LC_ALL", LocaleName(options.locale)},
        {"TZ", "UTC"},
        {"PATH", "/usr/bin:/bin"},
    };
    if (options.locale == Locale::Latin1) {
        env["LOCPATH"] = Latin1LocaleDir();
    }
    // Applied last, so a caller's entry replaces a default of the same name, LOCPATH included.
    for (const auto& [key, value] : options.env) {
        env[key] = value;
    }
    std::vector<std::string> list;
    for (const auto& [key, value] : env) {
        list.push_back(key + "=" + value);
    }
    return list;
}

// Takes over both descriptors and closes them. The two are polled together because a program that
// fills one pipe while the reader waits on the other would block for ever.
void ReadBoth(int out_fd, int err_fd, std::string& out, std::string& err) {
    std::array<pollfd, 2> fds = {pollfd{out_fd, POLLIN, 0}, pollfd{err_fd, POLLIN, 0}};
    std::array<char, 65536> chunk{};
    int open_count = 2;
    while (open_count > 0) {
        if (poll(fds.data(), fds.size(), -1) < 0) {
            continue;
        }
        for (std::size_t i = 0; i < fds.size(); ++i) {
            // A hang-up without data also sets revents, so testing for POLLIN alone would miss the
            // end of a stream.
            if (fds[i].fd < 0 || fds[i].revents == 0) {
                continue;
            }
            const ssize_t n = read(fds[i].fd, chunk.data(), chunk.size());
            if (n <= 0) {
                close(fds[i].fd);
                // poll skips negative descriptors and gives them zero revents, so a finished
                // stream stays in the array without waking the loop.
                fds[i].fd = -1;
                --open_count;
            } else {
                (i == 0 ? out : err).append(chunk.data(), static_cast<std::size_t>(n));
            }
        }
    }
}

}  // namespace

namespace {

// In the child: standard output as the options want it.
void SetUpOutput(Output output, int pipe_fd) {
    // With Full and Closed the pipe's write end stays unused; RunProgram closes it afterwards, and
    // the parent then reads an empty `out`.
    switch (output) {
        case Output::Pipe:
            dup2(pipe_fd, 1);
            break;
        case Output::Full:
            dup2(open("/dev/full", O_WRONLY), 1);
            break;
        case Output::Closed:
            close(1);
            break;
        case Output::ReaderGone:
            dup2(pipe_fd, 1);
            signal(SIGPIPE, SIG_IGN);  // kept across exec, as `trap '' PIPE` keeps it
            break;
    }
}

}  // namespace

RunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                     const RunOptions& options) {
    std::array<int, 2> out_pipe{}, err_pipe{};
    if (pipe(out_pipe.data()) != 0 || pipe(err_pipe.data()) != 0) {
        throw std::runtime_error("pipe");
    }
    if (options.output == Output::ReaderGone) {
        close(out_pipe[0]);  // before the program starts, so that its first write fails
        out_pipe[0] = open("/dev/null", O_RDONLY);
    }
    // Built before the fork because the Latin1 case may run localedef, whose result is kept in
    // statics of this process; in the child it would be lost after each run.
    std::vector<std::string> env = Environment(options);
    std::vector<char*> argv = {const_cast<char*>(program.c_str())};
    for (const std::string& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    // Holds pointers into `env`, as `argv` does into `program` and `args`, so none of those
    // strings may change before execve.
    std::vector<char*> envp;
    for (std::string& e : env) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);

    const pid_t pid = fork();
    if (pid == 0) {
        setsid();  // no controlling terminal: no key is ever waiting
        const int null_fd = open("/dev/null", O_RDONLY);
        dup2(null_fd, 0);
        dup2(err_pipe[1], 2);
        SetUpOutput(options.output, out_pipe[1]);
        close(out_pipe[0]);
        close(out_pipe[1]);
        close(err_pipe[0]);
        close(err_pipe[1]);
        // Happens before root rights are dropped, so the working directory may be one that nobody
        // cannot enter.
        if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0) {
            // _exit skips static destructors; a plain exit would run the child's copy of the one
            // in Latin1LocaleDir and delete the locale that the parent still uses.
            _exit(126);
        }
        if (options.as_nobody && getuid() == 0) {
            const passwd* nobody = getpwnam("nobody");
            const uid_t uid = nobody != nullptr ? nobody->pw_uid : 65534;
            const gid_t gid = nobody != nullptr ? nobody->pw_gid : 65534;
            // The order matters: once setuid has given up root, the process may no longer change
            // its groups.
            if (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0) {
                _exit(125);
            }
        }
        execve(program.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    // The parent's copies of the write ends must go first, or ReadBoth would never see end of
    // file.
    close(out_pipe[1]);
    close(err_pipe[1]);
    RunResult run;
    ReadBoth(out_pipe[0], err_pipe[0], run.out, run.err);
    int status = 0;
    // Waiting comes after reading, since a child blocked on a full pipe would never exit.
    waitpid(pid, &status, 0);
    // An exit with 3 gives exit_code 3 and signal 0; a death by SIGKILL gives -1 and 9. The codes
    // 125 to 127 can also come from the child's set-up above.
    run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return run;
}

// Both statics are set up on the first call, so localedef runs at most once per process, and the
// tree lasts until the process ends.
const std::string& Latin1LocaleDir() {
    static const TempTree tree;
    static const std::string dir = [] {
        const std::string command = "localedef -i de_DE -f ISO-8859-1 '" +
                                    tree.Path("de_DE.ISO-8859-1") + "' >/dev/null 2>&1";
        return std::system(command.c_str()) == 0 ? tree.root() : std::string();
    }();
    return dir;
}

std::string Lines(std::initializer_list<std::string_view> lines, Locale locale) {
    std::string text;
    for (const std::string_view line : lines) {
        text += line;
        text += locale == Locale::C ? "\r\n" : "\n";
    }
    return text;
}

TempTree::TempTree() {
    std::string pattern = (fs::temp_directory_path() / "tools-e2e.XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp");
    }
    // mkdtemp creates the directory with mode 0700.
    chmod(pattern.c_str(), 0755);  // readable by the unprivileged runs too
    root_ = fs::canonical(pattern).string();
}

TempTree::~TempTree() {
    // Give back the rights that tests took away, so that everything can be removed.
    std::error_code ec;
    // A directory gets its rights back in the loop body, before the increment tries to descend
    // into it. The error_code forms keep exceptions out of the destructor.
    for (auto it = fs::recursive_directory_iterator(root_, fs::directory_options::none, ec);
         it != fs::recursive_directory_iterator(); it.increment(ec)) {
        // chmod follows links, so a link could otherwise change the mode of a file outside the
        // tree.
        if (!it->is_symlink(ec)) {
            chmod(it->path().c_str(), it->is_directory(ec) ? 0755 : 0644);
        }
    }
    fs::remove_all(root_, ec);
    if (fs::exists(root_, ec)) {
        dos::RemoveTree(root_);  // deeper than a path can name
    }
}

// Each call names a single component, so the path limit never applies to the whole. For "a/b" the
// loop opens "a" (from 0, to 1), then "b" (from 2, to 3), and ends with from at 4. The caller
// closes the result, which is negative on failure.
int TempTree::OpenDirectoryAt(std::string_view relative) const {
    int fd = open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    std::size_t from = 0;
    while (fd >= 0 && from < relative.size()) {
        std::size_t to = relative.find('/', from);
        to = to == std::string_view::npos ? relative.size() : to;
        const std::string name(relative.substr(from, to - from));
        // The result is ignored because the directory may already exist; the openat below decides.
        mkdirat(fd, name.c_str(), 0755);
        const int next = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        close(fd);
        fd = next;
        from = to + 1;
    }
    return fd;
}

void TempTree::Dir(std::string_view relative) const {
    fs::create_directories(Path(relative));
    // The mode given at creation is cut by the umask, so it is set again here, for the last
    // directory of the path.
    chmod(Path(relative).c_str(), 0755);
}

void TempTree::File(std::string_view relative, std::string_view content,
                    std::string_view utc_time) const {
    std::tm tm{};
    std::istringstream in{std::string(utc_time)};
    in >> std::get_time(&tm, "%Y-%m-%d %H:%M:%S");
    // Access time first, modification time second; both get the same value.
    const std::array<timespec, 2> times = {timespec{timegm(&tm), 0}, timespec{timegm(&tm), 0}};
    const fs::path path = Path(relative);
    // PATH_MAX counts the terminating null, so a path of exactly that length is already too long.
    if (path.string().size() >= PATH_MAX) {
        // Deeper than a path can name: made through the handles of its directories.
        const std::size_t slash = relative.rfind('/');
        const int dir = OpenDirectoryAt(relative.substr(0, slash));
        const std::string name(relative.substr(slash + 1));
        const int fd = openat(dir, name.c_str(), O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0644);
        if (write(fd, content.data(), content.size()) != static_cast<ssize_t>(content.size())) {
            throw std::runtime_error("write " + name);
        }
        // Set after the write, which would itself move the modification time.
        futimens(fd, times.data());
        close(fd);
        close(dir);
        return;
    }
    fs::create_directories(path.parent_path());
    {
        // The enclosing block closes the stream, and so flushes it, before the times are set; a
        // later flush would overwrite them.
        std::ofstream file(path, std::ios::binary);
        file.write(content.data(), static_cast<std::streamsize>(content.size()));
    }
    utimensat(AT_FDCWD, path.c_str(), times.data(), 0);
}

void TempTree::Fixture(std::string_view fixture, std::string_view relative) const {
    File(relative, ReadFile(FixturePath(fixture)));
}

std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::string FixturePath(std::string_view name) {
    return std::string(FIXTURE_DIR) + "/" + std::string(name);
}

void ManyDirectories(const TempTree& tree, std::string_view top) {
    // The fixed seed makes each call draw the same numbers, so runs can be compared.
    std::mt19937 random(14);
    const auto pick = [&random](std::size_t n) { return static_cast<std::size_t>(random() % n); };
    const std::array<const char*, 4> archives = {"demo.zip", "tools.arj", "pack.lzh", "old.arc"};
    std::vector<std::string> dirs = {std::string(top)};
    for (int d = 0; d < 300; ++d) {
        // The parent is drawn from all directories so far, which gives both wide and deep branches
        // and puts parents ahead of children in the list. The running number keeps names distinct.
        dirs.push_back(dirs[pick(dirs.size())] + (pick(2) == 0 ? "/d" : "/D") + std::to_string(d));
    }
    for (std::size_t d = 0; d < dirs.size(); ++d) {
        const std::string& dir = dirs[d];
        tree.Dir(dir);
        // Draws 0 to 11 files. A name drawn twice is written over, so a directory can end up with
        // fewer.
        for (std::size_t f = pick(12); f > 0; --f) {
            const char* kinds[] = {".txt", ".TXT", ".dat", ".doc"};
            tree.File(dir + "/f" + std::to_string(pick(40)) + kinds[pick(4)], "x");
        }
        if (pick(3) == 0) {
            const char* archive = archives[pick(archives.size())];
            // The extension is taken from the fixture's name: directory 7 with demo.zip gets
            // a7.zip.
            tree.Fixture(archive, dir + "/a" + std::to_string(d) + std::strchr(archive, '.'));
        }
    }
}

std::vector<std::string> SomeFilesCanBeArchives(const TempTree& tree) {
    tree.File("o/a.txt", "a");
    tree.File("o/b.dat", "b");
    tree.Fixture("demo.zip", "o/c.zip");
    tree.File("o/d.exe", "MZ, but no self-extractor");
    tree.Fixture("tools.arj", "o/e/f.arj");
    tree.File("o/tools.com/readme.txt", "a program's name in the path");
    // Subdirectories are listed too, because an inotify watch, as in FilesOpened, does not reach
    // below its own directory.
    return {"o", "o/e", "o/tools.com"};
}

std::vector<std::string> ArchiveOfManyMembers(const TempTree& tree) {
    std::vector<std::string> names;
    for (int i = 100000; i < 170000; ++i) {
        names.push_back('m' + std::to_string(i) + ".txt");
    }
    // Each member takes 41 bytes, a 30-byte header and an 11-byte name, so the file is 2,870,000
    // bytes long.
    tree.File("h/big.zip", StoredZip(names));
    tree.Fixture("demo.zip", "h/demo.zip");
    return names;
}

std::vector<std::string> FilesOpened(const TempTree& tree, const std::vector<std::string>& dirs,
                                     const std::function<void()>& run) {
    // Non-blocking, so that the read loop below ends when the queue is empty instead of waiting
    // for more events.
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watch < 0) {
        throw std::runtime_error("inotify_init1");
    }
    for (const std::string& dir : dirs) {
        if (inotify_add_watch(watch, tree.Path(dir).c_str(), IN_OPEN) < 0) {
            throw std::runtime_error("inotify_add_watch " + dir);
        }
    }
    // The watches must be in place by now; the events queue up in the kernel and are read
    // afterwards.
    run();
    std::set<std::string> names;
    alignas(inotify_event) std::array<char, 65536> buffer{};
    ssize_t got = 0;
    while ((got = read(watch, buffer.data(), buffer.size())) > 0) {
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer.data() + at);
            if ((event->mask & IN_ISDIR) == 0 && event->len > 0) {
                names.insert(event->name);
            }
            // Records vary in length: `len` counts the name with its null padding, so a 16-byte
            // name field moves `at` on by 32.
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    close(watch);
    return {names.begin(), names.end()};
}

std::string SelfExtractor(const std::string& zip_bytes) {
    std::string program(15563, '\0');
    program[0] = 'M';
    program[1] = 'Z';
    // Six bytes replace six, so the length stays 15563 and the zip begins at that offset.
    program.replace(30, 6, "PKLITE");
    return program + zip_bytes;
}

std::string StoredMembersZip(const std::vector<StoredMember>& members) {
    std::string zip;
    // Writes the low byte first, as ZIP wants: 0x1E65 becomes 65 1E. Bits above the lowest 16 are
    // dropped.
    const auto u16 = [&zip](std::uint32_t v) {
        zip += static_cast<char>(v & 0xFF);
        zip += static_cast<char>((v >> 8) & 0xFF);
    };
    const auto u32 = [&u16](std::uint32_t v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    };
    for (const StoredMember& m : members) {
        zip += "PK\x03\x04";
        u16(10);  // version needed
        u16(m.flags);
        u16(0);  // stored
        // Time comes before date. 0x73C0 splits into 14 hours (5 bits), 30 minutes (6 bits) and 0
        // seconds (5 bits, in steps of two).
        u16(m.dos_time);
        u16(m.dos_date);
        u32(0);  // CRC
        u32(m.packed);
        u32(m.size);
        u16(static_cast<std::uint32_t>(m.name.size()));
        u16(0);  // extra field length
        zip += m.name;
    }
    return zip;
}

std::string StoredZip(const std::vector<std::string>& names, std::uint32_t size,
                      std::uint16_t flags) {
    std::vector<StoredMember> members;
    for (const std::string& name : names) {
        // `packed` keeps its default of 0, so the next header can follow directly whatever `size`
        // declares.
        StoredMember m{name, size};
        m.flags = flags;
        members.push_back(m);
    }
    return StoredMembersZip(members);
}

}  // namespace tools_test
