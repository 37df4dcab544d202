#include "tree_walk.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <limits>
#include <mutex>
#include <queue>
#include <thread>
#include <unordered_set>
#include <vector>

#include "dir_search.h"
#include "mount_table.h"

namespace dos {
namespace {

// How much file work (see FileWork::Cost) a reading thread is handed at once.
constexpr unsigned kCostPerJob = 64;
constexpr unsigned kMaxThreads = 16;
// Subdirectories of a directory made at a time (see Node::children).
constexpr std::size_t kChildBatch = 64;
// Jobs a reading thread may be ahead of the printing walk, per thread: enough that while the
// printing walk waits for something slow (a large directory or archive on a cold disk) the others
// go on reading; and the entries of directories read ahead that may be held at once, which bound
// what the jobs ahead hold.
constexpr std::size_t kAheadPerThread = 512;
constexpr std::size_t kAheadEntries = std::size_t{1} << 18;
constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();

struct Node;

// A piece of reading: one directory, or some files of one directory.
struct Job {
    enum class Kind { ReadDirectory, ReadFiles };
    // Queued → Running → Done (results there) → Taken (by the printing walk, or dropped).
    enum class State { Queued, Running, Done, Taken };

    Job(Kind k, std::shared_ptr<Node> n) : kind(k), node(std::move(n)) {}

    Kind kind;
    std::shared_ptr<Node> node;
    std::uint32_t first = 0;           // ReadFiles: entry index of its first file
    std::vector<std::uint32_t> files;  // ReadFiles: entry indices
    std::vector<std::unique_ptr<FileResult>> results;
    // Written under the walk's lock; the printing walk also looks without it while it waits.
    std::atomic<State> state = State::Queued;
    bool by_thread = false;  // run by a reading thread: counts as work ahead until taken
    bool dropped = false;
};

// What the walk keeps for one entry of a read directory besides its name.
struct EntryWork {
    unsigned interest = 0;
    std::uint32_t job = kNone;  // files of interest: their job; directories: their ordinal
    std::uint32_t slot = 0;     // files: the place of the result in the job
};

// A directory of the walk.
struct Node : std::enable_shared_from_this<Node> {
    std::shared_ptr<Node> parent;
    std::string name;           // the root: its path
    std::uint32_t index = 0;    // entry index in the parent
    std::uint32_t ordinal = 0;  // place among the parent's subdirectories
    std::uint32_t depth = 0;

    // Set by the directory's read before it is published, then only read.
    std::unique_ptr<DirSearch> listing;
    std::vector<EntryWork> work;
    std::vector<std::uint32_t> subdirs;  // entry indices of the subdirectories
    bool searchable = false;
    bool tracked = false;  // on a device where a directory can be reached twice
    dev_t dev = 0;
    ino_t ino = 0;

