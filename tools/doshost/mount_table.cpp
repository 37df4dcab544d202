/*
 * Turns the kernel's mount list into sorted device lists that tell whether a device holds a
 * virtual file system and whether a directory on it may be reached by more than one path. Current
 * reads the text and FromText parses it; the queries then only search the lists, so they rely on
 * the order made there. OnVirtualFileSystem asks the table first and, failing that, the kernel
 * about the open handle.
 */
#include "mount_table.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <map>
#include <string>
#include <system_error>

namespace dos {
namespace {

// The kernel's virtual file systems, which hold no files of users: by name in the mount table
// and by the type the kernel reports for an open directory (devtmpfs reports the type of
// tmpfs, so it is known by the table only).
constexpr std::array<std::string_view, 17> kVirtualTypes = {
    "autofs",  "binfmt_misc", "bpf",        "cgroup",  "cgroup2",   "configfs",
    "debugfs", "devpts",      "devtmpfs",   "fusectl", "hugetlbfs", "mqueue",
    "proc",    "pstore",      "securityfs", "sysfs",   "tracefs",
};

constexpr unsigned long kConfigFsMagic = 0x62656570;
constexpr unsigned long kMqueueMagic = 0x19800202;
constexpr unsigned long kFuseControlMagic = 0x65735543;
constexpr std::array<unsigned long, 16> kVirtualMagics = {
    PROC_SUPER_MAGIC,    SYSFS_MAGIC,    DEVPTS_SUPER_MAGIC, CGROUP_SUPER_MAGIC,
    CGROUP2_SUPER_MAGIC, DEBUGFS_MAGIC,  TRACEFS_MAGIC,      SECURITYFS_MAGIC,
    PSTOREFS_MAGIC,      BPF_FS_MAGIC,   kConfigFsMagic,     kMqueueMagic,
    HUGETLBFS_MAGIC,     BINFMTFS_MAGIC, kFuseControlMagic,  AUTOFS_SUPER_MAGIC,
};

bool Contains(const std::vector<dev_t>& sorted, dev_t dev) {
    return std::binary_search(sorted.begin(), sorted.end(), dev);
}

// The next field of a mountinfo line (fields are separated by single blanks).
std::string_view NextField(std::string_view& line) {
    const std::size_t blank = line.find(' ');
    const std::string_view field = line.substr(0, blank);
    // After the last field the line is empty, so further calls give empty fields.
    line = blank == std::string_view::npos ? std::string_view() : line.substr(blank + 1);
    return field;
}

bool ParseNumber(std::string_view text, unsigned& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The number must fill the whole text: "8x", an empty text and a value too large for unsigned
    // all fail.
    return error == std::errc() && end == text.data() + text.size();
}

bool ParseDevice(std::string_view field, dev_t& dev) {
    const std::size_t colon = field.find(':');
    unsigned major = 0;
    unsigned minor = 0;
    if (colon == std::string_view::npos || !ParseNumber(field.substr(0, colon), major) ||
        !ParseNumber(field.substr(colon + 1), minor)) {
        return false;
    }
    dev = makedev(major, minor);
    return true;
}

}  // namespace

MountTable MountTable::FromText(std::string_view text) {
    MountTable table;
    std::map<dev_t, int> mounts;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // id, parent id, major:minor, root, mount point, options, optional fields, "-", type.
        NextField(line);
        NextField(line);
        dev_t dev = 0;
        if (!ParseDevice(NextField(line), dev)) {
            continue;
        }
        // The number of optional fields varies, so the type is found by the separator: "/ /mnt rw
        // shared:1 - ext4 /dev/sda1 rw" leaves "ext4 /dev/sda1 rw", whose first field is the type.
        const std::size_t separator = line.find(" - ");
        if (separator == std::string_view::npos) {
            continue;
        }
        std::string_view rest = line.substr(separator + 3);
        const std::string_view type = NextField(rest);
        // Mounts of one device add up here, bind mounts included; a count above 1 puts it in
        // twice_.
        ++mounts[dev];
        if (std::find(kVirtualTypes.begin(), kVirtualTypes.end(), type) != kVirtualTypes.end()) {
            table.virtual_.push_back(dev);
        }
    }
    // The map runs in device order, so once_ and twice_ come out sorted as the binary search
    // needs; virtual_ follows the order of the lines and is sorted below.
    for (const auto& [dev, count] : mounts) {
        (count == 1 ? table.once_ : table.twice_).push_back(dev);
    }
    std::sort(table.virtual_.begin(), table.virtual_.end());
    // With no usable line the table is unknown, and MayBeReachedTwice answers true for every
    // device.
    table.known_ = !mounts.empty();
    return table;
}

MountTable MountTable::Current() {
    std::string text;
    const int fd = open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        std::array<char, 16384> chunk{};
        ssize_t got = 0;
        // One read may return only part of the list, so reading goes on until nothing more comes.
        // If the open failed, the text stays empty and the table unknown.
        while ((got = read(fd, chunk.data(), chunk.size())) > 0) {
            text.append(chunk.data(), static_cast<std::size_t>(got));
        }
        close(fd);
    }
    return FromText(text);
}

bool MountTable::IsVirtualDevice(dev_t dev) const {
    return Contains(virtual_, dev);
}

bool MountTable::MayBeReachedTwice(dev_t dev) const {
    // A device the table does not list, such as one mounted after it was read, also counts as
    // reachable twice.
    return !known_ || Contains(twice_, dev) || !Contains(once_, dev);
}

bool OnVirtualFileSystem(int fd, dev_t dev, const MountTable& mounts) {
    if (mounts.IsVirtualDevice(dev)) {
        return true;
    }
    struct statfs fs {};
    if (fstatfs(fd, &fs) != 0) {
        // When the kernel cannot tell the type, the directory counts as an ordinary one.
        return false;
    }
    const auto type = static_cast<unsigned long>(fs.f_type);
    return std::find(kVirtualMagics.begin(), kVirtualMagics.end(), type) != kVirtualMagics.end();
}

}  // namespace dos
