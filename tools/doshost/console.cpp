#include "console.h"

#include <fcntl.h>
#include <iconv.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <unordered_map>

#include "code_page_437.h"
#include "display_width.h"
#include "parameters.h"

namespace dos {
namespace {

constexpr std::size_t kFlushSize = 64 * 1024;

bool IsControl(char c) {
    const auto byte = static_cast<std::uint8_t>(c);
    return byte < 0x20 || byte == 0x7F;
}

// C0, DEL and C1: the code points a terminal may take as controls.
bool IsControlCodePoint(char32_t cp) {
    return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F);
}

// A byte that is no character of UTF-8, left as it is unless a terminal of an 8-bit character
// set would take it for a C1 control.
bool IsC1Byte(std::uint8_t byte) {
    return byte >= 0x80 && byte <= 0x9F;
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

// The text with each UTF-8 sequence of a C1 control replaced by "?"; every other byte stays.
std::string WithoutC1Sequences(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    ForEachUtf8(
        text,
        [&](char32_t cp, std::string_view bytes) {
            if (IsControlCodePoint(cp)) {
                out += '?';
            } else {
                out += bytes;
            }
        },
        [&](unsigned char byte) { out += static_cast<char>(byte); });
    return out;
}

// Plain printable ASCII (most of what the tools write) is the same in every form.
bool IsPlainAscii(std::string_view text) {
    for (const char c : text) {
        if (IsControl(c) || static_cast<std::uint8_t>(c) >= 0x80) {
            return false;
        }
    }
    return true;
}

bool IsUtf8Codeset(const char* codeset) {
    return std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0;
}

// Whether a locale's name names UTF-8 as its character set: "UTF-8" alone, or after the "." of
// language_territory.charset[@modifier], in any case and with or without the hyphen.
bool NamesUtf8(std::string_view name) {
    const std::size_t dot = name.find('.');
    std::string_view charset = dot == std::string_view::npos ? name : name.substr(dot + 1);
    charset = charset.substr(0, charset.find('@'));
    std::string folded;
    for (const char c : charset) {
        if (c != '-') {
            folded += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        }
    }
    return folded == "utf8";
}

bool IsSet(const char* value) {
    return value != nullptr && *value != '\0';
}

// The columns of a terminal, 0 when it does not say.
std::size_t TerminalColumns(int fd) {
    winsize size{};
    if (ioctl(fd, TIOCGWINSZ, &size) != 0) {
        return 0;
    }
    return size.ws_col;
}

std::size_t RowsOf(std::size_t columns, std::size_t width) {
    if (width == 0 || columns == 0) {
        return 1;
    }
    return (columns + width - 1) / width;  // a row filled to its end keeps the cursor in it
}

}  // namespace

// Converts characters into a character set through iconv, one at a time, so that a character
// the set lacks becomes "?" and the rest still converts. Results are kept: names repeat the same
// few letters.
class CharsetEncoder {
  public:
    static std::unique_ptr<CharsetEncoder> Open(const std::string& charset) {
        const iconv_t cd = iconv_open(charset.c_str(), "UTF-8");
        if (cd == reinterpret_cast<iconv_t>(-1)) {
            return nullptr;
        }
        return std::unique_ptr<CharsetEncoder>(new CharsetEncoder(cd));
    }
    ~CharsetEncoder() { iconv_close(cd_); }
    CharsetEncoder(const CharsetEncoder&) = delete;
    CharsetEncoder& operator=(const CharsetEncoder&) = delete;

    // Whether the set has the character; "?" was written when not.
    bool Append(std::string& out, char32_t cp) {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
            return true;
        }
        auto known = converted_.find(cp);
        if (known == converted_.end()) {
            known = converted_.emplace(cp, Convert(cp)).first;
        }
        if (!known->second) {
            out += '?';
            return false;
        }
        out += *known->second;
        return true;
    }

  private:
    explicit CharsetEncoder(iconv_t cd) : cd_(cd) {}

    std::optional<std::string> Convert(char32_t cp) {
        std::string encoded;
        utf8::Append(encoded, cp);
        char buffer[16];
        char* in = encoded.data();
        std::size_t in_left = encoded.size();
        char* out = buffer;
        std::size_t out_left = sizeof buffer;
        const std::size_t done = iconv(cd_, &in, &in_left, &out, &out_left);
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        if (done == static_cast<std::size_t>(-1) || in_left != 0) {
            return std::nullopt;
        }
        return std::string(buffer, static_cast<std::size_t>(out - buffer));
    }

    iconv_t cd_;
    std::unordered_map<char32_t, std::optional<std::string>> converted_;
};