    // Under the walk's lock (the printing walk takes the jobs of a directory it walks without it:
    // no one else touches them once they are published).
    std::shared_ptr<Job> read;
    std::vector<std::shared_ptr<Job>> jobs;
    // The subdirectories are made a batch at a time as the walk comes near them, so that a wide
    // directory costs little more than its listing; made and not yet taken by the printing walk.
    std::deque<std::shared_ptr<Node>> children;
    std::size_t made = 0;
    int fd = -1;
    int users = 0;
    std::size_t pending = 0;  // jobs queued or running that need the handle
    bool pinned = false;      // the root: its handle stays open for the whole walk
    std::uint64_t used = 0;
    std::size_t open_slot = 0;
    bool retired = false;  // passed by the printing walk: its handle closes when unused
};

std::string PathOf(const Node* node) {
    std::vector<const Node*> chain;
    for (; node != nullptr; node = node->parent.get()) {
        chain.push_back(node);
    }
    std::string path = chain.back()->name;
    for (std::size_t i = chain.size() - 1; i-- > 0;) {
        path += chain[i]->name;
        path += '/';
    }
    return path;
}

// The place of a job in the order of the walk: reading a directory stands at the directory's
// entry in its parent, a job of files at its first file. Places compare as the paths of entry
// indices from the root.
struct Place {
    const Node* dir;  // nullptr: the root's own read, before everything
    std::uint32_t index;
};

Place PlaceOf(const Job& job) {
    if (job.kind == Job::Kind::ReadFiles) {
        return {job.node.get(), job.first};
    }
    return {job.node->parent.get(), job.node->index};
}

Place Up(Place p) {
    return {p.dir->parent.get(), p.dir->index};
}

bool Before(Place a, Place b) {
    if (a.dir == nullptr || b.dir == nullptr) {
        return a.dir == nullptr && b.dir != nullptr;
    }
    bool b_longer = false;
    while (a.dir->depth > b.dir->depth) {
        a = Up(a);
    }
    while (b.dir->depth > a.dir->depth) {
        b = Up(b);
        b_longer = true;
    }
    while (a.dir != b.dir) {
        a = Up(a);
        b = Up(b);
    }
    if (a.index != b.index) {
        return a.index < b.index;
    }
    return b_longer;  // one place lies inside the other's directory entry: that entry first
}

struct Later {
    bool operator()(const std::shared_ptr<Job>& a, const std::shared_ptr<Job>& b) const {
        return Before(PlaceOf(*b), PlaceOf(*a));
    }
};

struct DirId {
    dev_t dev;
    ino_t ino;
    bool operator==(const DirId&) const = default;
};

struct DirIdHash {
    std::size_t operator()(const DirId& id) const {
        return std::hash<std::uint64_t>()(static_cast<std::uint64_t>(id.ino) * 31 +
                                          static_cast<std::uint64_t>(id.dev));
    }
};

std::size_t MaxOpenHandles() {
    rlimit limit{};
    std::size_t soft = 1024;
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        soft = static_cast<std::size_t>(limit.rlim_cur);
    }
    return std::clamp<std::size_t>(soft / 4, 16, 256);
}

}  // namespace

unsigned DefaultWalkThreads() {
    if (const char* text = std::getenv("DOSHOST_WALK_THREADS")) {
        unsigned value = 0;
        const char* end = text + std::strlen(text);
        const auto [at, error] = std::from_chars(text, end, value);
        if (error == std::errc() && at == end && at != text) {
            return std::min(value, kMaxThreads);
        }
    }
    return std::clamp(std::thread::hardware_concurrency(), 1u, kMaxThreads);
}

// The lock of a walk is held briefly: a thread that finds it taken tries again for a while
// before it sleeps, since being woken costs far more than the wait.
constexpr int kLockSpins = 200;
constexpr std::chrono::microseconds kWaitSpin{500};

void Pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#else
    std::this_thread::yield();
#endif
}

void Relock(std::unique_lock<std::mutex>& lock) {
    for (int i = 0; i < kLockSpins; ++i) {
        if (lock.try_lock()) {
            return;
        }
        Pause();
    }
    lock.lock();
}

class TreeWalk::Impl {
  public:
    Impl(const std::string& root, FileWork& work, const WalkOptions& options)
        : work_(work),
          recurse_(options.recurse),
          mounts_(MountTable::Current()),
          max_threads_(std::min(options.threads, kMaxThreads)),
          max_ahead_(kAheadPerThread * std::max(1u, options.threads)),
          max_open_(MaxOpenHandles()) {
        root_ = std::make_shared<Node>();
        root_->name = root;
        root_->read = std::make_shared<Job>(Job::Kind::ReadDirectory, root_);
    }

    ~Impl() {
        ReleaseHeld();
        {
            const auto lock = Lock();
            stopping_ = true;
        }
        work_cv_.notify_all();
        for (std::thread& t : threads_) {
            t.join();
        }
        const auto lock = Lock();
        DropLeft();
        if (offered_in_ != nullptr) {
            Drop(TakeChild(*offered_in_, offered_ordinal_));
        }
        for (Level& level : levels_) {
            Drop(level.node);
        }
        Drop(root_);
        while (!open_.empty()) {
            CloseHandle(*open_.back());
        }
        queue_ = {};
    }

