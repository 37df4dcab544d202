#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

namespace dos {

// Key codes as the BIOS keyboard service hands them: a character code, or 0 followed by a second
// code for an extended key (arrows, function keys, Alt combinations).
constexpr int kEscape = 27;
constexpr int kExtended = 0;
// What a wait for a key gives when no key can ever come (no terminal, or it hung up): Enter,
// which no prompt takes as an answer, so a search goes on instead of waiting for ever.
constexpr int kNoKey = 13;

// The first key of some terminal bytes: its BIOS codes and how many bytes it took.
struct DecodedKey {
    std::size_t used = 0;
    std::vector<int> codes;
};

// Decodes the first key of the terminal bytes. An escape sequence (ESC [ ..., ESC O x, ESC + a
// character) is one extended key; ESC alone is Esc. Nothing when the bytes are empty or end inside
// a possible sequence and `complete` is false: the caller waits briefly for the rest.
std::optional<DecodedKey> DecodeKey(std::string_view bytes, bool complete);

// The keyboard of the controlling terminal (/dev/tty), read only while `output_fd` is that
// terminal: behind a pipe (a pager) the keys belong to the program at the other end.
//
// While the program is the terminal's foreground job the keyboard keeps the terminal in
// non-canonical mode without echo. It gives the terminal's mode back when it is stopped (Ctrl-Z),
// ended by any signal whose default action ends a program (an abort too) or destroyed, and takes
// it up again when it is continued in the foreground; it gives back only while the mode on the
// terminal is still the one it set, so a mode that another program set meanwhile stays. In the
// background no key is ever waiting, and a wait for a key goes on until the program is the
// foreground job.
class Keyboard {
  public:
    explicit Keyboard(int output_fd = STDOUT_FILENO);
    ~Keyboard();
    Keyboard(const Keyboard&) = delete;
    Keyboard& operator=(const Keyboard&) = delete;

    // Whether a key is waiting; never waits.
    bool KeyPressed();
    // Waits for a key and reads it. When the program comes back to the terminal during the wait
    // or just before it (continued after a stop, or made the foreground job), `on_return` runs
    // first: the shell wrote to the terminal meanwhile, and what waits for the key can be shown
    // again.
    int ReadKey(const std::function<void()>& on_return = {});
    // Drops every waiting key.
    void DiscardKeys();

  private:
    enum class Fill {
        Bytes,    // bytes were read
        Nothing,  // no byte came in time
        Gone,     // the terminal hung up, or there is none
    };
    // Whether the program is the foreground job with the key mode on the terminal; takes the
    // mode up when the program has become the foreground job.
    bool HoldsTerminal();
    // Reads the bytes that are there; waits up to `timeout_ms` (-1: for ever) for the first one.
    Fill FillBuffer(int timeout_ms);
    // Waits for the first byte, or for a signal, then reads what is there. Nothing without a
    // wait when the program was continued since what waits for the key was last shown.
    Fill WaitForBytes();
    // Moves the first key of the bytes read into the codes; false when none is complete yet.
    bool DecodeBuffered(bool complete);
    void Close();

    int fd_ = -1;
    std::string bytes_;
    std::deque<int> codes_;
    std::int64_t last_poll_ns_ = 0;
    // The continues (SIGCONT) up to the last on_return of a wait. A continue since then, also one
    // between the writing of a prompt and its wait, shows the prompt again at the next wait; one
    // during the search shows again a prompt that was written after it, which changes nothing.
    int shown_continues_ = 0;
    // The terminal was another job's (seen at the start or at a look at the keys) since the last
    // on_return of a wait: the program was started or put in the background. Kept from one wait
    // to the next, as the program may come back to the terminal between a prompt and its wait.
    bool away_ = false;
};

}  // namespace dos