OutputForm OutputFormOf(const char* locale_name, const char* codeset) {
    if (locale_name == nullptr || codeset == nullptr || std::strcmp(locale_name, "C") == 0 ||
        std::strcmp(locale_name, "POSIX") == 0) {
        return {Encoding::DosBytes, {}};
    }
    if (IsUtf8Codeset(codeset)) {
        return {Encoding::Utf8, {}};
    }
    return {Encoding::Charset, codeset};
}

OutputForm OutputFormOfMissingLocale(const char* lc_all, const char* lc_ctype, const char* lang) {
    const char* chooser = IsSet(lc_all) ? lc_all : IsSet(lc_ctype) ? lc_ctype : lang;
    if (IsSet(chooser) && NamesUtf8(chooser)) {
        return {Encoding::Utf8, {}};
    }
    return {Encoding::DosBytes, {}};
}

OutputForm OutputFormFromLocale() {
    const char* name = std::setlocale(LC_CTYPE, "");
    const OutputForm form =
        name == nullptr ? OutputFormOfMissingLocale(std::getenv("LC_ALL"), std::getenv("LC_CTYPE"),
                                                    std::getenv("LANG"))
                        : OutputFormOf(name, nl_langinfo(CODESET));
    // Only the character set was wanted; everything else stays as in the C locale.
    std::setlocale(LC_CTYPE, "C");
    return form;
}

Console::Console(const OutputForm& form, int fd)
    : encoding_(form.encoding), fd_(fd), terminal_(isatty(fd) == 1) {
    if (encoding_ == Encoding::Charset) {
        charset_ = CharsetEncoder::Open(form.charset);
        if (charset_ == nullptr) {
            encoding_ = Encoding::DosBytes;
        }
    }
    if (terminal_) {
        const char* term = std::getenv("TERM");
        dumb_ = term != nullptr && std::strcmp(term, "dumb") == 0;
    }
    if (fcntl(fd, F_GETFL) < 0) {
        error_ = errno;  // a closed standard output: nothing can be written
    }
    buffer_.reserve(kFlushSize + 1024);
}

Console::~Console() {
    Flush();
}

std::size_t Console::AppendConverted(std::string& out, std::string_view text, Text kind) const {
    const std::size_t from = out.size();
    if (encoding_ == Encoding::DosBytes) {
        // The exact DOS bytes, one column each: 0x80-0x9F are letters of the code page here. A
        // host name keeps its bytes too, but it is UTF-8, and a C1 control in it is no letter.
        const std::string clean = WithoutControls(text);
        switch (kind) {
            case Text::Dos:
                out += clean;
                break;
            case Text::Utf8:
                out += Cp437FromUtf8(clean);
                break;
            case Text::Host:
                out += WithoutC1Sequences(clean);
                break;
        }
        return out.size() - from;
    }
    std::size_t columns = 0;
    const auto put = [&](char32_t cp) {
        if (IsControlCodePoint(cp)) {
            out += '?';
            columns += 1;
        } else if (encoding_ == Encoding::Utf8) {
            utf8::Append(out, cp);
            columns += static_cast<std::size_t>(DisplayWidth(cp));
        } else {
            const bool known = charset_->Append(out, cp);
            columns += known ? static_cast<std::size_t>(DisplayWidth(cp)) : 1;
        }
    };
    if (kind == Text::Dos) {
        for (const char c : text) {
            put(CodePointOfCp437(static_cast<unsigned char>(c)));
        }
        return columns;
    }
    // Host names and UTF-8 member names: each well-formed sequence is a character; any other
    // byte is kept as it is (a name in the locale's own bytes), unless it is a C1 control there.
    ForEachUtf8(
        text, [&](char32_t cp, std::string_view) { put(cp); },
        [&](unsigned char byte) {
            out += IsC1Byte(byte) ? '?' : static_cast<char>(byte);
            columns += 1;
        });
    return columns;
}

std::size_t Console::Put(std::string_view text, Text kind) {
    if (IsPlainAscii(text)) {
        Append(text);
        return text.size();
    }
    const std::size_t from = buffer_.size();
    const std::size_t columns = AppendConverted(buffer_, text, kind);
    TextAppended(from, columns);
    return columns;
}

std::size_t Console::PutPadded(std::string_view text, Text kind, std::size_t width) {
    const std::size_t columns = Put(text, kind);
    PadFrom(columns, width);
    return columns;
}

void Console::PadFrom(std::size_t taken, std::size_t width) {
    if (taken < width) {
        AppendBlanks(width - taken);
    }
}

void Console::PutRight(std::string_view text, std::size_t width) {
    if (text.size() < width) {
        AppendBlanks(width - text.size());  // code page 437: one column a byte
    }
    Put(text, Text::Dos);
}

void Console::PutNumber(std::string_view digits, std::size_t width, bool after_blank) {
    if (!after_blank && digits.size() >= width) {
        Append(" ");
    }
    PutRight(digits, width);
}

void Console::EndLine() {
    AppendControl(encoding_ == Encoding::DosBytes ? "\r\n" : "\n");
    LineEnded();
    if (terminal_) {
        Flush();
    }
}