    bool Next(WalkEntry& entry) {
        if (!started_) {
            Start();
        }
        ReleaseHeld();
        if (offered_in_ != nullptr) {  // a directory entry not entered
            const auto lock = Lock();
            Drop(TakeChild(*offered_in_, offered_ordinal_));
            offered_in_ = nullptr;
        }
        while (!levels_.empty()) {
            Level& level = levels_.back();
            Node& node = *level.node;
            if (level.next >= node.listing->size()) {
                Leave();
                continue;
            }
            const std::uint32_t i = level.next++;
            const EntryWork& work = node.work[i];
            entry.name = node.listing->name(i);
            entry.directory = node.listing->directory(i);
            entry.result.reset();
            // The jobs of a directory being walked change only here once its read is done (the
            // reading threads hold jobs of their own).
            if (entry.directory) {
                if (recurse_) {
                    offered_in_ = &node;
                    offered_ordinal_ = work.job;
                }
            } else if (work.interest != 0) {
                std::shared_ptr<Job> job = node.jobs[work.job];
                if (work.slot + 1 == job->files.size()) {
                    node.jobs[work.job].reset();
                }
                if (job->state != Job::State::Taken) {
                    WaitFor(*job);
                }
                entry.result = std::move(job->results[work.slot]);
            }
            return true;
        }
        return false;
    }

    bool Enter() {
        if (offered_in_ == nullptr) {
            return false;
        }
        auto lock = Lock();
        DropLeft();
        std::shared_ptr<Node> child = TakeChild(*offered_in_, offered_ordinal_);
        offered_in_ = nullptr;
        WaitFor(*child->read, lock);
        bool enter = child->searchable;
        if (enter && child->tracked) {
            enter = walked_.insert(DirId{child->dev, child->ino}).second;
        }
        if (!enter) {
            Drop(child);
            return false;
        }
        child->read.reset();
        ReleaseHeldLocked();
        levels_.push_back(Level{child, 0, path_.size(), ++last_number_});
        path_ += child->name;
        path_ += '/';
        return true;
    }

    const std::string& path() const { return path_; }

    std::uint64_t directory_number() const { return levels_.empty() ? 0 : levels_.back().number; }

    int DirectoryHandle() {
        if (levels_.empty()) {
            return -1;
        }
        Node& node = *levels_.back().node;
        if (held_ == &node) {
            return node.fd;
        }
        const auto lock = Lock();
        ReleaseHeldLocked();
        const int fd = Acquire(node);
        if (fd >= 0) {
            held_ = &node;
        }
        return fd;
    }

  private:
    std::unique_lock<std::mutex> Lock() {
        std::unique_lock lock(mu_, std::defer_lock);
        Relock(lock);
        return lock;
    }

    struct Level {
        std::shared_ptr<Node> node;
        std::uint32_t next = 0;
        std::size_t path_length = 0;  // of the parent's path
        std::uint64_t number = 0;
    };

    // Reads the start directory; the reading threads begin once it leaves work for them.
    void Start() {
        started_ = true;
        WaitFor(*root_->read);
        bool work_left = false;
        {
            const auto lock = Lock();
            root_->read.reset();
            if (!root_->searchable) {
                return;
            }
            if (root_->tracked) {
                walked_.insert(DirId{root_->dev, root_->ino});
            }
            levels_.push_back(Level{root_, 0, 0, 0});
            path_ = root_->name;
            work_left = !queue_.empty();
        }
        // Made outside the lock, which the first of them take up at once. They begin with every
        // signal blocked, so that the program's handlers (the terminal's modes at Ctrl-Z and fg,
        // the end) run on the printing thread, beside the program's own changes, never on theirs.
        if (!work_left || max_threads_ == 0) {
            return;
        }
        sigset_t all{};
        sigset_t previous{};
        sigfillset(&all);
        pthread_sigmask(SIG_SETMASK, &all, &previous);
        for (std::size_t i = 0; i < max_threads_; ++i) {
            threads_.emplace_back([this] { ThreadLoop(); });
        }
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    }

