#include "console.h"

#include <iconv.h>
#include <langinfo.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdint>
#include <cstring>
#include <unordered_map>

#include "code_page_437.h"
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

    void Append(std::string& out, char32_t cp) {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
            return;
        }
        auto known = converted_.find(cp);
        if (known == converted_.end()) {
            known = converted_.emplace(cp, Convert(cp)).first;
        }
        out += known->second;
    }

  private:
    explicit CharsetEncoder(iconv_t cd) : cd_(cd) {}

    std::string Convert(char32_t cp) {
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
            return "?";
        }
        return std::string(buffer, static_cast<std::size_t>(out - buffer));
    }

    iconv_t cd_;
    std::unordered_map<char32_t, std::string> converted_;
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

OutputForm OutputFormFromLocale() {
    const char* name = std::setlocale(LC_CTYPE, "");
    const OutputForm form = OutputFormOf(name, name == nullptr ? nullptr : nl_langinfo(CODESET));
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
    buffer_.reserve(kFlushSize + 1024);
}

Console::~Console() {
    Flush();
}

std::string Console::Converted(std::string_view text, Text kind) const {
    if (encoding_ == Encoding::DosBytes) {
        // The exact DOS bytes: 0x80-0x9F are letters of the code page here. A host name keeps its
        // bytes too, but it is UTF-8, and a C1 control in it is no letter.
        const std::string clean = WithoutControls(text);
        switch (kind) {
            case Text::Dos:
                return clean;
            case Text::Utf8:
                return Cp437FromUtf8(clean);
            case Text::Host:
                return WithoutC1Sequences(clean);
        }
    }
    std::string out;
    out.reserve(text.size() + text.size() / 2);
    const auto put = [&](char32_t cp) {
        if (IsControlCodePoint(cp)) {
            out += '?';
        } else if (encoding_ == Encoding::Utf8) {
            utf8::Append(out, cp);
        } else {
            charset_->Append(out, cp);
        }
    };
    if (kind == Text::Dos) {
        for (const char c : text) {
            put(CodePointOfCp437(static_cast<unsigned char>(c)));
        }
        return out;
    }
    // Host names and UTF-8 member names: each well-formed sequence is a character; any other
    // byte is kept as it is (a name in the locale's own bytes), unless it is a C1 control there.
    ForEachUtf8(
        text, [&](char32_t cp, std::string_view) { put(cp); },
        [&](unsigned char byte) { out += IsC1Byte(byte) ? '?' : static_cast<char>(byte); });
    return out;
}

void Console::Put(std::string_view text, Text kind) {
    if (IsPlainAscii(text)) {
        Append(text);
        return;
    }
    Append(Converted(text, kind));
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

void Console::PutNumber(std::string_view digits, std::size_t width, bool after_blank) {
    if (!after_blank && digits.size() >= width) {
        Append(" ");
    }
    PutRight(digits, width);
}

std::size_t Console::Columns(std::string_view text, Text kind) const {
    switch (kind) {
        case Text::Dos:
            return text.size();
        case Text::Host:
            if (encoding_ != Encoding::DosBytes) {
                return Utf8Length(text);
            }
            return IsPlainAscii(text) ? text.size() : Converted(text, kind).size();
        case Text::Utf8:
            return Utf8Length(text);
    }
    return text.size();
}

void Console::EndLine() {
    Append(encoding_ == Encoding::DosBytes ? "\r\n" : "\n");
    if (terminal_) {
        Flush();
    }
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
