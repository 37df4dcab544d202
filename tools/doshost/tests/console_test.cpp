#include "console.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include "display_width.h"

namespace dos {
namespace {

// Runs `write` on a console over a pipe and returns every byte it wrote.
template <typename Write>
std::string Written(const OutputForm& form, Write write) {
    std::array<int, 2> fds{};
    EXPECT_EQ(pipe(fds.data()), 0);
    {
        Console console(form, fds[1]);
        write(console);
    }
    close(fds[1]);
    std::string bytes;
    std::array<char, 4096> chunk{};
    ssize_t n = 0;
    while ((n = read(fds[0], chunk.data(), chunk.size())) > 0) {
        bytes.append(chunk.data(), static_cast<std::size_t>(n));
    }
    close(fds[0]);
    return bytes;
}

template <typename Write>
std::string Written(Encoding encoding, Write write) {
    return Written(OutputForm{encoding, {}}, write);
}

const OutputForm kLatin1{Encoding::Charset, "ISO-8859-1"};

void WriteSample(Console& c) {
    c.Put("f\x81r ");                  // own text, code page 437
    c.Put("M\xC3\xBCll", Text::Host);  // host name, UTF-8 on disk
    c.Put(" ");
    c.Put("\x84.txt", Text::Dos);  // member name, code page 437
    c.Put(" ");
    c.Put("\xC3\xA4.txt", Text::Utf8);  // member name marked UTF-8
    c.EndLine();
    c.PutPadded("\xC3\xA4", Text::Host, 4);  // one character on a UTF-8 console
    c.Put("|");
    c.PutRight("42", 5);
    c.EndLine();
}

TEST(Console, WritesDosBytesWithCrLf) {
    EXPECT_EQ(Written(Encoding::DosBytes, WriteSample),
              "f\x81r M\xC3\xBCll \x84.txt \x84.txt\r\n"
              "\xC3\xA4  |   42\r\n");
}

TEST(Console, WritesUtf8WithLf) {
    EXPECT_EQ(Written(Encoding::Utf8, WriteSample),
              "für Müll ä.txt ä.txt\n"
              "ä   |   42\n");
}

TEST(Console, WritesTheLocalesCharacterSetWithLf) {
    // Letters the character set lacks (here the box piece 0xCD) become "?".
    EXPECT_EQ(Written(kLatin1, WriteSample),
              "f\xFCr M\xFCll \xE4.txt \xE4.txt\n"
              "\xE4   |   42\n");
    const auto write = [](Console& c) {
        c.Put("\xCD\x9A\xE1");                   // code page 437: = U+2550, Ü, ß
        c.Put("\xE2\x82\xAC", Text::Utf8);       // the euro sign
        c.Put("M\xFCll", Text::Host);            // a name in the locale's own bytes stays
        c.PutPadded("\xC3\xBC", Text::Host, 3);  // ü in UTF-8: one column
        c.Put("|");
    };
    EXPECT_EQ(Written(kLatin1, write), "?\xDC\xDF?M\xFCll\xFC  |");
    EXPECT_EQ(Written(OutputForm{Encoding::Charset, "ISO-8859-15"}, write),
              "?\xDC\xDF\xA4M\xFCll\xFC  |");
}

TEST(Console, ShowsControlCharactersOfTextsAsQuestionMarks) {
    const auto write = [](Console& c) {
        c.Put("a\x1b[2Jb\tc\r\n\x7F", Text::Host);
        c.Put("\x01\x84", Text::Dos);
        c.ClearLine();  // a pipe is no terminal: the carriage return alone
    };
    EXPECT_EQ(Written(Encoding::DosBytes, write), "a?[2Jb?c????\x84\r");
    EXPECT_EQ(Written(Encoding::Utf8, write), "a?[2Jb?c????ä\r");
    EXPECT_EQ(Written(kLatin1, write), "a?[2Jb?c????\xE4\r");
}

// C1 controls (U+0080-U+009F; U+009B is CSI) in names: as characters, and as the bytes that a
// terminal of an 8-bit character set takes for them. In the DOS bytes those bytes are letters of
// the code page (0x9B is the cent sign) and stay.
TEST(Console, ShowsC1ControlsOfNamesAsQuestionMarks) {
    struct Case {
        OutputForm form;
        Text kind;
        std::string text;
        std::string written;
    };
    const OutputForm utf8{Encoding::Utf8, {}};
    const OutputForm dos{Encoding::DosBytes, {}};
    const Case cases[] = {
        {utf8, Text::Host,
         "a\xC2\x9B"
         "2Jb",
         "a?2Jb"},
        {utf8, Text::Host, "\xC2\x80\xC2\x9F\xC2\xA0", "??\xC2\xA0"},  // no-break space stays
        {utf8, Text::Utf8, "x\xC2\x85y", "x?y"},
        {utf8, Text::Host, "\x9B\x80\xFC", "??\xFC"},  // stray bytes: C1 ones become "?"
        {utf8, Text::Dos, "\x9B", "\xC2\xA2"},
        {kLatin1, Text::Host, "\xC2\x9B\x9B\x85\xA0", "???\xA0"},
        {kLatin1, Text::Utf8, "\xC2\x9Bx", "?x"},
        {dos, Text::Host, "\x9B", "\x9B"},
        // A host name is UTF-8: its C1 controls are no letters of the code page.
        {dos, Text::Host,
         "a\xC2\x9B"
         "1m\xC3\xBC",
         "a?1m\xC3\xBC"},
        {dos, Text::Dos, "\x9B", "\x9B"},
        {dos, Text::Utf8, "\xC2\x9B", "?"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Written(c.form, [&](Console& out) { out.Put(c.text, c.kind); }), c.written)
            << testing::PrintToString(c.text);
    }
    // A control shown as "?" takes one column.
    EXPECT_EQ(Written(utf8, [](Console& c) { c.PutPadded("\xC2\x9B", Text::Host, 3); }), "?  ");
    EXPECT_EQ(Written(dos, [](Console& c) { c.PutPadded("\xC2\x9B", Text::Host, 3); }), "?  ");
}

TEST(Console, OutputFormOfTheLocale) {
    struct Case {
        const char* name;
        const char* codeset;
        Encoding encoding;
        std::string charset;
    };
    const Case cases[] = {
        {"C", "ANSI_X3.4-1968", Encoding::DosBytes, ""},
        {"POSIX", "ANSI_X3.4-1968", Encoding::DosBytes, ""},
        {nullptr, nullptr, Encoding::DosBytes, ""},  // no such locale: the C locale
        {"C.UTF-8", "UTF-8", Encoding::Utf8, ""},
        {"de_DE.utf8", "UTF-8", Encoding::Utf8, ""},
        {"de_DE.ISO-8859-1", "ISO-8859-1", Encoding::Charset, "ISO-8859-1"},
        {"de_DE@euro", "ISO-8859-15", Encoding::Charset, "ISO-8859-15"},
        {"en_US.US-ASCII", "ANSI_X3.4-1968", Encoding::Charset, "ANSI_X3.4-1968"},
    };
    for (const Case& c : cases) {
        const OutputForm form = OutputFormOf(c.name, c.codeset);
        EXPECT_EQ(form.encoding, c.encoding) << (c.name ? c.name : "none");
        EXPECT_EQ(form.charset, c.charset) << (c.name ? c.name : "none");
    }
}

// A locale that cannot be set: the variable that would choose the character set decides.
TEST(Console, OutputFormOfAMissingLocale) {
    struct Case {
        const char* lc_all;
        const char* lc_ctype;
        const char* lang;
        Encoding encoding;
    };
    const Case cases[] = {
        {nullptr, nullptr, "de_DE.UTF-8", Encoding::Utf8},
        {nullptr, nullptr, "de_DE.utf8@euro", Encoding::Utf8},
        {nullptr, "UTF-8", nullptr, Encoding::Utf8},  // macOS over ssh
        {"", "", "de_AT.Utf-8", Encoding::Utf8},      // empty counts as not set
        {nullptr, "de_DE.UTF-8", "C", Encoding::Utf8},
        {"de_DE.ISO-8859-1", nullptr, "de_DE.UTF-8", Encoding::DosBytes},
        {nullptr, "de_DE", "de_DE.UTF-8", Encoding::DosBytes},
        {nullptr, nullptr, "UTF-16", Encoding::DosBytes},
        {nullptr, nullptr, "utf8x", Encoding::DosBytes},
        {nullptr, nullptr, nullptr, Encoding::DosBytes},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(OutputFormOfMissingLocale(c.lc_all, c.lc_ctype, c.lang).encoding, c.encoding)
            << (c.lc_all ? c.lc_all : "-") << " " << (c.lc_ctype ? c.lc_ctype : "-") << " "
            << (c.lang ? c.lang : "-");
    }
}

// On a terminal each line goes out as it ends, so finds show as they are found; into a pipe or a
// file the lines wait in a large buffer.
TEST(Console, OnATerminalEachLineGoesOutAtItsEnd) {
    int master = -1;
    int slave = -1;
    termios raw{};
    cfmakeraw(&raw);
    ASSERT_EQ(openpty(&master, &slave, nullptr, &raw, nullptr), 0);
    {
        Console console(Encoding::DosBytes, slave);
        console.PutLine("eins");
        console.Put("zwei");
        pollfd p{master, POLLIN, 0};
        ASSERT_EQ(poll(&p, 1, 20000), 1) << "the line stayed in the buffer";
        std::array<char, 64> chunk{};
        const ssize_t n = read(master, chunk.data(), chunk.size());
        ASSERT_GT(n, 0);
        EXPECT_EQ(std::string(chunk.data(), static_cast<std::size_t>(n)), "eins\r\n");
    }
    close(slave);
    close(master);
}

TEST(Console, IntoAPipeLinesWaitInTheBuffer) {
    std::array<int, 2> fds{};
    ASSERT_EQ(pipe(fds.data()), 0);
    {
        Console console(Encoding::DosBytes, fds[1]);
        console.PutLine("eins");
        pollfd p{fds[0], POLLIN, 0};
        EXPECT_EQ(poll(&p, 1, 0), 0);
        console.Flush();
        EXPECT_EQ(poll(&p, 1, 0), 1);
    }
    close(fds[0]);
    close(fds[1]);
}

TEST(DisplayWidth, MarksNoneWideTwo) {
    struct Case {
        char32_t cp;
        int width;
    };
    const Case cases[] = {
        {U'a', 1},    {0x00E4, 1},  // ä
        {0x00AD, 1},                // the soft hyphen shows
        {0x0308, 0},                // combining diaeresis
        {0x20DD, 0},                // combining enclosing circle (Me)
        {0x200B, 0},                // zero width space (Cf)
        {0x1160, 0},                // a Hangul medial vowel
        {0x1100, 2},  {0x4E2D, 2},  // a Hangul initial, 中
        {0x3000, 2},                // ideographic space
        {0xFF21, 2},                // full-width A
        {0x1F600, 2},               // 😀
        {0x2550, 1},                // ═, of code page 437
        {0x20000, 2},               // an ideograph of plane 2
        {0x3FFFD, 2},               // unassigned, but kept for ideographs
        {0x0378, 1},                // unassigned
        {0x0600, 1},                // an Arabic number sign stands before its number
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DisplayWidth(c.cp), c.width) << std::hex << static_cast<unsigned>(c.cp);
    }
}

// Padding counts the columns a name shows in: in UTF-8 and other character sets by display
// width, in the DOS bytes one column a byte. Put and PutPadded say how many columns the text
// took.
TEST(Console, PadsByDisplayWidth) {
    struct Case {
        OutputForm form;
        std::string text;
        Text kind;
        std::string written;  // padded to 10 columns
        std::size_t columns;
    };
    const OutputForm utf8{Encoding::Utf8, {}};
    const OutputForm dos{Encoding::DosBytes, {}};
    const Case cases[] = {
        {utf8, "Mu\xCC\x88ll", Text::Host, "Mu\xCC\x88ll      ", 4},
        {utf8, "\xE4\xB8\xAD\xE6\x96\x87", Text::Utf8, "\xE4\xB8\xAD\xE6\x96\x87      ", 4},
        {utf8, "\xF0\x9F\x98\x80!", Text::Host, "\xF0\x9F\x98\x80!       ", 3},
        {utf8, "\xCD\x81", Text::Dos, "\xE2\x95\x90\xC3\xBC        ", 2},
        {utf8, "a\x1b\xC2\x9B", Text::Host, "a??       ", 3},   // controls: "?", one each
        {utf8, "\xFF\xFE", Text::Host, "\xFF\xFE        ", 2},  // stray bytes: one each
        // A character the set lacks is its "?"; a mark the set lacks too.
        {kLatin1, "\xE4\xB8\xAD", Text::Host, "?         ", 1},
        {kLatin1, "u\xCC\x88", Text::Utf8, "u?        ", 2},
        {kLatin1, "\xC3\xBC", Text::Host, "\xFC         ", 1},
        // The DOS bytes: as they are, one column each.
        {dos, "Mu\xCC\x88ll", Text::Host, "Mu\xCC\x88ll    ", 6},
        {dos, "\xE4\xB8\xAD", Text::Utf8, "?         ", 1},
        {dos, "\x81\xE1", Text::Dos, "\x81\xE1        ", 2},
    };
    for (const Case& c : cases) {
        std::size_t columns = 0;
        EXPECT_EQ(
            Written(c.form, [&](Console& out) { columns = out.PutPadded(c.text, c.kind, 10); }),
            c.written)
            << testing::PrintToString(c.text);
        EXPECT_EQ(columns, c.columns) << testing::PrintToString(c.text);
        std::size_t put = 0;
        Written(c.form, [&](Console& out) { put = out.Put(c.text, c.kind); });
        EXPECT_EQ(put, c.columns) << testing::PrintToString(c.text);
    }
}

TEST(Console, PaddingNeverCuts) {
    const auto write = [](Console& c) {
        c.PutPadded("ABCDEFGHIJKLM", Text::Dos, 12);
        c.Put("|");
        c.PutRight("12345678901", 10);
    };
    EXPECT_EQ(Written(Encoding::DosBytes, write), "ABCDEFGHIJKLM|12345678901");
}

TEST(Console, NumbersThatFillTheirColumnStandAfterABlank) {
    const auto write = [](Console& c) {
        c.Put("|");
        c.PutNumber("42", 5);
        c.Put("|");
        c.PutNumber("12345", 5);
        c.Put("|");
        c.PutNumber("123456", 5);
        c.Put("| ");
        c.PutNumber("123456", 5, /*after_blank=*/true);
        c.Put("|");
    };
    EXPECT_EQ(Written(Encoding::DosBytes, write), "|   42| 12345| 123456| 123456|");
}

// The first write that fails is kept; nothing is written after it.
TEST(Console, KeepsTheFirstWriteError) {
    {
        const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
        ASSERT_GE(full, 0);
        Console console(Encoding::DosBytes, full);
        console.PutLine("eins");
        EXPECT_FALSE(console.failed());
        console.Flush();
        EXPECT_EQ(console.error(), ENOSPC);
        console.PutLine("zwei");
        console.Flush();
        EXPECT_EQ(console.error(), ENOSPC);
        close(full);
    }
    {
        std::array<int, 2> fds{};
        ASSERT_EQ(pipe(fds.data()), 0);
        close(fds[0]);
        const auto previous = signal(SIGPIPE, SIG_IGN);
        Console console(Encoding::DosBytes, fds[1]);
        console.PutLine("eins");
        console.Flush();
        EXPECT_EQ(console.error(), EPIPE);
        signal(SIGPIPE, previous);
        close(fds[1]);
    }
    {
        const int unused = open("/dev/null", O_RDONLY | O_CLOEXEC);
        close(unused);
        const Console console(Encoding::DosBytes, unused);  // no such descriptor
        EXPECT_EQ(console.error(), EBADF);
    }
}

// A console on a pseudo-terminal of a given width; reads what it wrote.
class TerminalConsole {
  public:
    explicit TerminalConsole(unsigned short columns) {
        termios raw{};
        cfmakeraw(&raw);
        winsize size{};
        size.ws_col = columns;
        size.ws_row = 24;
        EXPECT_EQ(openpty(&master_, &slave_, nullptr, &raw, &size), 0);
    }
    ~TerminalConsole() {
        close(slave_);
        close(master_);
    }
    TerminalConsole(const TerminalConsole&) = delete;
    TerminalConsole& operator=(const TerminalConsole&) = delete;

