#include "tree_walk.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <unordered_set>

#include "read_ahead.h"

namespace dos {
namespace {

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

}  // namespace

unsigned DefaultWalkThreads() {
    if (const char* text = std::getenv("DOSHOST_WALK_THREADS")) {
        unsigned value = 0;
        const char* end = text + std::strlen(text);
        const auto [at, error] = std::from_chars(text, end, value);
        if (error == std::errc() && at == end && at != text) {
            return std::min(value, walk::kMaxThreads);
        }
    }
    // On a single CPU the printing walk reads fastest alone.
    const unsigned cpus = walk::UsableCpus();
    return cpus > 1 ? std::min(cpus, walk::kMaxThreads) : 0;
}

// The printing walk: the cursor over the entries, one level per directory entered.
class TreeWalk::Impl {
  public:
    Impl(const std::string& root, FileWork& work, const WalkOptions& options)
        : ahead_(root, work, options), recurse_(options.recurse) {}

    // The directories of the printing walk are given up before the reading threads end.
    ~Impl() {
        const auto lock = ahead_.Locked();
        ReleaseHeld();
        DropLeft();
        for (Level& level : levels_) {
            if (level.node != ahead_.root()) {
                ahead_.Drop(level.node);
            }
        }
    }

    bool Next(WalkEntry& entry);
    bool Enter();
    const std::string& path() const { return path_; }
    std::uint64_t directory_number() const { return levels_.empty() ? 0 : levels_.back().number; }
    int DirectoryHandle();

  private:
    using Node = walk::Node;

    struct Level {
        std::shared_ptr<Node> node;
        std::uint32_t next = 0;            // the entry Next gives next
        std::uint32_t subdirs_passed = 0;  // the subdirectories among the entries given
        std::size_t path_length = 0;       // of the parent's path
        std::uint64_t number = 0;
    };

    void Start();
    void PassOffered();
    std::unique_ptr<FileResult> TakeResult(Node& node, const walk::EntryWork& work);
    bool MayEnter(const Node& child);
    void Leave();
    void DropLeft();
    void ReleaseHeld();

    walk::ReadAhead ahead_;
    const bool recurse_;
    bool started_ = false;
    std::vector<Level> levels_;
    // The directory entry Next gave last, until entered or passed: its directory and its place
    // among the subdirectories there.
    Node* offered_in_ = nullptr;
    std::uint32_t offered_ordinal_ = 0;
    std::vector<std::shared_ptr<Node>> left_;  // directories left, given up at the next lock
    std::string path_;
    std::uint64_t last_number_ = 0;
    Node* held_ = nullptr;  // the directory whose handle DirectoryHandle gave out
    std::unordered_set<DirId, DirIdHash> walked_;
};

// The start directory is read here; the reading threads begin once it leaves work for them.
void TreeWalk::Impl::Start() {
    started_ = true;
    if (!ahead_.Start()) {
        return;
    }
    const std::shared_ptr<Node>& root = ahead_.root();
    if (root->tracked) {
        walked_.insert(DirId{root->handle.dev, root->handle.ino});
    }
    levels_.push_back(Level{root, 0, 0, 0, 0});
    path_ = root->handle.name;
}

bool TreeWalk::Impl::Next(WalkEntry& entry) {
    if (!started_) {
        Start();
    }
    if (held_ != nullptr || offered_in_ != nullptr) {
        const auto lock = ahead_.Locked();
        ReleaseHeld();
        PassOffered();
    }
    while (!levels_.empty()) {
        Level& level = levels_.back();
        Node& node = *level.node;
        if (level.next >= node.listing->size()) {
            Leave();
            continue;
        }
        const std::uint32_t i = level.next++;
        entry.name = node.listing->name(i);
        entry.directory = node.listing->directory(i);
        entry.result.reset();
        if (entry.directory) {
            if (recurse_) {
                offered_in_ = &node;
                offered_ordinal_ = level.subdirs_passed++;
            }
        } else if (node.work[i].interest != 0) {
            entry.result = TakeResult(node, node.work[i]);
        }
        return true;
    }
    return false;
}

// A directory entry given and not entered: what was read of it is dropped (under the lock).
void TreeWalk::Impl::PassOffered() {
    if (offered_in_ != nullptr) {
        ahead_.Drop(ahead_.TakeChild(*offered_in_, offered_ordinal_));
        offered_in_ = nullptr;
    }
}

// The jobs of a directory being walked change only here once its read is done (the reading
// threads hold jobs of their own).
std::unique_ptr<FileResult> TreeWalk::Impl::TakeResult(Node& node, const walk::EntryWork& work) {
    std::shared_ptr<walk::Job> job = node.jobs[work.batch];
    if (work.slot + 1 == job->files.size()) {
        node.jobs[work.batch].reset();
    }
    if (job->state != walk::Job::State::Ready) {
        auto lock = ahead_.Locked();
        DropLeft();
        ahead_.Take(*job, lock);
    }
    return std::move(job->results[work.slot]);
}

bool TreeWalk::Impl::Enter() {
    if (offered_in_ == nullptr) {
        return false;
    }
    auto lock = ahead_.Locked();
    DropLeft();
    std::shared_ptr<Node> child = ahead_.TakeChild(*offered_in_, offered_ordinal_);
    offered_in_ = nullptr;
    ahead_.Take(*child->read, lock);
    if (!MayEnter(*child)) {
        ahead_.Drop(child);
        return false;
    }
    child->read.reset();
    ReleaseHeld();
    levels_.push_back(Level{child, 0, 0, path_.size(), ++last_number_});
    path_ += child->handle.name;
    path_ += '/';
    return true;
}

// Searchable, and not walked before where a directory can be reached twice.
bool TreeWalk::Impl::MayEnter(const Node& child) {
    if (!child.searchable()) {
        return false;
    }
    return !child.tracked || walked_.insert(DirId{child.handle.dev, child.handle.ino}).second;
}

int TreeWalk::Impl::DirectoryHandle() {
    if (levels_.empty()) {
        return -1;
    }
    Node& node = *levels_.back().node;
    if (held_ == &node) {
        return node.handle.fd;
    }
    auto lock = ahead_.Locked();
    ReleaseHeld();
    const int fd = ahead_.AcquireHandle(node, lock);
    if (fd >= 0) {
        held_ = &node;
    }
    return fd;
}

// The directory is given up at the next use of the lock, so that leaving costs none.
void TreeWalk::Impl::Leave() {
    if (held_ != nullptr) {
        const auto lock = ahead_.Locked();
        ReleaseHeld();
    }
    Level level = std::move(levels_.back());
    levels_.pop_back();
    path_.resize(level.path_length);
    if (level.node != ahead_.root()) {
        left_.push_back(std::move(level.node));
    }
}

// Under the lock.
void TreeWalk::Impl::DropLeft() {
    for (const auto& node : left_) {
        ahead_.Drop(node);
    }
    left_.clear();
}

// Under the lock.
void TreeWalk::Impl::ReleaseHeld() {
    if (held_ != nullptr) {
        ahead_.ReleaseHandle(*held_);
        held_ = nullptr;
    }
}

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