    // The directory is given up at the next use of the lock, so that leaving costs none.
    void Leave() {
        ReleaseHeld();
        Level level = std::move(levels_.back());
        levels_.pop_back();
        path_.resize(level.path_length);
        if (level.node != root_) {
            left_.push_back(std::move(level.node));
        }
    }

    void DropLeft() {
        for (const auto& node : left_) {
            Drop(node);
        }
        left_.clear();
    }

    // The node of a subdirectory that the printing walk has come to, made when it is not yet.
    std::shared_ptr<Node> TakeChild(Node& node, std::uint32_t ordinal) {
        if (ordinal >= node.made) {
            MakeChildren(node, ordinal + kChildBatch);
        }
        std::shared_ptr<Node> child = std::move(node.children.front());
        node.children.pop_front();
        return child;
    }

    // The printing walk needs the job's results: it does the job itself when no reading
    // thread has begun it, or waits for the thread.
    void WaitFor(Job& job) {
        auto lock = Lock();
        DropLeft();
        WaitFor(job, lock);
    }

    // The same, called and left with the lock held.
    void WaitFor(Job& job, std::unique_lock<std::mutex>& lock) {
        if (job.state == Job::State::Taken) {
            return;
        }
        if (job.state == Job::State::Queued) {
            job.state = Job::State::Running;
            Starting(job);
            // A directory read here has its first files read here too, as the walk needs them
            // next; its subdirectories are published first, for the reading threads.
            FileReader& reader = PrintingReader();
            if (const std::shared_ptr<Job> first = Run(job, lock, reader)) {
                Run(*first, lock, reader);
                Finished(*first);
                first->state = Job::State::Done;
            }
            Finished(job);
            job.state = Job::State::Done;
        }
        if (job.state != Job::State::Done) {
            // A job is soon done: looking for a while costs less than being woken.
            lock.unlock();
            const auto until = std::chrono::steady_clock::now() + kWaitSpin;
            for (int i = 1; job.state != Job::State::Done; ++i) {
                Pause();
                if (i % 64 == 0 && std::chrono::steady_clock::now() > until) {
                    break;
                }
            }
            Relock(lock);
        }
        awaited_ = &job;
        done_cv_.wait(lock, [&job] { return job.state == Job::State::Done; });
        awaited_ = nullptr;
        job.state = Job::State::Taken;
        if (job.by_thread) {
            GiveBackAhead(job);
        }
    }

    // Work ahead taken or dropped: reading threads waiting for room go on once half the room is
    // free again, so that they are woken in batches.
    void GiveBackAhead(const Job& job) {
        --ahead_;
        ahead_entries_ -= EntriesOf(job);
        if (ahead_ <= max_ahead_ / 2 && ahead_entries_ <= kAheadEntries / 2) {
            WakeForWork();
        }
    }

    // The entries a job holds while it is ahead: those of a directory read by a thread.
    static std::size_t EntriesOf(const Job& job) {
        return job.kind == Job::Kind::ReadDirectory && job.node->listing ? job.node->listing->size()
                                                                         : 0;
    }

    bool RoomAhead() const { return ahead_ < max_ahead_ && ahead_entries_ < kAheadEntries; }

    // Wakes a waiting reading thread when there is work it may do; each thread that takes a job
    // wakes the next, so all get going when much work comes at once.
    void WakeForWork() {
        if (idle_ > 0 && !queue_.empty() && RoomAhead()) {
            work_cv_.notify_one();
        }
    }

