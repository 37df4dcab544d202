#pragma once

#include <sys/types.h>

#include <string_view>
#include <vector>

namespace dos {

// What a walk needs to know of the mounts: which devices hold the kernel's virtual file
// systems (proc, sysfs, devtmpfs and the like), which a walk does not enter, and on which
// devices a directory can be reached along two paths (a bind mount, a file system mounted
// twice), where a walk remembers the directories it has walked.
class MountTable {
  public:
    // The mounts of this process (/proc/self/mountinfo). When they cannot be read, every device
    // counts as reachable twice, and virtual file systems are known by their type alone.
    static MountTable Current();
    // The table from the text of a mountinfo file.
    static MountTable FromText(std::string_view mountinfo);

    bool IsVirtualDevice(dev_t dev) const;
    // True also for a device the table does not list (btrfs subvolumes report devices of their
    // own), since nothing is known of its mounts.
    bool MayBeReachedTwice(dev_t dev) const;

  private:
    std::vector<dev_t> virtual_;
    std::vector<dev_t> once_;   // listed once
    std::vector<dev_t> twice_;  // listed more than once
    bool known_ = false;
};

// Whether the open directory `fd` on device `dev` lies on a virtual file system, by the
// table's devices or by the file-system type the kernel reports for it.
bool OnVirtualFileSystem(int fd, dev_t dev, const MountTable& mounts);

}  // namespace dos
