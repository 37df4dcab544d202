#include "console.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <string>
#include <vector>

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

}  // namespace
}  // namespace dos
