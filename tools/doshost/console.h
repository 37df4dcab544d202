#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace dos {

// How the console writes: the DOS bytes (code page 437, CR LF), UTF-8 with LF, or another
// character set of the locale with LF.
enum class Encoding { DosBytes, Utf8, Charset };

struct OutputForm {
    Encoding encoding = Encoding::DosBytes;
    std::string charset;  // with Encoding::Charset: the locale's character set, as iconv names it
};

// The form for a locale of that name and character set (name null: no such locale): the C and
// POSIX locales keep the DOS bytes, UTF-8 locales UTF-8, every other locale its character set.
OutputForm OutputFormOf(const char* locale_name, const char* codeset);
// The form for the locale that LC_ALL, LC_CTYPE and LANG choose.
OutputForm OutputFormFromLocale();

// What a piece of text written to the console is made of.
enum class Text {
    Dos,   // code page 437: the tools' own texts, member names of archives
    Host,  // host bytes as they are: paths and names from the file system
    Utf8,  // UTF-8: member names that their archive marks as UTF-8
};

class CharsetEncoder;

// Standard output as a DOS text file: buffered, converted for the encoding. Control characters
// inside texts (C0, DEL and, where the output has them, C1) are shown as "?", so no name can move
// the cursor or program the terminal; only EndLine, CarriageReturn and ClearToLineEnd write
// controls. On a terminal each line is written as it ends; into files and pipes in large blocks.
class Console {
  public:
    // A character set that cannot be converted to falls back to the DOS bytes.
    explicit Console(const OutputForm& form, int fd = 1);
    explicit Console(Encoding encoding, int fd = 1) : Console(OutputForm{encoding, {}}, fd) {}
    ~Console();
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    void Put(std::string_view text, Text kind = Text::Dos);
    // Writes the text and blanks up to `width` characters; a longer text is written whole.
    void PutPadded(std::string_view text, Text kind, std::size_t width);
    // Blanks, then the text, so that both fill `width` characters.
    void PutRight(std::string_view text, std::size_t width);
    // A number right-aligned in its column. One that fills the column or needs more is put after
    // a blank, unless a blank stands before it already, so that two columns never run together.
    void PutNumber(std::string_view digits, std::size_t width, bool after_blank = false);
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
    // The text as this console's bytes, controls shown as "?".
    std::string Converted(std::string_view text, Text kind) const;

    Encoding encoding_;
    std::unique_ptr<CharsetEncoder> charset_;
    int fd_;
    bool terminal_;
    std::string buffer_;
};

// The texts of a program's help and version, code page 437.
struct ProgramTexts {
    std::string_view name;     // "KAZ"
    std::string_view version;  // "3.1c"
    std::string_view help_title;
    std::span<const std::string_view> help_lines;
};

// The help text: the title, a row of "═" (0xCD) as long as the title, "Version " and the version,
// then the lines.
void PutHelpText(Console& out, const ProgramTexts& texts);
// The version line: the program's name, " Version " and the version.
void PutVersionLine(Console& out, const ProgramTexts& texts);
// For --help the help text, for --version the version line; false (and nothing written) for any
// other parameter.
bool AnswerLongOption(Console& out, const ProgramTexts& texts, std::string_view parameter);

}  // namespace dos
