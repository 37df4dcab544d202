#include "console.h"

#include <langinfo.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdint>
#include <cstring>

#include "code_page_437.h"

namespace dos {
namespace {

constexpr std::size_t kFlushSize = 64 * 1024;

bool IsControl(char c) {
    const auto byte = static_cast<std::uint8_t>(c);
    return byte < 0x20 || byte == 0x7F;
}

std::string WithoutControls(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (IsControl(c)) {
            c = '?';
        }
    }
    return out;
}

bool HasControlOrHigh(std::string_view text) {
    for (const char c : text) {
        if (IsControl(c) || static_cast<std::uint8_t>(c) >= 0x80) {
            return true;
        }
    }
    return false;
}

}  // namespace

Encoding EncodingFromLocale() {
    if (std::setlocale(LC_CTYPE, "") == nullptr) {
        return Encoding::DosBytes;
    }
    const char* codeset = nl_langinfo(CODESET);
    const bool utf8 = codeset != nullptr &&
                      (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
    // Only the character set was wanted; number formats stay those of the C locale.
    std::setlocale(LC_CTYPE, "C");
    return utf8 ? Encoding::Utf8 : Encoding::DosBytes;
}

Console::Console(Encoding encoding, int fd)
    : encoding_(encoding), fd_(fd), terminal_(isatty(fd) == 1) {
    buffer_.reserve(kFlushSize + 1024);
}

Console::~Console() {
    Flush();
}

void Console::Put(std::string_view text, Text kind) {
    // Plain ASCII (most of what the tools write) is the same in every form.
    if (!HasControlOrHigh(text)) {
        Append(text);
        return;
    }
    const std::string clean = WithoutControls(text);
    if (encoding_ == Encoding::Utf8) {
        Append(kind == Text::Dos ? Utf8FromCp437(clean) : clean);
    } else {
        Append(kind == Text::Utf8 ? Cp437FromUtf8(clean) : clean);
    }
}

void Console::PutPadded(std::string_view text, Text kind, std::size_t width) {
    Put(text, kind);
    const std::size_t shown = Columns(text, kind);
    if (shown < width) {
        Append(std::string(width - shown, ' '));
    }
}

void Console::PutRight(std::string_view text, std::size_t width) {
    const std::size_t shown = Columns(text, Text::Dos);
    if (shown < width) {
        Append(std::string(width - shown, ' '));
    }
    Put(text, Text::Dos);
}

std::size_t Console::Columns(std::string_view text, Text kind) const {
    switch (kind) {
        case Text::Dos:
            return text.size();
        case Text::Host:
            return encoding_ == Encoding::Utf8 ? Utf8Length(text) : text.size();
        case Text::Utf8:
            return Utf8Length(text);
    }
    return text.size();
}

void Console::EndLine() {
    Append(encoding_ == Encoding::Utf8 ? "\n" : "\r\n");
}

void Console::CarriageReturn() {
    Append("\r");
}

void Console::ClearToLineEnd() {
    if (terminal_) {
        Append("\x1b[K");
    }
}

void Console::Append(std::string_view bytes) {
    buffer_.append(bytes);
    if (buffer_.size() >= kFlushSize) {
        Flush();
    }
}

void Console::Flush() {
    std::size_t done = 0;
    while (done < buffer_.size()) {
        const ssize_t n = write(fd_, buffer_.data() + done, buffer_.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;  // a closed pipe or a full disk: the rest is lost, as DOS would lose it
        }
        done += static_cast<std::size_t>(n);
    }
    buffer_.clear();
}

void PutHelpText(Console& out, std::string_view title, std::span<const std::string_view> lines) {
    out.PutLine(title);
    out.PutLine(std::string(title.size(), '\xCD'));
    for (const std::string_view line : lines) {
        out.PutLine(line);
    }
}

}  // namespace dos