void Console::ClearLine() {
    AppendControl("\r");
    if (terminal_ && dumb_) {
        // No cursor movement: blanks over what the last row of the line shows.
        const std::size_t width = TerminalColumns(fd_);
        const std::size_t rows = RowsOf(open_columns_, width);
        AppendControl(std::string(open_columns_ - (rows - 1) * width, ' '));
        AppendControl("\r");
    } else if (terminal_) {
        const std::size_t rows = OpenLineRows();
        if (rows > 1) {
            AppendControl("\x1b[" + std::to_string(rows - 1) + "A\x1b[J");
        } else {
            AppendControl("\x1b[K");
        }
    }
    LineEnded();
}

void Console::ShowOpenLineAgain() {
    if (!terminal_ || open_line_.empty()) {
        return;
    }
    AppendControl(dumb_ ? "\r" : "\r\x1b[K");
    AppendControl(open_line_);
    Flush();
}

std::size_t Console::OpenLineRows() const {
    const std::size_t now = RowsOf(open_columns_, TerminalColumns(fd_));
    return std::min(now, RowsOf(open_columns_, width_at_flush_));
}

void Console::Append(std::string_view bytes) {
    const std::size_t from = buffer_.size();
    buffer_.append(bytes);
    TextAppended(from, bytes.size());
}

void Console::AppendBlanks(std::size_t count) {
    const std::size_t from = buffer_.size();
    buffer_.append(count, ' ');
    TextAppended(from, count);
}

void Console::TextAppended(std::size_t from, std::size_t columns) {
    if (terminal_) {
        open_line_.append(buffer_, from, std::string::npos);
        open_columns_ += columns;
    }
    if (buffer_.size() >= kFlushSize) {
        Flush();
    }
}

void Console::AppendControl(std::string_view bytes) {
    buffer_.append(bytes);
    if (buffer_.size() >= kFlushSize) {
        Flush();
    }
}

void Console::LineEnded() {
    open_line_.clear();
    open_columns_ = 0;
}

void Console::Flush() {
    std::size_t done = 0;
    while (error_ == 0 && done < buffer_.size()) {
        const ssize_t n = write(fd_, buffer_.data() + done, buffer_.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EAGAIN) {
            // An output another program made non-blocking: wait until it takes more.
            pollfd p{fd_, POLLOUT, 0};
            poll(&p, 1, -1);
        } else if (n == 0 || errno != EINTR) {
            error_ = n == 0 ? EIO : errno;
        }
    }
    buffer_.clear();
    if (terminal_ && !open_line_.empty()) {
        width_at_flush_ = TerminalColumns(fd_);
    }
}

namespace {

// The system's text of an error in the language and character set of the user's locale; in
// English when that locale cannot be had. The program ends after it, so the two categories may
// stay set (a locale object of its own would leave the C library's allocations behind).
std::string ErrorText(int error) {
    std::setlocale(LC_MESSAGES, "");
    std::setlocale(LC_CTYPE, "");
    return std::strerror(error);
}

void WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

[[noreturn]] void EndAsSigpipeWould() {
    signal(SIGPIPE, SIG_DFL);
    sigset_t pipe_only{};
    sigemptyset(&pipe_only);
    sigaddset(&pipe_only, SIGPIPE);
    sigprocmask(SIG_UNBLOCK, &pipe_only, nullptr);
    raise(SIGPIPE);
    _exit(128 + SIGPIPE);  // not reached: the signal ends the program
}

}  // namespace

int FinishOutput(Console& out, std::string_view program) {
    out.Flush();
    if (!out.failed()) {
        return 0;
    }
    if (out.error() == EPIPE) {
        EndAsSigpipeWould();
    }
    std::string line(program);
    line += ": Schreibfehler: ";
    line += ErrorText(out.error());
    line += '\n';
    WriteAll(STDERR_FILENO, line);
    return 1;
}

void PutHelpText(Console& out, const ProgramTexts& texts) {
    out.PutLine(texts.help_title);
    out.PutLine(std::string(texts.help_title.size(), '\xCD'));
    out.Put("Version ");
    out.PutLine(texts.version);
    for (const std::string_view line : texts.help_lines) {
        out.PutLine(line);
    }
}

void PutVersionLine(Console& out, const ProgramTexts& texts) {
    out.Put(texts.name);
    out.Put(" Version ");
    out.PutLine(texts.version);
}

bool AnswerLongOption(Console& out, const ProgramTexts& texts, std::string_view parameter) {
    switch (LongOptionOf(parameter)) {
        case LongOption::Help:
            PutHelpText(out, texts);
            return true;
        case LongOption::Version:
            PutVersionLine(out, texts);
            return true;
        case LongOption::None:
            break;
    }
    return false;
}

}  // namespace dos
