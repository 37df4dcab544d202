#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace klw {

// One running copy per program file: an exclusive lock on a file in $XDG_RUNTIME_DIR (or the
// temporary directory) named after the user and the program file. The system releases the lock
// when the process ends, however it ends. When the lock file cannot be opened at all the copy
// counts as the first, so a broken runtime directory never keeps the program from starting.
class InstanceLock {
  public:
    explicit InstanceLock(std::string_view programKey);
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;
    ~InstanceLock();

    bool IsFirst() const { return first_; }
    static std::filesystem::path LockPath(std::string_view programKey);

  private:
    int fd_ = -1;
    bool first_ = true;
};

// The application object. A QApplication must exist. Run() performs the first-instance set-up
// only when no other copy of the program file runs, then the per-instance set-up (which creates
// and shows the main window, and may call Quit), then the event loop until the last window
// closes or Quit is called.
class Application {
  public:
    explicit Application(std::string name);  // the program file is /proc/self/exe
    Application(std::string name, std::string programKey);
    virtual ~Application() = default;

    const std::string& Name() const { return name_; }
    bool FirstInstance() const { return lock_.IsFirst(); }

    int Run();
    // Ends the program with that exit code: at once when the event loop runs, else when the
    // set-up returns.
    void Quit(int exitCode);

  protected:
    virtual void InitApplication() {}
    virtual void InitInstance() = 0;

  private:
    std::string name_;
    InstanceLock lock_;
    bool quitRequested_ = false;
    int exitCode_ = 0;
};

// The running program file, for the instance key.
std::string ProgramFilePath();

}  // namespace klw
