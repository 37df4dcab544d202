#pragma once

#include <sys/types.h>
#include <termios.h>

#include <string>
#include <string_view>
#include <vector>

namespace tools_test {

// Long enough for any machine; reaching it fails the test instead of hanging it.
inline constexpr int kSafetyMs = 20000;

struct PtyOptions {
    std::vector<std::string> argv;  // argv[0] is the program's path
    std::string cwd;
    std::vector<std::string> env;
    // The terminal's mode at the start: raw (no echo, no line editing, signals from keys), or
    // canonical with echo, as a shell leaves it for the programs it starts.
    bool canonical = false;
    // The terminal's width in columns.
    unsigned short columns = 80;
};

// A program run in a new session whose controlling terminal is a pseudo-terminal. The test
// side types keys and reads what the program writes to the terminal; output processing is off,
// so the bytes arrive as written.
class PtyRun {
  public:
    explicit PtyRun(const PtyOptions& options);
    ~PtyRun();
    PtyRun(const PtyRun&) = delete;
    PtyRun& operator=(const PtyRun&) = delete;

    // Keys typed before Start wait in the terminal for the program's first look.
    void Type(std::string_view keys);
    // Lets the program run (it waits for this before it is executed).
    void Start();

    // Reads the terminal until `text` appears after what earlier calls found; false when the
    // output ended first.
    bool ReadUntil(std::string_view text);
    // Reads to the end of the terminal's output and waits for the program; its whole output.
    std::string Finish();

    int exit_code() const { return exit_code_; }  // -1 when a signal ended the program
    int end_signal() const { return signal_; }    // the signal that ended it, or 0
    pid_t pid() const { return pid_; }
    // The terminal's mode, as the program left or set it; and a mode set from outside.
    termios Mode() const;
    void SetMode(const termios& mode) const;
    // Waits until the terminal's mode satisfies `wanted`; false at the safety limit.
    template <typename Predicate>
    bool WaitForMode(Predicate wanted) const {
        for (int waited = 0; waited < kSafetyMs; ++waited) {
            if (wanted(Mode())) {
                return true;
            }
            PauseOneMs();
        }
        return false;
    }

  private:
    bool ReadSome();
    void Wait();
    static void PauseOneMs();

    pid_t pid_ = -1;
    int master_ = -1;
    int go_ = -1;
    std::string output_;
    std::size_t cursor_ = 0;  // where ReadUntil looks next
    bool waited_ = false;
    int exit_code_ = -1;
    int signal_ = 0;
};

// Checks of a terminal's mode.
bool IsKeyMode(const termios& mode);  // non-canonical, no echo: FAHN reading keys
// Whether the two have the same local and input modes (echo, line editing, signals from keys).
bool SameLocalModes(const termios& a, const termios& b);

}  // namespace tools_test
