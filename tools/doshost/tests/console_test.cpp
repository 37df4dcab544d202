#include "console.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <string>

namespace dos {
namespace {

// Runs `write` on a console over a pipe and returns every byte it wrote.
template <typename Write>
std::string Written(Encoding encoding, Write write) {
    std::array<int, 2> fds{};
    EXPECT_EQ(pipe(fds.data()), 0);
    {
        Console console(encoding, fds[1]);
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

TEST(Console, ShowsControlCharactersOfTextsAsQuestionMarks) {
    const auto write = [](Console& c) {
        c.Put("a\x1b[2Jb\tc\r\n\x7F", Text::Host);
        c.Put("\x01\x84", Text::Dos);
        c.CarriageReturn();
        c.ClearToLineEnd();  // a pipe is no terminal: nothing
    };
    EXPECT_EQ(Written(Encoding::DosBytes, write), "a?[2Jb?c????\x84\r");
    EXPECT_EQ(Written(Encoding::Utf8, write), "a?[2Jb?c????ä\r");
}

TEST(Console, PaddingNeverCuts) {
    const auto write = [](Console& c) {
        c.PutPadded("ABCDEFGHIJKLM", Text::Dos, 12);
        c.Put("|");
        c.PutRight("12345678901", 10);
    };
    EXPECT_EQ(Written(Encoding::DosBytes, write), "ABCDEFGHIJKLM|12345678901");
}

}  // namespace
}  // namespace dos