    void ThreadLoop() {
        const std::unique_ptr<FileReader> reader = work_.NewReader();
        auto lock = Lock();
        while (!stopping_) {
            if (!RoomAhead() || queue_.empty()) {
                ++idle_;
                work_cv_.wait(lock);
                --idle_;
                continue;
            }
            std::shared_ptr<Job> job = queue_.top();
            queue_.pop();
            if (job->state != Job::State::Queued || job->dropped) {
                continue;
            }
            job->state = Job::State::Running;
            // The first files of a directory read here follow on this thread.
            while (job) {
                job->by_thread = true;
                ++ahead_;
                Starting(*job);
                WakeForWork();
                std::shared_ptr<Job> next = Run(*job, lock, *reader);
                Finished(*job);
                ahead_entries_ += EntriesOf(*job);
                if (job->dropped) {
                    job->state = Job::State::Taken;
                    job->results.clear();
                    GiveBackAhead(*job);
                } else {
                    job->state = Job::State::Done;
                    if (awaited_ == job.get()) {
                        done_cv_.notify_one();
                    }
                }
                job = std::move(next);
            }
        }
    }

    // The directory whose handle a job needs: its own for files, its parent's for its read.
    static Node* HandleOwner(const Job& job) {
        return job.kind == Job::Kind::ReadFiles ? job.node.get() : job.node->parent.get();
    }

    // A job that needed a directory's handle is over (done or dropped before it began).
    void Finished(const Job& job) {
        if (Node* owner = HandleOwner(job)) {
            HandleNoLongerNeeded(*owner);
        }
    }

    void HandleNoLongerNeeded(Node& node) {
        if (node.pending > 0 && --node.pending == 0) {
            CloseIfUnused(node);
        }
    }

    // Runs a job; called and left with the lock held, which it gives up while it reads. The read
    // of a directory hands back the job of its first files, marked running, for the caller to run.
    std::shared_ptr<Job> Run(Job& job, std::unique_lock<std::mutex>& lock, FileReader& reader) {
        if (job.kind == Job::Kind::ReadDirectory) {
            return ReadDirectory(job.node, lock, reader);
        }
        ReadFiles(job, lock, reader);
        return nullptr;
    }

