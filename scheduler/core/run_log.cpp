#include "run_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>

#include "file_access.h"

namespace klw {
namespace {

// Appends the bytes whole or not at all: a write the disk could take only in part is cut off
// again, so the next line does not begin in the middle of this one.
bool AppendWhole(int fd, std::string_view bytes) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        return false;
    }
    if (WriteAllBytes(fd, bytes) == kStreamOk) {
        return true;
    }
    CutBackTo(fd, static_cast<std::uint64_t>(st.st_size));
    return false;
}

// The header goes into a log that does not exist yet or is empty (a first write that found the
// disk full). Opening without O_TRUNC keeps an existing file that refuses reading whole;
// non-blocking keeps a FIFO of that name from stopping the scheduler.
void EnsureHeader(const std::string& path) {
    ReportFileSizeLimitAsFullDisk();
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 &&
        (st.st_size > 0 || !S_ISREG(st.st_mode) || IsWriteProtected(path))) {
        return;
    }
    FileDescriptor fd(
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NONBLOCK, 0644));
    if (fd.get() < 0) {
        return;  // not reported here: with logging on, the append below fails and says so
    }
    if (::fstat(fd.get(), &st) == 0 && st.st_size == 0) {
        AppendWhole(fd.get(), kRunLogHeader);
    }
}

bool AppendLine(const std::string& path, std::string_view line) {
    // The write-bit test also holds for root, whom the kernel lets write a 0444 file.
    if (IsWriteProtected(path)) {
        return false;
    }
    FileDescriptor fd(::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0) {
        return false;
    }
    const bool ok = AppendWhole(fd.get(), line);
    return fd.Close() && ok;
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

void WriteRunLog(const std::string& logFilePath, bool keepRunLog, const DateTime& moment,
                 std::string_view text, bool isMessage, bool failed, MessageBoxService& boxes) {
    EnsureHeader(logFilePath);
    if (!keepRunLog) {
        return;
    }
    if (!AppendLine(logFilePath, RunLogLine(moment, text, isMessage, failed))) {
        boxes.Show(RunLogErrorText(text, logFilePath), kRunLogErrorCaption,
                   mb::kIconStop | mb::kOk);
    }
}

}  // namespace klw
