/*
 * Gives random read access to the bytes of a regular file or of a vector held in memory, through
 * one interface. Read and Find get their bytes from View, which returns a span of the memory or of
 * the buffer and calls Fill when the position lies outside the buffer. Seek and Read move pos_,
 * while View and Find take an offset and leave pos_ alone; Fill uses pread, so the descriptor's
 * own offset plays no part. A span from View into the buffer holds until the next Fill or Close.
 */
#include "arc/archive_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

ARC_BEGIN_NAMESPACE

namespace {

// The most that one Fill loads, and so also the longest needle that Find can match in a file on
// disk.
constexpr std::size_t kBufferSize = 32 * 1024;

// DOS critical error numbers reported as 150 + n.
constexpr int kCriticalDriveNotReady = 2;
constexpr int kCriticalReadFault = 11;

bool ParentDirectoryExists(int dirFd, const std::string& path) {
    auto slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return true;
    }
    // For "/a.zip" the part before the slash is empty, so the root is named outright. A relative
    // parent is looked up from dirFd, like the open itself.
    std::string parent = slash == 0 ? std::string("/") : path.substr(0, slash);
    struct stat st {};
    return ::fstatat(dirFd, parent.c_str(), &st, 0) == 0 && S_ISDIR(st.st_mode);
}

// The DOS error number that stands for a failed open.
int DosErrorOf(int err, int dirFd, const std::string& path) {
    switch (err) {
        // ENOENT does not say which part is missing: for "x/y.arc" the result is 2 if x is a
        // directory and 3 if it is not.
        case ENOENT:
            return ParentDirectoryExists(dirFd, path) ? 2 : 3;
        case ENOTDIR:
        case ENAMETOOLONG:
        case ELOOP:
            return 3;
        case EMFILE:
        case ENFILE:
            return 4;
        case EIO:
            return 150 + kCriticalReadFault;
        case ENXIO:
        case ENODEV:
        case ENOMEDIUM:
            return 150 + kCriticalDriveNotReady;
        default:
            return 5;  // access denied: EACCES, EPERM, a directory or device, anything else
    }
}

}  // namespace

// The source's descriptor becomes -1, or its destructor would close the file that this object now
// reads.
ArchiveFile::ArchiveFile(ArchiveFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      memory_(std::move(other.memory_)),
      size_(std::exchange(other.size_, 0)),
      pos_(std::exchange(other.pos_, 0)),
      buffer_(std::move(other.buffer_)),
      bufferStart_(std::exchange(other.bufferStart_, 0)) {}

ArchiveFile& ArchiveFile::operator=(ArchiveFile&& other) noexcept {
    if (this != &other) {
        // Releases the descriptor held so far, which would leak if it were overwritten. The
        // self-test above keeps a self-move from closing its own file.
        Close();
        fd_ = std::exchange(other.fd_, -1);
        memory_ = std::move(other.memory_);
        size_ = std::exchange(other.size_, 0);
        pos_ = std::exchange(other.pos_, 0);
        buffer_ = std::move(other.buffer_);
        bufferStart_ = std::exchange(other.bufferStart_, 0);
    }
    return *this;
}

ArchiveFile::~ArchiveFile() {
    Close();
}

int ArchiveFile::Open(const std::string& path) {
    return OpenAt(AT_FDCWD, path);
}

// Returns 0 or a DOS error number. The previous file is closed first, so a failed open leaves the
// object closed.
int ArchiveFile::OpenAt(int dirFd, const std::string& name) {
    Close();
    // O_NONBLOCK so that a FIFO or device given by mistake cannot block the open.
    int fd = ::openat(dirFd, name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        return DosErrorOf(errno, dirFd, name);
    }
    struct stat st {};
    // A directory can be opened read-only without an error, so the file type is checked here on
    // the open descriptor.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return 5;
    }
    fd_ = fd;
    // The size is taken once: bytes appended to the file later are not seen.
    size_ = st.st_size;
    pos_ = 0;
    buffer_.clear();
    bufferStart_ = 0;
    return 0;
}

ArchiveFile ArchiveFile::FromBytes(std::vector<std::uint8_t> bytes) {
    ArchiveFile f;
    // The size must be read before the next line moves the vector away.
    f.size_ = static_cast<std::int64_t>(bytes.size());
    f.memory_ = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
    return f;
}

void ArchiveFile::Close() {
    if (fd_ >= 0) {
        ::close(fd_);  // a close error is of no consequence for a file only read
    }
    fd_ = -1;
    memory_.reset();
    size_ = 0;
    pos_ = 0;
    buffer_.clear();
    bufferStart_ = 0;
}