    // A directory with subdirectories is published (its entries, the jobs of its files, its first
    // subdirectories) before any of its files is read, so that a slow file, a large archive on a
    // cold disk, holds up neither the printing walk's way into the directory nor the reading of
    // the tree below. A directory without them reads its first files with its listing. The first
    // job of files still to be read is not queued but returned, marked running, for the caller to
    // run at once.
    std::shared_ptr<Job> ReadDirectory(const std::shared_ptr<Node>& node_ptr,
                                       std::unique_lock<std::mutex>& lock, FileReader& reader) {
        Node& node = *node_ptr;
        Node* parent = node.parent.get();
        const int parent_fd = parent != nullptr ? Acquire(*parent) : -1;
        lock.unlock();
        int fd = -1;
        if (parent == nullptr) {
            fd = OpenDirectory(node.name);
        } else if (parent_fd >= 0) {
            fd = openat(parent_fd, node.name.c_str(),
                        O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        }
        struct stat st {};
        if (fd >= 0 && fstat(fd, &st) == 0) {
            node.dev = st.st_dev;
            node.ino = st.st_ino;
            // A virtual file system is not entered from another one; a walk that starts on one
            // stays on it.
            const bool crossing = parent != nullptr && st.st_dev != parent->dev;
            if (!(crossing && OnVirtualFileSystem(fd, st.st_dev, mounts_))) {
                node.listing = std::make_unique<DirSearch>(fd);
                node.searchable = node.listing->ok();
            }
        }
        std::vector<std::shared_ptr<Job>> jobs;
        if (node.searchable) {
            node.tracked = mounts_.MayBeReachedTwice(node.dev);
            Plan(node_ptr, jobs);
            // Where nothing lies below, the first files go with the directory's read: most such
            // directories need no more.
            if (!jobs.empty() && node.subdirs.empty()) {
                ReadFilesWith(*jobs.front(), fd, reader);
                jobs.front()->state = Job::State::Taken;
            }
        }
        std::size_t jobs_left = jobs.size();
        if (!jobs.empty() && jobs.front()->state == Job::State::Taken) {
            --jobs_left;
        }
        // A directory that leaves no work behind gives up its handle now, outside the lock.
        const bool needs_handle = parent == nullptr || jobs_left > 0 || !node.subdirs.empty();
        if (fd >= 0 && (!node.searchable || !needs_handle)) {
            close(fd);
            fd = -1;
        }
        Relock(lock);
        if (parent_fd >= 0) {
            Release(*parent);
        }
        if (node.retired || !node.searchable) {
            if (fd >= 0) {
                close(fd);
            }
            return nullptr;
        }
        node.jobs = std::move(jobs);
        std::shared_ptr<Job> first;
        for (const auto& job : node.jobs) {
            if (job->state != Job::State::Queued) {
                continue;
            }
            if (!first) {
                first = job;
                first->state = Job::State::Running;
            } else {
                Queue(job);
            }
        }
        // Subdirectories still to be made need the handle too.
        node.pending = jobs_left + (node.subdirs.empty() ? 0 : 1);
        MakeChildren(node, kChildBatch);
        // The root's handle stays open, so that every other can be opened from it; another
        // directory keeps its handle while jobs need it.
        node.pinned = parent == nullptr;
        // A handle closed above, as nothing needed it, is opened again if the printing walk asks.
        if (fd >= 0) {
            Register(node, fd);
        }
        WakeForWork();
        return first;
    }

    // A job for the reading threads; without any, the printing walk does every job itself.
    void Queue(const std::shared_ptr<Job>& job) {
        if (max_threads_ > 0) {
            queue_.push(job);
        }
    }

    // Makes the subdirectories of a published directory up to (not including) `until`, each
    // with the job that reads it (under the lock).
    void MakeChildren(Node& node, std::size_t until) {
        const std::size_t end = std::min(until, node.subdirs.size());
        if (node.made >= end || node.retired) {
            return;
        }
        const std::shared_ptr<Node> self = node.shared_from_this();
        for (; node.made < end; ++node.made) {
            const std::uint32_t i = node.subdirs[node.made];
            auto child = std::make_shared<Node>();
            child->parent = self;
            child->name = node.listing->name(i);
            child->index = i;
            child->ordinal = static_cast<std::uint32_t>(node.made);
            child->depth = node.depth + 1;
            child->read = std::make_shared<Job>(Job::Kind::ReadDirectory, child);
            Queue(child->read);
            ++node.pending;
            node.children.push_back(std::move(child));
        }
        if (node.made == node.subdirs.size()) {
            HandleNoLongerNeeded(node);  // by subdirectories still to be made
        }
        WakeForWork();
    }

    // A directory's read begins: when the walk comes near the last of its parent's
    // subdirectories made so far, the next batch is made.
    void Starting(const Job& job) {
        Node* parent = job.kind == Job::Kind::ReadDirectory ? job.node->parent.get() : nullptr;
        if (parent != nullptr && job.node->ordinal + kChildBatch / 2 >= parent->made) {
            MakeChildren(*parent, parent->made + kChildBatch);
        }
    }

    // What the read of a directory leads to: jobs for its files of interest; its subdirectories
    // are made later.
    void Plan(const std::shared_ptr<Node>& node_ptr, std::vector<std::shared_ptr<Job>>& jobs) {
        Node& node = *node_ptr;
        unsigned job_cost = 0;  // of the last job
        const DirSearch& listing = *node.listing;
        const std::string dir = PathOf(&node);
        node.work.resize(listing.size());
        for (std::uint32_t i = 0; i < listing.size(); ++i) {
            EntryWork& work = node.work[i];
            if (listing.directory(i)) {
                if (recurse_) {
                    work.job = static_cast<std::uint32_t>(node.subdirs.size());
                    node.subdirs.push_back(i);
                }
                continue;
            }
            work.interest = work_.Interest(dir, listing.name(i));
            if (work.interest == 0) {
                continue;
            }
            const unsigned cost = std::max(1u, work_.Cost(work.interest));
            if (jobs.empty() || job_cost + cost > kCostPerJob) {
                jobs.push_back(std::make_shared<Job>(Job::Kind::ReadFiles, node_ptr));
                jobs.back()->first = i;
                job_cost = 0;
            }
            job_cost += cost;
            work.job = static_cast<std::uint32_t>(jobs.size() - 1);
            work.slot = static_cast<std::uint32_t>(jobs.back()->files.size());
            jobs.back()->files.push_back(i);
        }
    }

    void ReadFiles(Job& job, std::unique_lock<std::mutex>& lock, FileReader& reader) {
        Node& node = *job.node;
        const int fd = Acquire(node);
        lock.unlock();
        ReadFilesWith(job, fd, reader);
        Relock(lock);
        if (fd >= 0) {
            Release(node);
        }
    }

    void ReadFilesWith(Job& job, int fd, FileReader& reader) {
        const Node& node = *job.node;
        job.results.resize(job.files.size());
        if (fd < 0) {
            return;
        }
        const std::string dir = PathOf(&node);
        for (std::size_t k = 0; k < job.files.size(); ++k) {
            const std::uint32_t i = job.files[k];
            const std::string_view name = node.listing->name(i);
            job.results[k] = reader.Read(fd, name, dir + std::string(name), node.work[i].interest);
        }
    }

    // Gives up a directory and everything read below it (under the lock).
    void Drop(const std::shared_ptr<Node>& start) {
        if (!start) {
            return;
        }
        std::vector<std::shared_ptr<Node>> nodes{start};
        while (!nodes.empty()) {
            std::shared_ptr<Node> node = std::move(nodes.back());
            nodes.pop_back();
            node->retired = true;
            node->pinned = false;
            CloseIfUnused(*node);
            DropJob(node->read);
            for (auto& job : node->jobs) {
                DropJob(job);
            }
            node->jobs.clear();
            for (auto& child : node->children) {
                if (child) {
                    nodes.push_back(std::move(child));
                }
            }
            node->children.clear();
        }
    }

    void DropJob(std::shared_ptr<Job>& job) {
        if (!job) {
            return;
        }
        job->dropped = true;
        if (job->state == Job::State::Queued) {
            Finished(*job);
        }
        if (job->state == Job::State::Done) {
            job->state = Job::State::Taken;
            job->results.clear();
            if (job->by_thread) {
                GiveBackAhead(*job);
            }
        }
        job.reset();
    }

    // Directory handles (under the lock). A handle given up is opened again from the nearest
    // directory above with an open handle, one directory at a time, each checked to be the one
    // read before.
    int Acquire(Node& node) {
        if (node.fd < 0) {
            if (node.retired || !node.searchable) {
                return -1;
            }
            std::vector<Node*> chain;
            Node* above = &node;
            for (; above != nullptr && above->fd < 0; above = above->parent.get()) {
                chain.push_back(above);
            }
            if (above == nullptr) {
                return -1;
            }
            ++above->users;
            for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
                Node& next = **it;
                const int fd = openat(above->fd, next.name.c_str(),
                                      O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                struct stat st {};
                const bool same = fd >= 0 && fstat(fd, &st) == 0 && st.st_dev == next.dev &&
                                  st.st_ino == next.ino;
                Release(*above);
                if (!same) {
                    if (fd >= 0) {
                        close(fd);
                    }
                    return -1;
                }
                ++next.users;
                Register(next, fd);
                above = &next;
            }
            node.used = ++clock_;
            return node.fd;
        }
        ++node.users;
        node.used = ++clock_;
        return node.fd;
    }

    void Release(Node& node) {
        --node.users;
        CloseIfUnused(node);
    }

    void CloseIfUnused(Node& node) {
        if (node.fd >= 0 && node.users == 0 && !node.pinned &&
            (node.retired || node.pending == 0)) {
            CloseHandle(node);
        }
    }

    void Register(Node& node, int fd) {
        node.fd = fd;
        node.used = ++clock_;
        node.open_slot = open_.size();
        open_.push_back(&node);
        while (open_.size() > max_open_) {
            Node* oldest = nullptr;
            for (Node* open : open_) {
                if (open->users == 0 && !open->pinned &&
                    (oldest == nullptr || open->used < oldest->used)) {
                    oldest = open;
                }
            }
            if (oldest == nullptr) {
                break;
            }
            CloseHandle(*oldest);
        }
    }

    void CloseHandle(Node& node) {
        close(node.fd);
        node.fd = -1;
        Node* last = open_.back();
        open_[node.open_slot] = last;
        last->open_slot = node.open_slot;
        open_.pop_back();
    }

    // The printing walk's reader, made when it first reads.
    FileReader& PrintingReader() {
        if (!printing_reader_) {
            printing_reader_ = work_.NewReader();
        }
        return *printing_reader_;
    }

    void ReleaseHeld() {
        if (held_ != nullptr) {
            const auto lock = Lock();
            ReleaseHeldLocked();
        }
    }

    void ReleaseHeldLocked() {
        if (held_ != nullptr) {
            Release(*held_);
            held_ = nullptr;
        }
    }

    FileWork& work_;
    const bool recurse_;
    const MountTable mounts_;
    const std::size_t max_threads_;
    const std::size_t max_ahead_;
    const std::size_t max_open_;

    std::mutex mu_;
    std::condition_variable work_cv_;  // reading threads: a job came, or room to work ahead
    std::condition_variable done_cv_;  // the printing walk: a job is done
    std::priority_queue<std::shared_ptr<Job>, std::vector<std::shared_ptr<Job>>, Later> queue_;
    std::size_t ahead_ = 0;          // jobs begun by threads and not yet taken
    std::size_t ahead_entries_ = 0;  // entries of the directories among them
    std::size_t idle_ = 0;           // reading threads waiting for work
    const Job* awaited_ = nullptr;   // the job the printing walk waits for
    bool stopping_ = false;
    std::vector<Node*> open_;
    std::uint64_t clock_ = 0;
    std::vector<std::thread> threads_;

    // The printing walk's own.
    std::shared_ptr<Node> root_;
    bool started_ = false;
    std::vector<Level> levels_;
    // The directory entry Next gave last, until entered: its directory and its place among the
    // subdirectories there.
    Node* offered_in_ = nullptr;
    std::uint32_t offered_ordinal_ = 0;
    std::vector<std::shared_ptr<Node>> left_;  // directories left, given up at the next lock
    std::string path_;
    std::uint64_t last_number_ = 0;
    Node* held_ = nullptr;  // the directory whose handle DirectoryHandle gave out
    std::unique_ptr<FileReader> printing_reader_;
    std::unordered_set<DirId, DirIdHash> walked_;
};

TreeWalk::TreeWalk(const std::string& root, FileWork& work, const WalkOptions& options)
    : impl_(std::make_unique<Impl>(root, work, options)) {}

TreeWalk::~TreeWalk() = default;

bool TreeWalk::Next(WalkEntry& entry) {
    return impl_->Next(entry);
}

bool TreeWalk::Enter() {
    return impl_->Enter();
}

const std::string& TreeWalk::path() const {
    return impl_->path();
}

std::uint64_t TreeWalk::directory_number() const {
    return impl_->directory_number();
}

int TreeWalk::DirectoryHandle() {
    return impl_->DirectoryHandle();
}

}  // namespace dos
