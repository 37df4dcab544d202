#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace dos {

// How the console writes: the DOS bytes (code page 437, CR LF), or UTF-8 with LF.
enum class Encoding { DosBytes, Utf8 };

// The locale's choice (LC_ALL, LC_CTYPE, LANG): UTF-8 when its character set is UTF-8.
Encoding EncodingFromLocale();

// What a piece of text written to the console is made of.
enum class Text {
    Dos,   // code page 437: the tools' own texts, member names of archives
    Host,  // host bytes as they are: paths and names from the file system
    Utf8,  // UTF-8: member names that their archive marks as UTF-8
};

// Standard output as a DOS text file: buffered, converted for the encoding. Control characters
// inside texts are shown as "?", so no name can move the cursor or program the terminal; only
// EndLine, CarriageReturn and ClearToLineEnd write controls.
class Console {
  public:
    explicit Console(Encoding encoding, int fd = 1);
    ~Console();
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    void Put(std::string_view text, Text kind = Text::Dos);
    // Writes the text and blanks up to `width` characters; a longer text is written whole.
    void PutPadded(std::string_view text, Text kind, std::size_t width);
    // Blanks, then the text, so that both fill `width` characters.
    void PutRight(std::string_view text, std::size_t width);
    void EndLine();
    // A whole line of code page 437 text.
    void PutLine(std::string_view text) {
        Put(text);
        EndLine();
    }
    // Code 13 alone: back to the start of the line, no line end.
    void CarriageReturn();
    // The terminal's erase-to-end-of-line; nothing when the output is not a terminal.
    void ClearToLineEnd();
    void Flush();

    // Number of characters the text shows as on this console.
    std::size_t Columns(std::string_view text, Text kind) const;
    Encoding encoding() const { return encoding_; }

  private:
    void Append(std::string_view bytes);

    Encoding encoding_;
    int fd_;
    bool terminal_;
    std::string buffer_;
};

// A help text: the title, a row of "═" (0xCD) as long as the title, then the lines.
void PutHelpText(Console& out, std::string_view title, std::span<const std::string_view> lines);

}  // namespace dos
