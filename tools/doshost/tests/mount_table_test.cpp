/*
 * Checks two answers about a device number that are worked out from mount table text: whether its
 * file system is virtual, and whether its directories may be met by more than one path. The first
 * tests parse fixed text, so they do not depend on the machine's mounts. The last one opens real
 * directories and asks about a descriptor instead.
 */
#include "mount_table.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>

namespace dos {
namespace {

// Device 254:0 is listed at / and again at /mnt/data, which makes it the one reached twice. The
// last two lines lack a numeric major:minor and must not spoil the entries before them.
constexpr const char* kMountInfo =
    "22 28 0:21 / /proc rw,relatime - proc proc rw\n"
    "23 28 0:22 / /sys rw,relatime - sysfs sysfs rw\n"
    "24 28 0:6 / /dev rw,relatime - devtmpfs devtmpfs rw,size=1000k\n"
    "26 24 0:24 / /dev/shm rw,relatime - tmpfs tmpfs rw\n"
    "28 1 254:0 / / rw,relatime shared:1 - ext4 /dev/vda rw\n"
    "50 28 254:0 /srv/data /mnt/data rw,relatime shared:1 master:2 - ext4 /dev/vda rw\n"
    "51 28 8:1 / /home rw - xfs /dev/sda1 rw\n"
    "52 51 0:40 / /home/box/proc rw - proc proc rw\n"
    "53 23 0:41 / /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n"
    "54 28 0:42 / /mnt/with\\040blank rw - fuse.sshfs host:/ rw\n"
    "no mount here\n"
    "55 28 x:1 / /broken rw - ext4 /dev/sdb rw\n";

TEST(MountTable, VirtualDevicesAndDevicesReachedTwice) {
    const MountTable table = MountTable::FromText(kMountInfo);
    struct Case {
        unsigned major, minor;
        bool is_virtual;
        bool twice;
    };
    // 0:24 (tmpfs) and 0:42 (fuse.sshfs) have major 0 just as proc does, yet do not count as
    // virtual: the type decides, not the number.
    const Case cases[] = {
        {0, 21, true, false},  {0, 22, true, false}, {0, 6, true, false},  {0, 24, false, false},
        {254, 0, false, true}, {8, 1, false, false}, {0, 40, true, false}, {0, 41, true, false},
        {0, 42, false, false}, {9, 9, false, true},  // not listed: nothing is known of its mounts
    };
    for (const auto& c : cases) {
        const dev_t dev = makedev(c.major, c.minor);
        EXPECT_EQ(table.IsVirtualDevice(dev), c.is_virtual) << c.major << ":" << c.minor;
        EXPECT_EQ(table.MayBeReachedTwice(dev), c.twice) << c.major << ":" << c.minor;
    }
}

TEST(MountTable, WithoutATableEveryDeviceMayBeReachedTwice) {
    const MountTable table = MountTable::FromText("");
    EXPECT_FALSE(table.IsVirtualDevice(makedev(0, 21)));
    EXPECT_TRUE(table.MayBeReachedTwice(makedev(254, 0)));
}

TEST(MountTable, VirtualFileSystemsAreKnownByTheirTypeAlone) {
    const MountTable none = MountTable::FromText("");
    struct Case {
        std::string path;
        bool is_virtual;
    };
    const Case cases[] = {
        {"/proc", true},
        {"/sys", true},
        {std::filesystem::temp_directory_path().string(), false},
    };
    for (const auto& c : cases) {
        const int fd = open(c.path.c_str(), O_RDONLY | O_DIRECTORY);
        ASSERT_GE(fd, 0) << c.path;
        struct stat st {};
        ASSERT_EQ(fstat(fd, &st), 0);
        // The table passed here is empty and calls no device virtual, so a true result has to come
        // from the open directory itself.
        EXPECT_EQ(OnVirtualFileSystem(fd, st.st_dev, none), c.is_virtual) << c.path;
        close(fd);
    }
}

}  // namespace
}  // namespace dos