// A position past the end is accepted, and a Read there returns 0 bytes. A refused position leaves
// pos_ as it was.
bool ArchiveFile::Seek(std::int64_t pos) {
    if (pos < 0 || pos > kMaxOffset || !IsOpen()) {
        return false;
    }
    pos_ = pos;
    return true;
}

// Loads the buffer with the bytes from `pos` on; false at the end of the file.
bool ArchiveFile::Fill(std::int64_t pos) {
    if (pos >= size_) {
        return false;
    }
    if (memory_) {
        return true;  // memory is read directly
    }
    // No more than the file holds: a short file is read with one call.
    const auto want = static_cast<std::size_t>(std::min<std::int64_t>(kBufferSize, size_ - pos));
    buffer_.resize(want);
    std::size_t got = 0;
    // pread may deliver less than asked, so the loop goes on until the buffer is full. An error or
    // the end of the file stops it and keeps what has arrived.
    while (got < want) {
        ssize_t n = ::pread(fd_, buffer_.data() + got, want - got,
                            static_cast<off_t>(pos + static_cast<std::int64_t>(got)));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    // Cut to the bytes really read, since View takes the buffer's size as the range it may hand
    // out.
    buffer_.resize(got);
    bufferStart_ = pos;
    return got > 0;
}

// The span runs to the end of the memory or the buffer and can be short: with bytes 0 to 32767
// loaded, position 32767 gives one byte. Callers must loop, as Read does.
std::span<const std::uint8_t> ArchiveFile::View(std::int64_t pos) {
    if (!IsOpen() || pos < 0 || pos >= size_) {
        return {};
    }
    if (memory_) {
        return std::span<const std::uint8_t>(*memory_).subspan(static_cast<std::size_t>(pos));
    }
    const bool inBuffer =
        pos >= bufferStart_ && pos < bufferStart_ + static_cast<std::int64_t>(buffer_.size());
    if (!inBuffer && !Fill(pos)) {
        return {};
    }
    return std::span<const std::uint8_t>(buffer_).subspan(
        static_cast<std::size_t>(pos - bufferStart_));
}

std::size_t ArchiveFile::Read(std::span<std::uint8_t> out) {
    std::size_t done = 0;
    while (done < out.size()) {
        const std::span<const std::uint8_t> src = View(pos_);
        // Empty at the end of the file and also after a failed read, so a short count does not
        // tell the two apart.
        if (src.empty()) {
            break;
        }
        const std::size_t n = std::min(src.size(), out.size() - done);
        std::memcpy(out.data() + done, src.data(), n);
        done += n;
        pos_ += static_cast<std::int64_t>(n);
    }
    return done;
}

// Returns the first offset in [from, to) where the needle starts, or -1. The needle itself may
// reach past `to`.
std::int64_t ArchiveFile::Find(std::span<const std::uint8_t> needle, std::int64_t from,
                               std::int64_t to) {
    if (needle.empty()) {
        return -1;
    }
    from = std::max<std::int64_t>(from, 0);
    const auto width = static_cast<std::int64_t>(needle.size());
    // The last possible start is size_ - width: with 10 bytes and a width of 4, `to` is at most 7.
    // A needle longer than the file leaves no start at all.
    to = std::min(to, size_ - width + 1);
    while (from < to) {
        const std::span<const std::uint8_t> view = View(from);
        if (view.size() < needle.size()) {
            // The buffer ends inside a possible match: read from here on afresh.
            if (memory_ || !Fill(from) || buffer_.size() < needle.size()) {
                return -1;
            }
            // The buffer now starts at `from` and holds at least one needle's width, so the next
            // pass makes progress.
            continue;
        }
        // Starts that lie in this view, and that lie before `to`.
        const auto starts =
            std::min<std::int64_t>(static_cast<std::int64_t>(view.size()) - width + 1, to - from);
        const auto end = view.begin() + static_cast<std::ptrdiff_t>(starts) + (width - 1);
        const auto hit = std::search(view.begin(), end, needle.begin(), needle.end());
        if (hit != end) {
            return from + (hit - view.begin());
        }
        // Moves on by starts, not by the view's size: a view of 100 bytes and a width of 4 give 97
        // starts, and the last 3 bytes are looked at again for a match across the buffer's end.
        from += starts;
    }
    return -1;
}

int ArchiveFile::ReadByte() {
    std::uint8_t b = 0;
    return Read(std::span(&b, 1)) == 1 ? b : -1;
}

ARC_END_NAMESPACE