    int fd() const { return slave_; }
    void Resize(unsigned short columns) const {
        winsize size{};
        size.ws_col = columns;
        size.ws_row = 24;
        EXPECT_EQ(ioctl(master_, TIOCSWINSZ, &size), 0);
    }
    std::string Read() const {
        std::string bytes;
        pollfd p{master_, POLLIN, 0};
        std::array<char, 4096> chunk{};
        while (poll(&p, 1, 0) == 1) {
            const ssize_t n = read(master_, chunk.data(), chunk.size());
            if (n <= 0) {
                break;
            }
            bytes.append(chunk.data(), static_cast<std::size_t>(n));
        }
        return bytes;
    }

  private:
    int master_ = -1;
    int slave_ = -1;
};

constexpr const char* kPause = "Unterbrochen, Tastendruck f\x81r weiter...";  // 39 columns

// Clearing the open line clears every row it took, whatever the terminal's width; it never
// clears a row above it, also when the terminal became narrower after the line went out.
TEST(Console, ClearLineClearsEveryRowTheLineTook) {
    struct Case {
        unsigned short width;
        unsigned short width_at_clear;
        std::string cleared;
    };
    const Case cases[] = {
        {80, 80, "\r\x1b[K"},        {39, 39, "\r\x1b[K"},        {38, 38, "\r\x1b[1A\x1b[J"},
        {20, 20, "\r\x1b[1A\x1b[J"}, {13, 13, "\r\x1b[2A\x1b[J"}, {10, 10, "\r\x1b[3A\x1b[J"},
        {80, 20, "\r\x1b[K"},        {20, 80, "\r\x1b[K"},        {13, 20, "\r\x1b[1A\x1b[J"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " then " << c.width_at_clear);
        TerminalConsole terminal(c.width);
        Console console(Encoding::DosBytes, terminal.fd());
        console.Put(kPause);
        console.Flush();
        EXPECT_EQ(terminal.Read(), kPause);
        terminal.Resize(c.width_at_clear);
        console.ClearLine();
        console.PutLine("weiter");
        EXPECT_EQ(terminal.Read(), c.cleared + "weiter\r\n");
    }
}

// With TERM=dumb no escape sequence: blanks over what the last row shows.
TEST(Console, DumbTerminalGetsNoEscapeSequences) {
    struct Case {
        unsigned short width;
        std::size_t blanks;
    };
    const char* term = std::getenv("TERM");
    const std::string saved = term != nullptr ? term : "";
    setenv("TERM", "dumb", 1);
    for (const Case c : {Case{80, 39}, Case{20, 19}, Case{13, 13}}) {
        TerminalConsole terminal(c.width);
        Console console(Encoding::DosBytes, terminal.fd());
        console.Put(kPause);
        console.Flush();
        console.ShowOpenLineAgain();
        console.ClearLine();
        console.Flush();
        EXPECT_EQ(terminal.Read(),
                  std::string(kPause) + "\r" + kPause + "\r" + std::string(c.blanks, ' ') + "\r")
            << c.width;
    }
    if (term != nullptr) {
        setenv("TERM", saved.c_str(), 1);
    } else {
        unsetenv("TERM");
    }
}

// After a stop the line not yet ended is written again from the start of the cursor's row; in
// a pipe or a file nothing is written again.
TEST(Console, ShowsTheOpenLineAgain) {
    TerminalConsole terminal(80);
    Console console(Encoding::Utf8, terminal.fd());
    console.PutLine("a");
    console.Put("b \xCD", Text::Dos);
    console.Put(" c\xC3\xBC", Text::Host);
    console.ShowOpenLineAgain();
    EXPECT_EQ(terminal.Read(), "a\nb \xE2\x95\x90 c\xC3\xBC\r\x1b[Kb \xE2\x95\x90 c\xC3\xBC");
    console.EndLine();
    console.ShowOpenLineAgain();  // no open line: nothing
    EXPECT_EQ(terminal.Read(), "\n");
    EXPECT_EQ(Written(Encoding::Utf8,
                      [](Console& c) {
                          c.Put("x");
                          c.ShowOpenLineAgain();
                      }),
              "x");
}

}  // namespace
}  // namespace dos
