#include "run_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "file_access.h"

namespace klw {
namespace {

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// A log that cannot be opened for reading is created with its header. O_EXCL keeps an existing
// file that only refuses reading from being truncated; non-blocking keeps a FIFO of that name
// from stopping the scheduler.
void EnsureHeader(const std::string& path) {
    ReportFileSizeLimitAsFullDisk();
    const int reader = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (reader >= 0) {
        ::close(reader);
        return;
    }
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        return;  // not reported here: with logging on, the append below fails and says so
    }
    WriteAll(fd, kRunLogHeader);
    ::close(fd);
}

bool AppendLine(const std::string& path, std::string_view line) {
    // The write-bit test also holds for root, whom the kernel lets write a 0444 file.
    if (IsWriteProtected(path)) {
        return false;
    }
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return false;
    }
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && WriteAll(fd, line);
    if (::close(fd) != 0) {
        ok = false;
    }
    return ok;
}

}  // namespace

std::string RunLogLine(const DateTime& moment, std::string_view text, bool isMessage, bool failed) {
    static constexpr std::array<const char*, 7> kDays = {"So", "Mo", "Di", "Mi", "Do", "Fr", "Sa"};
    const int weekday = moment.Weekday();
    std::string line = failed ? "- " : "  ";
    line += (weekday >= 0 && weekday < 7) ? kDays[static_cast<std::size_t>(weekday)] : "  ";
    line += ' ';
    line += moment.DateText();
    line += ' ';
    line += moment.TimeText();
    line += isMessage ? " N " : " P ";
    line += text;
    line += "\r\n";
    return line;
}

std::string RunLogErrorText(std::string_view text, std::string_view logFilePath) {
    std::string message = "Beim Schreiben des Protokolls f\xFCr das Ereignis \"";
    message += text;
    message += "\" in die Datei ";
    message += logFilePath;
    message += "ist ein Fehler aufgetreten";  // joined without a blank after the file name
    return message;
}

void WriteRunLog(SchedulerState& state, const DateTime& moment, std::string_view text,
                 bool isMessage, bool failed) {
    WriteRunLog(state, moment, text, isMessage, failed, state.Services.boxes);
}

void WriteRunLog(SchedulerState& state, const DateTime& moment, std::string_view text,
                 bool isMessage, bool failed, MessageBoxService& boxes) {
    EnsureHeader(state.LogFilePath);
    if (!state.KeepRunLog) {
        return;
    }
    if (!AppendLine(state.LogFilePath, RunLogLine(moment, text, isMessage, failed))) {
        boxes.Show(RunLogErrorText(text, state.LogFilePath), kRunLogErrorCaption,
                   mb::kIconStop | mb::kOk);
    }
}

}  // namespace klw
