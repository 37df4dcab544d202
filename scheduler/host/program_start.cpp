#include "program_start.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>

#include "code_page_1252.h"

extern char** environ;

namespace klw {
namespace {

constexpr unsigned kOutOfMemory = 0;
constexpr unsigned kFileNotFound = 2;
constexpr unsigned kPathNotFound = 3;
constexpr unsigned kNotAProgram = 11;
// Codes of the rarer errors, shown by number; none of them has a text of its own.
constexpr unsigned kNotPermitted = 1;
constexpr unsigned kArgumentsTooLong = 7;
constexpr unsigned kNameUnresolvable = 8;
constexpr unsigned kProgramBusy = 9;
constexpr unsigned kNoDescriptors = 16;
constexpr unsigned kOtherError = 31;

class Descriptor {
  public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() { Close(); }
    int get() const { return fd_; }
    void Close() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = -1;
    }

  private:
    int fd_;
};

bool IsDirectory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string DirectoryOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The program a word without a slash names: the first executable regular file of that name in
// a PATH directory, else the first thing of that name at all (whose start then fails with the
// right code), else nothing.
std::optional<std::string> FindOnPath(const std::string& name) {
    const char* env = std::getenv("PATH");
    const std::string path = env != nullptr ? env : "/usr/local/bin:/usr/bin:/bin";
    std::optional<std::string> firstFound;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = path.find(':', start);
        const std::string_view dir =
            std::string_view(path).substr(start, end == std::string::npos ? end : end - start);
        // An empty PATH element is the current directory.
        std::string candidate(dir.empty() ? std::string_view(".") : dir);
        candidate += '/';
        candidate += name;
        struct stat st {};
        if (::stat(candidate.c_str(), &st) == 0) {
            if (S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0) {
                return candidate;
            }
            if (!firstFound) {
                firstFound = candidate;
            }
        }
        if (end == std::string::npos) {
            return firstFound;
        }
        start = end + 1;
    }
}

void ReadAll(int fd, void* buffer, std::size_t size, std::size_t& got) {
    got = 0;
    while (got < size) {
        const ssize_t n = ::read(fd, static_cast<char*>(buffer) + got, size - got);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return;
        }
        got += static_cast<std::size_t>(n);
    }
}

// Runs in the forked child of a possibly multi-threaded process: only async-signal-safe calls
// from here on. The child starts a session, forks the program and ends at once, so the program
// is an orphan that init reaps; an error of either step goes back through the pipe as errno.
[[noreturn]] void StartInChild(const char* program, char* const* argv, int devNull, int errorPipe) {
    const auto report = [errorPipe](int error) {
        [[maybe_unused]] const ssize_t n = ::write(errorPipe, &error, sizeof error);
    };
    if (::setsid() < 0) {
        report(errno);
        ::_exit(1);
    }
    const pid_t grandchild = ::fork();
    if (grandchild < 0) {
        report(errno);
        ::_exit(1);
    }
    if (grandchild > 0) {
        ::_exit(0);
    }
    ::dup2(devNull, STDIN_FILENO);
    ::dup2(devNull, STDOUT_FILENO);
    ::dup2(devNull, STDERR_FILENO);
    // Nothing of the scheduler's own leaks into the program: no descriptor, no ignored or
    // blocked signal.
    ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
    struct sigaction deflt {};
    deflt.sa_handler = SIG_DFL;
    for (int sig = 1; sig < NSIG; ++sig) {
        ::sigaction(sig, &deflt, nullptr);
    }
    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execve(program, argv, environ);
    report(errno);
    ::_exit(127);
}

}  // namespace

std::vector<std::string> SplitCommandLine(std::string_view commandLine) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    bool quoted = false;
    for (const char c : commandLine) {
        if (c == '"') {
            quoted = !quoted;
            inWord = true;
        } else if (!quoted && (c == ' ' || c == '\t')) {
            if (inWord) {
                words.push_back(std::move(word));
                word.clear();
                inWord = false;
            }
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord) {
        words.push_back(std::move(word));
    }
    return words;
}

unsigned StartFailureCode(int error, const std::string& program) {
    struct stat st {};
    const bool exists = ::stat(program.c_str(), &st) == 0;
    switch (error) {
        case ENOMEM:
        case EAGAIN:
            return kOutOfMemory;
        case ENOENT:
            if (exists) {
                return kNotAProgram;  // a script whose interpreter is missing
            }
            return IsDirectory(DirectoryOf(program)) ? kFileNotFound : kPathNotFound;
        case ENOTDIR:
            return kPathNotFound;
        case EACCES:
            return exists ? kNotAProgram : kNotPermitted;
        case ENOEXEC:
        case EISDIR:
        case ELIBBAD:
            return kNotAProgram;
        case EPERM:
            return kNotPermitted;
        case E2BIG:
            return kArgumentsTooLong;
        case ELOOP:
        case ENAMETOOLONG:
            return kNameUnresolvable;
        case ETXTBSY:
            return kProgramBusy;
        case EMFILE:
        case ENFILE:
            return kNoDescriptors;
        default:
            return kOtherError;
    }
}

unsigned LinuxProgramStarter::Start(std::string_view commandLine, int /*showMode*/) {
    std::vector<std::string> words = SplitCommandLine(Utf8FromCp1252(commandLine));
    if (words.empty() || words.front().empty()) {
        return kFileNotFound;
    }
    std::string program = words.front();
    if (program.find('/') == std::string::npos) {
        const std::optional<std::string> found = FindOnPath(program);
        if (!found) {
            return kFileNotFound;
        }
        program = *found;
    }

    // Everything the child needs is made before the fork.
    std::vector<char*> argv;
    for (std::string& w : words) {
        argv.push_back(w.data());
    }
    argv.push_back(nullptr);
    const Descriptor devNull(::open("/dev/null", O_RDWR | O_CLOEXEC));
    if (devNull.get() < 0) {
        return StartFailureCode(errno, "/dev/null");
    }
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        return StartFailureCode(errno, program);
    }
    Descriptor readEnd(fds[0]);
    Descriptor writeEnd(fds[1]);

    const pid_t child = ::fork();
    if (child < 0) {
        return StartFailureCode(errno, program);
    }
    if (child == 0) {
        StartInChild(program.c_str(), argv.data(), devNull.get(), writeEnd.get());
    }
    writeEnd.Close();
    int status = 0;
    pid_t waited = -1;
    while ((waited = ::waitpid(child, &status, 0)) < 0 && errno == EINTR) {
    }
    // The pipe closes when the program has been loaded (close-on-exec) or carries the error.
    int error = 0;
    std::size_t got = 0;
    ReadAll(readEnd.get(), &error, sizeof error, got);
    if (got == sizeof error) {
        return StartFailureCode(error, program);
    }
    // Without a waited-for status (the owner lets the system reap children) the pipe decides.
    if (waited == child && !(WIFEXITED(status) && WEXITSTATUS(status) == 0)) {
        return kOtherError;
    }
    return kProgramStarted;
}

}  // namespace klw
