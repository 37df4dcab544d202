#include "read_ahead.h"

#include <sched.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>

namespace dos::walk {
namespace {

// Subdirectories of a directory made at a time (see Node::children).
constexpr std::size_t kChildBatch = 64;
// Jobs a reading thread may be ahead of the printing walk, per thread: enough that while the
// printing walk waits for something slow (a large directory or archive on a cold disk) the others
// go on reading; and the entries of directories read ahead that may be held at once, which bound
// what the jobs ahead hold.
constexpr std::size_t kAheadPerThread = 512;
constexpr std::size_t kAheadEntries = std::size_t{1} << 18;
// The lock of a walk is held briefly: being woken costs far more than a wait of these turns.
constexpr int kLockSpins = 200;

void Pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#else
    std::this_thread::yield();
#endif
}

// Waiting for a lock a few turns before sleeping pays while its holder runs meanwhile: never
// when the threads outnumber the CPUs, nor on a single one.
bool SpinningPays(unsigned threads) {
    const unsigned cpus = UsableCpus();
    return cpus > 1 && threads <= cpus;
}

// The directory whose handle a job needs: its own for files, its parent's for its read.
Node* HandleOwner(const Job& job) {
    return job.kind == Job::Kind::ReadFiles ? job.node.get() : job.node->parent.get();
}

// The entries a job holds while it is ahead: those of a directory it read.
std::size_t EntriesOf(const Job& job) {
    const Node& node = *job.node;
    return job.kind == Job::Kind::ReadDirectory && node.listing ? node.listing->size() : 0;
}

std::vector<std::shared_ptr<Job>> JobsOf(DirectoryRead& read, const std::shared_ptr<Node>& node) {
    std::vector<std::shared_ptr<Job>> jobs;
    jobs.reserve(read.batches.size());
    for (FileBatch& batch : read.batches) {
        const WalkPlace first{&node->place, batch.files.front()};
        jobs.push_back(std::make_shared<Job>(Job::Kind::ReadFiles, node, first));
        jobs.back()->files = std::move(batch.files);
    }
    return jobs;
}

// The program's work on a batch of files, through the directory's handle `fd` (none: the
// directory is gone, and the files have no results).
void ReadBatch(Job& job, int fd, const std::string& dir, const DirSearch& listing,
               const std::vector<EntryWork>& work, FileReader& reader) {
    job.results.resize(job.files.size());
    if (fd < 0) {
        return;
    }
    std::string path = dir;
    for (std::size_t k = 0; k < job.files.size(); ++k) {
        const std::uint32_t i = job.files[k];
        const std::string_view name = listing.name(i);
        path.resize(dir.size());
        path.append(name);
        job.results[k] = reader.Read(fd, name, path, work[i].interest);
    }
}

}  // namespace

unsigned UsableCpus() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        return static_cast<unsigned>(CPU_COUNT(&set));
    }
    return std::max(1u, std::thread::hardware_concurrency());
}

bool AheadBound::End(std::size_t entries) {
    --jobs_;
    entries_ -= entries;
    return jobs_ <= max_jobs_ / 2 && entries_ <= max_entries_ / 2;
}

ReadAhead::ReadAhead(const std::string& root, FileWork& work, const WalkOptions& options)
    : work_(work),
      mounts_(MountTable::Current()),
      settings_{work, mounts_, options.recurse},
      plan_(PlanDescriptors(FreeDescriptors(), std::min(options.threads, kMaxThreads))),
      spin_(SpinningPays(plan_.threads)),
      handles_(plan_.directory_handles),
      ahead_(kAheadPerThread * std::max(1u, plan_.threads), kAheadEntries),
      root_(NewStartNode(root)) {}

ReadAhead::~ReadAhead() {
    {
        const Lock lock = Locked();
        stopping_ = true;
    }
    work_cv_.notify_all();
    for (std::thread& t : threads_) {
        t.join();
    }
    const Lock lock = Locked();
    Drop(root_);
    handles_.CloseUnused();
    queue_ = {};
}

