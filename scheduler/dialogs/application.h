#pragma once

#include <filesystem>
#include <string>

namespace klw {

// One running copy per list file: an exclusive lock on a lock file (InstanceLockPath of
// file_locations.h gives its name). The system releases the lock when the process ends, however
// it ends. When the lock file cannot be opened at all the copy counts as the first, so a broken
// runtime directory never keeps the program from starting.
class InstanceLock {
  public:
    explicit InstanceLock(const std::filesystem::path& lockPath);
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;
    ~InstanceLock();

    bool IsFirst() const { return first_; }

  private:
    int fd_ = -1;
    bool first_ = true;
};

// The application object. A QApplication must exist. Run() performs the first-instance set-up
// only when no other copy holds the instance lock, then the per-instance set-up (which creates
// and shows the main window, and may call Quit), then the event loop until the last window
// closes or Quit is called, and after the loop the instance's end.
class Application {
  public:
    Application(std::string name, const std::filesystem::path& lockPath);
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
    // After the event loop has ended, every dialog and box closed.
    virtual void ExitInstance() {}

  private:
    std::string name_;
    InstanceLock lock_;
    bool quitRequested_ = false;
    int exitCode_ = 0;
};

}  // namespace klw
