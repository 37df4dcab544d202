#include "application.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QString>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <system_error>

namespace klw {

namespace {

std::uint64_t Fnv1a(std::string_view text) {
    std::uint64_t hash = 14695981039346656037ull;
    for (const char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    return hash;
}

std::filesystem::path RuntimeDirectory() {
    std::error_code error;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        runtime != nullptr && *runtime != '\0' && std::filesystem::is_directory(runtime, error)) {
        return runtime;
    }
    const std::filesystem::path temp = std::filesystem::temp_directory_path(error);
    return error ? std::filesystem::path("/tmp") : temp;
}

}  // namespace

std::filesystem::path InstanceLock::LockPath(std::string_view programKey) {
    char name[64];
    std::snprintf(name, sizeof name, "klockwarden-%u-%016llx.lock", static_cast<unsigned>(getuid()),
                  static_cast<unsigned long long>(Fnv1a(programKey)));
    return RuntimeDirectory() / name;
}

InstanceLock::InstanceLock(std::string_view programKey) {
    // O_NOFOLLOW: in a shared temporary directory the name must not lead elsewhere.
    fd_ = ::open(LockPath(programKey).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd_ < 0) {
        return;
    }
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        first_ = false;
    }
}

InstanceLock::~InstanceLock() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

std::string ProgramFilePath() {
    std::error_code error;
    const std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : path.string();
}

Application::Application(std::string name) : Application(std::move(name), ProgramFilePath()) {}

Application::Application(std::string name, std::string programKey)
    : name_(std::move(name)), lock_(programKey) {
    QCoreApplication::setApplicationName(QString::fromStdString(name_));
}

int Application::Run() {
    if (FirstInstance()) {
        InitApplication();
    }
    InitInstance();
    if (quitRequested_) {
        return exitCode_;
    }
    return QCoreApplication::exec();
}

void Application::Quit(int exitCode) {
    quitRequested_ = true;
    exitCode_ = exitCode;
    QCoreApplication::exit(exitCode);
}

}  // namespace klw