void ReadAhead::Relock(Lock& lock) const {
    for (int i = 0; spin_ && i < kLockSpins; ++i) {
        if (lock.try_lock()) {
            return;
        }
        Pause();
    }
    lock.lock();
}

bool ReadAhead::Start() {
    {
        Lock lock = Locked();
        Take(*root_->read, lock);
        root_->read.reset();
        if (!root_->searchable() || queue_.empty()) {
            return root_->searchable();
        }
    }
    StartThreads();
    return true;
}

// Made outside the lock, which the first of them take up at once. They begin with every signal
// blocked, so that the program's handlers (the terminal's modes at Ctrl-Z and fg, the end) run on
// the printing thread, beside the program's own changes, never on theirs.
void ReadAhead::StartThreads() {
    sigset_t all{};
    sigset_t previous{};
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &previous);
    for (unsigned i = 0; i < plan_.threads; ++i) {
        threads_.emplace_back([this] { ThreadLoop(); });
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

void ReadAhead::ThreadLoop() {
    const std::unique_ptr<FileReader> reader = work_.NewReader();
    Lock lock = Locked();
    while (!stopping_) {
        std::shared_ptr<Job> job = NextQueued();
        if (!job) {
            ++idle_;
            work_cv_.wait(lock);
            --idle_;
            continue;
        }
        // The first files of a directory read here follow on this thread.
        while (job) {
            job = RunAhead(std::move(job), lock, *reader);
        }
    }
}

// The first job of the queue that is still queued (not dropped, nor taken up by the printing
// walk), marked running; none when there is none or no room ahead.
std::shared_ptr<Job> ReadAhead::NextQueued() {
    while (!queue_.empty() && ahead_.Room()) {
        std::shared_ptr<Job> job = queue_.top();
        queue_.pop();
        if (job->state == Job::State::Queued) {
            job->state = Job::State::Running;
            return job;
        }
    }
    return nullptr;
}

// Runs a job marked running ahead of the printing walk (on a reading thread, or on the printing
// walk while a thread reads what it needs); the job to run next on that thread, if any.
std::shared_ptr<Job> ReadAhead::RunAhead(std::shared_ptr<Job> job, Lock& lock, FileReader& reader) {
    ahead_.Begin();
    ++running_;
    Starting(*job);
    WakeForWork();
    Outcome outcome = Run(*job, lock, reader, false);
    --running_;
    ++jobs_ended_;
    if (outcome.left && job->state == Job::State::Running) {
        // The printing walk reads it when it comes to it, with descriptors it makes room for.
        job->state = Job::State::Queued;
        GiveBackAhead(*job);
    } else {
        EndAhead(*job);
    }
    if (awaited_ == job.get() || waiting_for_room_) {
        done_cv_.notify_one();
    }
    return std::move(outcome.next);
}

void ReadAhead::EndAhead(Job& job) {
    Finished(job);
    if (job.state == Job::State::Dropped) {
        job.results.clear();
        GiveBackAhead(job);
        return;
    }
    job.entries_ahead = EntriesOf(job);
    ahead_.AddEntries(job.entries_ahead);
    job.state = Job::State::Done;
}

void ReadAhead::Take(Job& job, Lock& lock) {
    for (;;) {
        switch (job.state) {
            case Job::State::Queued:
                RunOnPrintingWalk(job, lock);
                return;
            case Job::State::Running:
                // Rather than sleep while a thread reads it, the printing walk reads what it
                // needs soon after.
                if (std::shared_ptr<Job> other = NextQueued()) {
                    FileReader& reader = PrintingReader();
                    while (other) {
                        other = RunAhead(std::move(other), lock, reader);
                    }
                    break;
                }
                awaited_ = &job;
                done_cv_.wait(lock, [&job] { return job.state != Job::State::Running; });
                awaited_ = nullptr;
                break;
            case Job::State::Done:
                job.state = Job::State::Ready;
                GiveBackAhead(job);
                return;
            case Job::State::Ready:
            case Job::State::Dropped:
                return;
        }
    }
}

// A directory read here has its first files read here too, as the walk needs them next; its
// subdirectories are published first, for the reading threads.
void ReadAhead::RunOnPrintingWalk(Job& job, Lock& lock) {
    job.state = Job::State::Running;
    Starting(job);
    WakeForWork();
    FileReader& reader = PrintingReader();
    if (const std::shared_ptr<Job> first = Run(job, lock, reader, true).next) {
        Run(*first, lock, reader, true);
        Finished(*first);
        first->state = Job::State::Ready;
    }
    Finished(job);
    job.state = Job::State::Ready;
}

// Called and left with the lock held, which it gives up while it reads.
ReadAhead::Outcome ReadAhead::Run(Job& job, Lock& lock, FileReader& reader, bool printing) {
    if (job.kind == Job::Kind::ReadDirectory) {
        return ReadDirectory(job, lock, reader, printing);
    }
    return ReadFiles(job, lock, reader, printing);
}

// A directory with subdirectories is published (its entries, the jobs of its files, its first
// subdirectories) before any of its files is read, so that a slow file, a large archive on a
// cold disk, holds up neither the printing walk's way into the directory nor the reading of
// the tree below. A directory without them reads its first files with its listing. The first
// job of files still to be read is handed back, marked running, for the caller to run at once.
ReadAhead::Outcome ReadAhead::ReadDirectory(Job& job, Lock& lock, FileReader& reader,
                                            bool printing) {
    Node* parent = job.node->parent.get();
    int parent_fd = -1;
    if (parent != nullptr) {
        const Acquired got = Acquire(parent->handle, lock, printing);
        if (got.no_descriptor && !printing) {
            return {true, nullptr};
        }
        parent_fd = got.fd;
    }
    lock.unlock();
    DirectoryRead read = ReadListing(*job.node, parent_fd, lock, printing);
    std::vector<std::shared_ptr<Job>> jobs = JobsOf(read, job.node);
    std::size_t jobs_left = jobs.size();
    // Where nothing lies below, the first files go with the directory's read: most such
    // directories need no more.
    if (!jobs.empty() && read.subdirs.empty()) {
        ReadBatch(*jobs.front(), read.fd, read.path, *read.listing, read.work, reader);
        jobs.front()->state = Job::State::Ready;
        --jobs_left;
    }
    std::vector<std::shared_ptr<Node>> children;
    if (read.searchable()) {
        const std::size_t first_batch = std::min(kChildBatch, read.subdirs.size());
        children = NewChildNodes(job.node, *read.listing, read.subdirs, 0, first_batch);
    }
    // A directory that leaves no work behind gives up its handle now, outside the lock.
    const bool needs_handle = parent == nullptr || jobs_left > 0 || !read.subdirs.empty();
    if (read.fd >= 0 && (!read.searchable() || !needs_handle)) {
        close(read.fd);
        read.fd = -1;
    }
    Relock(lock);
    if (parent_fd >= 0) {
        handles_.Release(parent->handle);
    }
    if (read.no_descriptor && !printing) {
        return {true, nullptr};
    }
    return {false, Publish(job.node, std::move(read), std::move(jobs), std::move(children),
                           jobs_left, printing)};
}

// The listing, read without the lock; the printing walk makes room when descriptors run out.
DirectoryRead ReadAhead::ReadListing(const Node& node, int parent_fd, Lock& lock, bool printing) {
    for (;;) {
        const Node* parent = node.parent.get();
        DirectoryRead read = parent == nullptr
                                 ? ReadStartDirectory(node.handle.name, settings_)
                                 : ReadSubdirectory(parent_fd, parent->handle.dev, parent->path,
                                                    node.handle.name, settings_);
        if (!read.no_descriptor || !printing) {
            return read;
        }
        Relock(lock);
        const bool room = MakeRoom(lock);
        lock.unlock();
        if (!room) {
            return read;
        }
    }
}

// Makes the read the directory's, in one short step under the lock; the job of its first files
// still to be read, marked running.
std::shared_ptr<Job> ReadAhead::Publish(const std::shared_ptr<Node>& node_ptr, DirectoryRead read,
                                        std::vector<std::shared_ptr<Job>> jobs,
                                        std::vector<std::shared_ptr<Node>> children,
                                        std::size_t jobs_left, bool printing) {
    Node& node = *node_ptr;
    if (node.handle.retired || !read.searchable()) {
        if (read.fd >= 0) {
            close(read.fd);
        }
        DropUnused(children);
        return nullptr;
    }
    const int fd = read.fd;
    TakeRead(node, std::move(read));
    node.jobs = std::move(jobs);
    std::shared_ptr<Job> first = QueueFileJobs(node);
    // Its jobs of files need the handle, and so do its subdirectories still to be made.
    node.handle.work_ahead = jobs_left + (node.subdirs.empty() ? 0 : 1);
    AddChildren(node, std::move(children), !LeadingSubdirectoryForPrinting(node, printing));
    if (node.parent == nullptr) {
        handles_.Pin(node.handle);  // so that every other handle can be opened from it
    }
    if (fd >= 0) {
        handles_.Adopt(node.handle, fd);
    }
    if (node.handle.work_ahead == 0) {
        std::string().swap(node.path);
    }
    // A reading thread takes the next job itself; another is woken when there is more.
    if (printing || queue_.size() > 1) {
        WakeForWork();
    }
    return first;
}

void ReadAhead::TakeRead(Node& node, DirectoryRead read) {
    node.handle.known = true;
    node.handle.dev = read.dev;
    node.handle.ino = read.ino;
    node.path = std::move(read.path);
    node.listing = std::move(read.listing);
    node.work = std::move(read.work);
    node.subdirs = std::move(read.subdirs);
    node.tracked = read.tracked;
}

// Queues the jobs of a directory's files but the first, which is marked running and handed back
// for the caller to run at once.
std::shared_ptr<Job> ReadAhead::QueueFileJobs(Node& node) {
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
    return first;
}

// The printing walk enters a directory's only subdirectory right after the directory's read
// when no file of interest comes before it. When it reads the directory itself or waits for it,
// that subdirectory is left to it: a reading thread could not be done with it sooner, the
// printing walk would wait for it, and the threads have nothing else of the directory to read
// meanwhile (so that a chain of directories is not handed from thread to thread at each level).
bool ReadAhead::LeadingSubdirectoryForPrinting(const Node& node, bool printing) const {
    if (node.subdirs.size() != 1 || !(printing || awaited_ == node.read.get())) {
        return false;
    }
    return node.jobs.empty() || node.subdirs.front() < node.jobs.front()->files.front();
}

ReadAhead::Outcome ReadAhead::ReadFiles(Job& job, Lock& lock, FileReader& reader, bool printing) {
    Node& node = *job.node;
    const Acquired got = Acquire(node.handle, lock, printing);
    if (got.no_descriptor && !printing) {
        return {true, nullptr};
    }
    lock.unlock();
    ReadBatch(job, got.fd, node.path, *node.listing, node.work, reader);
    Relock(lock);
    if (got.fd >= 0) {
        handles_.Release(node.handle);
    }
    return {};
}

// A handle; for the printing walk with room made when descriptors run out.
Acquired ReadAhead::Acquire(HandledDirectory& dir, Lock& lock, bool printing) {
    for (;;) {
        const Acquired got = handles_.Acquire(dir);
        if (!got.no_descriptor || !printing || !MakeRoom(lock)) {
            return got;
        }
    }
}

int ReadAhead::AcquireHandle(Node& node, Lock& lock) {
    return Acquire(node.handle, lock, true).fd;
}

// The printing walk has no descriptor left: closes the handles no one uses, or waits until a
// reading thread ends a job, and with it gives up what it held. False when neither frees any.
bool ReadAhead::MakeRoom(Lock& lock) {
    if (handles_.CloseUnused() > 0) {
        return true;
    }
    if (running_ == 0) {
        return false;
    }
    const std::uint64_t ended = jobs_ended_;
    waiting_for_room_ = true;
    done_cv_.wait(lock, [this, ended] { return jobs_ended_ != ended; });
    waiting_for_room_ = false;
    return true;
}

// A job for the reading threads; without any, the printing walk does every job itself.
void ReadAhead::Queue(const std::shared_ptr<Job>& job) {
    if (plan_.threads > 0) {
        queue_.push(job);
    }
}

// Makes the subdirectories of a published directory up to (not including) `until`; the caller
// wakes the reading threads.
void ReadAhead::MakeChildren(Node& node, std::size_t until) {
    const std::size_t end = std::min(until, node.subdirs.size());
    if (node.made < end && !node.handle.retired) {
        AddChildren(node, NewChildNodes(node.shared_from_this(), *node.listing, node.subdirs,
                                        node.made, end));
    }
}

// Gives a published directory the next of its subdirectories, each read queued but for a first
// one left to the printing walk.
void ReadAhead::AddChildren(Node& node, std::vector<std::shared_ptr<Node>> children,
                            bool queue_first) {
    if (children.empty()) {
        return;
    }
    for (std::shared_ptr<Node>& child : children) {
        if (node.made > 0 || queue_first) {
            Queue(child->read);
        }
        handles_.WorkAhead(node.handle);
        node.children.push_back(std::move(child));
        ++node.made;
    }
    if (node.made == node.subdirs.size()) {
        WorkOver(node);  // the subdirectories still to be made
    }
}

std::shared_ptr<Node> ReadAhead::TakeChild(Node& node, std::uint32_t ordinal) {
    if (ordinal >= node.made) {
        MakeChildren(node, ordinal + kChildBatch);
        WakeForWork();
    }
    std::shared_ptr<Node> child = std::move(node.children.front());
    node.children.pop_front();
    return child;
}

// A directory's read begins: when the walk comes near the last of its parent's subdirectories
// made so far, the next batch is made.
void ReadAhead::Starting(const Job& job) {
    Node* parent = job.kind == Job::Kind::ReadDirectory ? job.node->parent.get() : nullptr;
    if (parent != nullptr && job.node->ordinal + kChildBatch / 2 >= parent->made) {
        MakeChildren(*parent, parent->made + kChildBatch);
    }
}

// A job that needed a directory's handle is over (done, or dropped before it began).
void ReadAhead::Finished(const Job& job) {
    if (Node* owner = HandleOwner(job)) {
        WorkOver(*owner);
    }
}

// Once no work needs the directory, neither its handle nor its path is kept for it.
void ReadAhead::WorkOver(Node& node) {
    if (handles_.WorkOver(node.handle)) {
        std::string().swap(node.path);
    }
}

void ReadAhead::Drop(const std::shared_ptr<Node>& start) {
    if (!start) {
        return;
    }
    std::vector<std::shared_ptr<Node>> nodes{start};
    while (!nodes.empty()) {
        std::shared_ptr<Node> node = std::move(nodes.back());
        nodes.pop_back();
        handles_.Retire(node->handle);
        DropJob(node->read);
        for (auto& job : node->jobs) {
            DropJob(job);
        }
        node->jobs.clear();
        for (auto& child : node->children) {
            nodes.push_back(std::move(child));
        }
        node->children.clear();
    }
}

void ReadAhead::DropJob(std::shared_ptr<Job>& job) {
    if (!job) {
        return;
    }
    const Job::State state = job->state;
    if (state == Job::State::Queued || state == Job::State::Running || state == Job::State::Done) {
        job->state = Job::State::Dropped;  // a running job is ended by its thread
    }
    if (state == Job::State::Queued) {
        Finished(*job);
    } else if (state == Job::State::Done) {
        job->results.clear();
        GiveBackAhead(*job);
    }
    job.reset();
}

void ReadAhead::GiveBackAhead(const Job& job) {
    if (ahead_.End(job.entries_ahead)) {
        WakeForWork();
    }
}

// Wakes a waiting reading thread when there is work it may do; each thread that takes a job
// wakes the next, so all get going when much work comes at once.
void ReadAhead::WakeForWork() {
    if (idle_ > 0 && !queue_.empty() && ahead_.Room()) {
        work_cv_.notify_one();
    }
}

FileReader& ReadAhead::PrintingReader() {
    if (!printing_reader_) {
        printing_reader_ = work_.NewReader();
    }
    return *printing_reader_;
}

}  // namespace dos::walk
