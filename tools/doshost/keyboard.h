#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include <termios.h>

namespace dos {

// Key codes as the BIOS keyboard service hands them: a character code, or 0 followed by a second
// code for an extended key (arrows, function keys, Alt combinations).
constexpr int kEscape = 27;
constexpr int kExtended = 0;
// What a wait for a key gives when no key can ever come (no terminal, or it hung up): Enter,
// which no prompt takes as an answer, so a search goes on instead of waiting for ever.
constexpr int kNoKey = 13;

// Decodes the first key of the terminal bytes into `codes` and returns how many bytes it takes.
// An escape sequence (ESC [ ..., ESC O x, ESC + a character) is one extended key; ESC alone is
// Esc. When the bytes end inside a possible sequence and `complete` is false, nothing is decoded
// and 0 returned: the caller waits briefly for the rest.
std::size_t DecodeKey(std::string_view bytes, bool complete, std::vector<int>& codes);

// The keyboard of the controlling terminal (/dev/tty), in non-canonical mode without echo while
// the object lives. When there is no terminal, or the program runs in the background, no key is
// ever waiting.
class Keyboard {
  public:
    Keyboard();
    ~Keyboard();
    Keyboard(const Keyboard&) = delete;
    Keyboard& operator=(const Keyboard&) = delete;

    // Whether a key is waiting; never waits.
    bool KeyPressed();
    // Waits for a key and reads it.
    int ReadKey();
    // Drops every waiting key.
    void DiscardKeys();

  private:
    // Reads the bytes that are there; waits up to `timeout_ms` (-1: for ever) for the first one.
    // False when the terminal has gone.
    bool FillBuffer(int timeout_ms);
    void Close();

    int fd_ = -1;
    termios saved_{};
    std::string bytes_;
    std::deque<int> codes_;
    std::int64_t last_poll_ns_ = 0;
};

}  // namespace dos
