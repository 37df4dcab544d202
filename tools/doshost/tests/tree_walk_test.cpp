#include "tree_walk.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "walk_test_support.h"

namespace dos {
namespace {

namespace fs = std::filesystem;

// What the test's work keeps of a file: its content, read through the directory's handle, and
// the path the walk gave.
struct Content : FileResult {
    std::string text;
    std::string path;
};

// Reads a wanted file's content through the directory's handle, or only its size, which needs
// no descriptor of its own.
class ContentReader : public FileReader {
  public:
    ContentReader(std::atomic<int>& reads, bool size_only) : reads_(reads), size_only_(size_only) {}
    std::unique_ptr<FileResult> Read(int dir_fd, std::string_view name, const std::string& path,
                                     unsigned) override {
        ++reads_;
        auto result = std::make_unique<Content>();
        result->path = path;
        if (size_only_) {
            struct stat st {};
            const bool found = fstatat(dir_fd, std::string(name).c_str(), &st, 0) == 0;
            result->text = found ? "size " + std::to_string(st.st_size) : "no size";
            return result;
        }
        const int fd = openat(dir_fd, std::string(name).c_str(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            char buffer[256];
            const ssize_t got = read(fd, buffer, sizeof buffer);
            result->text.assign(buffer, got > 0 ? static_cast<std::size_t>(got) : 0);
            close(fd);
        }
        return result;
    }

  private:
    std::atomic<int>& reads_;
    const bool size_only_;
};

// Wants the files whose names end in ".w".
class ReadWanted : public FileWork {
  public:
    explicit ReadWanted(bool size_only = false) : size_only_(size_only) {}
    unsigned Interest(std::string_view, std::string_view name) override {
        return name.size() >= 2 && name.substr(name.size() - 2) == ".w" ? 1 : 0;
    }
    std::unique_ptr<FileReader> NewReader() override {
        ++readers;
        return std::make_unique<ContentReader>(reads, size_only_);
    }
    std::atomic<int> readers{0};
    std::atomic<int> reads{0};

  private:
    const bool size_only_;
};

struct WalkPlan {
    unsigned threads = 0;
    bool recurse = true;
    std::string skip_prefix;     // directories whose names begin so are not entered
    std::size_t stop_after = 0;  // entries taken before the walk is given up (0: all)
    bool size_only = false;      // the work reads sizes, not contents
    std::function<void(std::size_t)> after_entry = {};  // called with the number of entries taken
};

WalkPlan Plan(unsigned threads, bool recurse = true) {
    WalkPlan plan;
    plan.threads = threads;
    plan.recurse = recurse;
    return plan;
}

// The walk as lines: the directory's number, the entry's path, and for a directory whether it
// was entered, for a file what the work read.
std::vector<std::string> Transcript(const std::string& root, const WalkPlan& plan) {
    ReadWanted work(plan.size_only);
    TreeWalk walk(root, work, WalkOptions{plan.recurse, plan.threads});
    std::vector<std::string> lines;
    WalkEntry entry;
    while (walk.Next(entry)) {
        std::string line =
            std::to_string(walk.directory_number()) + " " + walk.path() + std::string(entry.name);
        if (entry.directory) {
            const bool skip = !plan.skip_prefix.empty() && entry.name.starts_with(plan.skip_prefix);
            line += skip ? "/ skipped" : walk.Enter() ? "/ entered" : "/ passed";
        } else if (entry.result) {
            const auto& content = static_cast<const Content&>(*entry.result);
            line += " {" + content.text + "|" + content.path + "}";
        }
        lines.push_back(line);
        if (plan.after_entry) {
            plan.after_entry(lines.size());
        }
        if (plan.stop_after != 0 && lines.size() == plan.stop_after) {
            break;
        }
    }
    // One reader per reading thread, and one for the printing walk.
    EXPECT_LE(work.readers.load(), static_cast<int>(plan.threads) + 1);
    return lines;
}

std::size_t OpenHandles() {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator("/proc/self/fd")) {
        ++n;
    }
    return n;
}

class TreeWalkTest : public ::testing::Test {
  protected:
    void SetUp() override {
        root_ = MakeTestDirectory("treewalk");
        ASSERT_FALSE(root_.empty());
    }
    void TearDown() override { RemoveTree(root_); }

