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
// The form for a locale that cannot be set: UTF-8 when the variable that chooses the character
// set (LC_ALL, LC_CTYPE or LANG, the first that is set) names UTF-8, as "de_DE.UTF-8" on a
// machine without that locale or "UTF-8" alone as macOS sends it; the DOS bytes otherwise.
OutputForm OutputFormOfMissingLocale(const char* lc_all, const char* lc_ctype, const char* lang);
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
// the cursor or program the terminal; only the line ends and the clearing of a line write
// controls. On a terminal each line is written as it ends; into files and pipes in large blocks.
//
// Columns are counted as the output shows them: in the DOS bytes one column a byte; in UTF-8 and
// other character sets by display width (combining marks none, wide characters two; a character
// the set lacks is its "?"). With TERM=dumb no escape sequence is written.
//
// The first write that fails is kept (`error()`); nothing is written after it, and the program
// stops its walk and ends through FinishOutput.
class Console {
  public:
    // A character set that cannot be converted to falls back to the DOS bytes.
    explicit Console(const OutputForm& form, int fd = 1);
    explicit Console(Encoding encoding, int fd = 1) : Console(OutputForm{encoding, {}}, fd) {}
    ~Console();
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    // Writes the text; the columns it takes.
    std::size_t Put(std::string_view text, Text kind = Text::Dos);
    // Writes the text and blanks up to `width` columns; a longer text is written whole. The
    // columns the text takes, without the blanks.
    std::size_t PutPadded(std::string_view text, Text kind, std::size_t width);
    // Blanks up to `width` after text that took `taken` columns.
    void PadFrom(std::size_t taken, std::size_t width);
    // Blanks, then the text, so that both fill `width` columns.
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
    // Back to the start of the line not yet ended, and that line cleared: a carriage return
    // (code 13), then on a terminal the erase to the end of the line, or, when the line took
    // several rows of the terminal, the cursor up to its first row and the erase to the end of
    // the screen; with TERM=dumb blanks over it and a carriage return again. Into files and pipes
    // the carriage return alone.
    void ClearLine();
    // On a terminal: the line not yet ended written again from the start of the cursor's row,
    // for when other programs wrote to the terminal meanwhile (a stop and fg).
    void ShowOpenLineAgain();
    void Flush();

    Encoding encoding() const { return encoding_; }
    // The errno of the first write that failed, 0 while every write succeeded.
    int error() const { return error_; }
    bool failed() const { return error_ != 0; }

  private:
    // Appends the text as this console's bytes, controls shown as "?"; the columns it takes.
    std::size_t AppendConverted(std::string& out, std::string_view text, Text kind) const;
    // Text of the line: kept as the open line on a terminal.
    void Append(std::string_view bytes);
    // Blanks of the line, put into the buffer without a string of their own: every padded
    // column of every line has some.
    void AppendBlanks(std::size_t count);
    // Bytes that move the cursor or clear: not part of any line.
    void AppendControl(std::string_view bytes);
    void TextAppended(std::size_t from, std::size_t columns);
    void LineEnded();
    // The rows of the terminal that the open line takes now and took when it was last flushed,
    // the fewer of the two, so that no row above it is ever cleared.
    std::size_t OpenLineRows() const;

    Encoding encoding_;
    std::unique_ptr<CharsetEncoder> charset_;
    int fd_;
    bool terminal_;
    bool dumb_ = false;  // TERM=dumb: no escape sequences
    std::string buffer_;
    std::string open_line_;  // on a terminal: the bytes since the last line end
    std::size_t open_columns_ = 0;
    std::size_t width_at_flush_ = 0;  // the terminal's width when the open line went out
    int error_ = 0;
};

// The end of a program's output: flushes it and gives the program's exit code, 0 when every
// write succeeded; after a failed write 1, with one line on standard error ("kaz: Schreibfehler:
// " and the system's text of the error in the locale's language, for which it sets the locale).
// A pipe whose reader has gone (EPIPE, where SIGPIPE was ignored) ends the program quietly, as
// SIGPIPE would have ended it.
int FinishOutput(Console& out, std::string_view program);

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
