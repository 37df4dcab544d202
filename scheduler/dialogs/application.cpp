/*
 * Runs the program's life cycle around Qt's event loop and decides by a file lock which copy is
 * the first.
 */
#include "application.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QString>

namespace klw {

InstanceLock::InstanceLock(const std::filesystem::path& lockPath) {
    // O_NOFOLLOW: in a shared temporary directory the name must not lead elsewhere.
    fd_ = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd_ < 0) {
        return;
    }
    // LOCK_NB makes a second copy fail at once instead of waiting for the first to end.
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        first_ = false;
    }
}

InstanceLock::~InstanceLock() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

Application::Application(std::string name, const std::filesystem::path& lockPath)
    : name_(std::move(name)), lock_(lockPath) {
    QCoreApplication::setApplicationName(QString::fromStdString(name_));
}

int Application::Run() {
    if (FirstInstance()) {
        InitApplication();
    }
    InitInstance();
    // QCoreApplication::exit does nothing before exec starts, so a Quit during set-up is
    // remembered and the loop skipped, along with ExitInstance.
    if (quitRequested_) {
        return exitCode_;
    }
    const int exitCode = QCoreApplication::exec();
    ExitInstance();
    return exitCode;
}

void Application::Quit(int exitCode) {
    quitRequested_ = true;
    exitCode_ = exitCode;
    QCoreApplication::exit(exitCode);
}

}  // namespace klw