    void File(const std::string& relative, const std::string& content = "") {
        fs::create_directories(fs::path(root_ + relative).parent_path());
        std::ofstream(root_ + relative, std::ios::binary) << content;
    }
    void Dir(const std::string& relative) { fs::create_directories(root_ + relative); }

    std::string root_;
};

const unsigned kThreadCounts[] = {0, 1, 4, 16};

TEST_F(TreeWalkTest, EntriesInByteOrderEachSubdirectoryAtItsPlace) {
    File("a.w", "A");
    File("b/c.w", "C");
    File("b/d.txt", "not read");
    File("b/sub/g.w", "G");
    File("B.w", "B");
    Dir("e");
    File("f.txt");
    const std::string r = root_;
    const std::vector<std::string> expected = {
        "0 " + r + "B.w {B|" + r + "B.w}",
        "0 " + r + "a.w {A|" + r + "a.w}",
        "0 " + r + "b/ entered",
        "1 " + r + "b/c.w {C|" + r + "b/c.w}",
        "1 " + r + "b/d.txt",
        "1 " + r + "b/sub/ entered",
        "2 " + r + "b/sub/g.w {G|" + r + "b/sub/g.w}",
        "0 " + r + "e/ entered",
        "0 " + r + "f.txt",
    };
    for (const unsigned threads : kThreadCounts) {
        EXPECT_EQ(Transcript(root_, Plan(threads)), expected) << threads << " threads";
    }
}

TEST_F(TreeWalkTest, WithoutRecursionOnlyTheStartDirectory) {
    File("a.w", "A");
    File("sub/inner.w", "I");
    const std::vector<std::string> expected = {"0 " + root_ + "a.w {A|" + root_ + "a.w}",
                                               "0 " + root_ + "sub/ passed"};
    for (const unsigned threads : kThreadCounts) {
        EXPECT_EQ(Transcript(root_, Plan(threads, false)), expected) << threads << " threads";
    }
}

TEST_F(TreeWalkTest, MissingStartDirectoryHasNoEntries) {
    for (const unsigned threads : kThreadCounts) {
        EXPECT_TRUE(Transcript(root_ + "none/", Plan(threads)).empty());
    }
}

TEST_F(TreeWalkTest, DeeperThanAPathCanBeWithFewHandles) {
    // 120 levels of 60-character names: the bottom lies 7,000 characters deep, and a walk that
    // kept a handle per level would need more handles than the limit below allows. Each level
    // holds the next level, a file, and a directory that comes after the next level's tree.
    constexpr int kLevels = 120;
    const std::string name(60, 'd');
    std::vector<std::string> paths;  // of each level, the root first
    int fd = open(root_.c_str(), O_RDONLY | O_DIRECTORY);
    std::string path = root_;
    for (int level = 0; level < kLevels; ++level) {
        paths.push_back(path);
        const std::string number = std::to_string(level);
        ASSERT_EQ(mkdirat(fd, name.c_str(), 0700), 0);
        ASSERT_EQ(mkdirat(fd, "z", 0700), 0);
        const int file = openat(fd, "f.w", O_CREAT | O_WRONLY, 0600);
        ASSERT_EQ(write(file, number.data(), number.size()), static_cast<ssize_t>(number.size()));
        close(file);
        const int z = openat(fd, "z", O_RDONLY | O_DIRECTORY);
        close(openat(z, "y.w", O_CREAT | O_WRONLY, 0600));
        close(z);
        const int next = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY);
        close(fd);
        fd = next;
        path += name + "/";
    }
    close(fd);
    ASSERT_GT(path.size(), 7000u);
    // Down the chain (level n is directory number n), then upwards each level's file and z/,
    // whose numbers follow the chain's.
    std::vector<std::string> expected;
    for (int level = 0; level < kLevels; ++level) {
        expected.push_back(std::to_string(level) + " " + paths[level] + name + "/ entered");
    }
    for (int level = kLevels - 1; level >= 0; --level) {
        const std::string n = std::to_string(level) + " ";
        const std::string& at = paths[level];
        expected.push_back(n + at + "f.w {" + std::to_string(level) + "|" + at + "f.w}");
        expected.push_back(n + at + "z/ entered");
        expected.push_back(std::to_string(2 * kLevels - level) + " " + at + "z/y.w {|" + at +
                           "z/y.w}");
    }
    const std::size_t before = OpenHandles();
    for (const unsigned threads : {0u, 4u}) {
        FileLimit limit(before + 64);
        EXPECT_EQ(Transcript(root_, Plan(threads)), expected) << threads << " threads";
        EXPECT_EQ(OpenHandles(), before);
    }
}

// A tree of many directories, some wide, some deep, with names of any bytes.
void MakeRandomTree(const std::string& root, unsigned seed) {
    std::mt19937 random(seed);
    auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    const std::string letters = "aAbB_-.0z\xC3\xA4\xFF";
    auto random_name = [&] {
        std::string name;
        for (int i = 1 + pick(8); i > 0; --i) {
            name += letters[static_cast<std::size_t>(pick(static_cast<int>(letters.size())))];
        }
        return name == "." || name == ".." ? name + "x" : name;
    };
    std::vector<std::string> dirs{root};
    for (int d = 0; d < 400; ++d) {
        const std::string parent =
            dirs[static_cast<std::size_t>(pick(static_cast<int>(dirs.size())))];
        const std::string dir = parent + "d" + random_name() + "/";
        if (mkdir(dir.c_str(), 0700) == 0) {
            dirs.push_back(dir);
        }
    }
    for (int f = 0; f < 4000; ++f) {
        const std::string& dir =
            dirs[static_cast<std::size_t>(pick(static_cast<int>(dirs.size())))];
        const std::string name = random_name() + (pick(3) == 0 ? ".w" : ".t");
        std::ofstream(dir + name, std::ios::binary) << name << f;
    }
}

TEST_F(TreeWalkTest, ReadingThreadsChangeNothingOfTheWalk) {
    MakeRandomTree(root_, 14);
    const WalkPlan plans[] = {
        {0, true, "", 0},     // every directory entered, to the end
        {0, true, "dB", 0},   // some not entered: what was read ahead below them is dropped
        {0, true, "", 1500},  // given up half way
    };
    const std::size_t before = OpenHandles();
    for (const WalkPlan& plan : plans) {
        const std::vector<std::string> alone = Transcript(root_, plan);
        ASSERT_GE(alone.size(), 1500u);
        for (const unsigned threads : {1u, 3u, 16u}) {
            WalkPlan with = plan;
            with.threads = threads;
            EXPECT_EQ(Transcript(root_, with), alone)
                << threads << " threads, skipping '" << plan.skip_prefix << "'";
            EXPECT_EQ(OpenHandles(), before);
        }
    }
}

// Whatever descriptors are left to the process, the walk with threads is the walk without: the
// threads and the handles they keep are fitted to them.
TEST_F(TreeWalkTest, FewFreeDescriptorsChangeNothingOfTheWalk) {
    MakeRandomTree(root_, 14);
    const std::vector<std::string> alone = Transcript(root_, Plan(0));
    const std::size_t before = OpenHandles();
    for (rlim_t limit = before + 4; limit <= 48; ++limit) {
        FileLimit lower(limit);
        for (const unsigned threads : {0u, 16u}) {
            EXPECT_EQ(Transcript(root_, Plan(threads)), alone)
                << "limit " << limit << ", " << threads << " threads";
        }
        EXPECT_EQ(OpenHandles(), before);
    }
    // A parent's descriptors left open: 20 free of 1,024.
    FileLimit lower(1024);
    HeldDescriptors held(20);
    EXPECT_EQ(Transcript(root_, Plan(16)), alone) << "20 of 1024 free";
}

// Descriptors that run out for a while (the program holds them all) lose no directory and no
// file: a reading thread that finds none leaves its job to the printing walk.
TEST_F(TreeWalkTest, DescriptorsRunningOutForAWhileLoseNothing) {
    MakeRandomTree(root_, 15);
    WalkPlan plan = Plan(0);
    plan.size_only = true;
    const std::vector<std::string> alone = Transcript(root_, plan);
    plan.threads = 16;
    const FileLimit lower(OpenHandles() + 64);
    plan.after_entry = [](std::size_t taken) {
        if (taken % 700 == 1) {
            const HeldDescriptors all(0);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    };
    for (int run = 0; run < 3; ++run) {
        EXPECT_EQ(Transcript(root_, plan), alone) << "run " << run;
    }
}

// Runs the calling thread, and the threads it starts, on the first `n` CPUs it may use.
class CpuLimit {
  public:
    explicit CpuLimit(int n) {
        sched_getaffinity(0, sizeof saved_, &saved_);
        cpu_set_t fewer;
        CPU_ZERO(&fewer);
        for (int cpu = 0, kept = 0; cpu < CPU_SETSIZE && kept < n; ++cpu) {
            if (CPU_ISSET(cpu, &saved_)) {
                CPU_SET(cpu, &fewer);
                ++kept;
            }
        }
        sched_setaffinity(0, sizeof fewer, &fewer);
    }
    ~CpuLimit() { sched_setaffinity(0, sizeof saved_, &saved_); }
    CpuLimit(const CpuLimit&) = delete;
    CpuLimit& operator=(const CpuLimit&) = delete;

  private:
    cpu_set_t saved_{};
};

// The setting of the environment variable for the life of the object; nullptr: unset.
class Environment {
  public:
    Environment(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            saved_ = old;
        }
        value != nullptr ? setenv(name, value, 1) : unsetenv(name);
    }
    ~Environment() { saved_ ? setenv(name_, saved_->c_str(), 1) : unsetenv(name_); }
    Environment(const Environment&) = delete;
    Environment& operator=(const Environment&) = delete;

  private:
    const char* name_;
    std::optional<std::string> saved_;
};

TEST(WalkThreads, OnePerUsableCpuAndNoneOnASingleOne) {
    cpu_set_t all;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    const Environment unset("DOSHOST_WALK_THREADS", nullptr);
    {
        const CpuLimit one(1);
        EXPECT_EQ(DefaultWalkThreads(), 0u);
    }
    if (CPU_COUNT(&all) >= 3) {
        const CpuLimit three(3);
        EXPECT_EQ(DefaultWalkThreads(), 3u);
    }
    const struct {
        const char* setting;
        unsigned threads;
    } settings[] = {{"5", 5}, {"0", 0}, {"40", 16}};
    const CpuLimit one(1);
    for (const auto& s : settings) {
        const Environment set("DOSHOST_WALK_THREADS", s.setting);
        EXPECT_EQ(DefaultWalkThreads(), s.threads) << s.setting;
    }
}

TEST_F(TreeWalkTest, ThreadsOnASingleCpuChangeNothingOfTheWalk) {
    MakeRandomTree(root_, 16);
    const std::vector<std::string> alone = Transcript(root_, Plan(0));
    const CpuLimit one(1);
    for (const unsigned threads : {1u, 16u}) {
        EXPECT_EQ(Transcript(root_, Plan(threads)), alone) << threads << " threads";
    }
}

TEST_F(TreeWalkTest, NoVirtualFileSystemsAndNoDirectoryTwice) {
    std::string why;
    if (!PrivateMounts(why)) {
        GTEST_SKIP() << why;
    }
    File("a/x.w", "X");
    Dir("b");
    Dir("c");
    Dir("p");
    Dir("t");
    const std::string r = root_;
    const Mount mounts[] = {
        {r + "a", r + "b"},           // the same directory again
        {r, r + "c"},                 // the start directory inside itself
        {"proc", r + "p", "proc"},    // a second proc
        {"tmpfs", r + "t", "tmpfs"},  // an ordinary file system in memory
    };
    for (const Mount& mount : mounts) {
        if (!mount.ok()) {
            GTEST_SKIP() << mount.error();
        }
    }
    File("t/t.w", "T");
    const std::vector<std::string> expected = {
        "0 " + r + "a/ entered",
        "1 " + r + "a/x.w {X|" + r + "a/x.w}",
        "0 " + r + "b/ passed",
        "0 " + r + "c/ passed",
        "0 " + r + "p/ passed",
        "0 " + r + "t/ entered",
        "2 " + r + "t/t.w {T|" + r + "t/t.w}",
    };
    for (const unsigned threads : kThreadCounts) {
        EXPECT_EQ(Transcript(root_, Plan(threads)), expected) << threads << " threads";
    }
    // A walk that starts on a virtual file system stays on it.
    const std::vector<std::string> proc = Transcript(root_ + "p/", Plan(0, false));
    EXPECT_NE(std::find(proc.begin(), proc.end(), "0 " + r + "p/cpuinfo"), proc.end());
}

}  // namespace
}  // namespace dos
