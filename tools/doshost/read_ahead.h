#pragma once

// The reading of a walk: jobs (a directory's read, a batch of its files) in the order of the
// walk, done by reading threads ahead of the printing walk or by the printing walk itself when
// it comes to one no thread has begun. How far the threads may be ahead is bounded, and so are
// the descriptors they use: a thread that finds none free leaves its job to the printing walk,
// which makes room (closing unused handles, waiting for the threads' jobs to end) before it
// reads.

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <queue>
#include <string>
#include <thread>
#include <vector>

#include "directory_read.h"
#include "mount_table.h"
#include "tree_walk.h"
#include "walk_handles.h"
#include "walk_node.h"

namespace dos::walk {

// The most reading threads a walk runs, however many it is asked for.
constexpr unsigned kMaxThreads = 16;

// The CPUs this process may run on.
unsigned UsableCpus();

// The bound of what reading threads may hold ahead of the printing walk: jobs begun and not
// yet taken, and the entries of the directories among them.
class AheadBound {
  public:
    AheadBound(std::size_t jobs, std::size_t entries) : max_jobs_(jobs), max_entries_(entries) {}
    bool Room() const { return jobs_ < max_jobs_ && entries_ < max_entries_; }
    void Begin() { ++jobs_; }
    void AddEntries(std::size_t entries) { entries_ += entries; }
    // A job begun is taken or dropped; true when half the room is free again, so that waiting
    // threads are woken in batches.
    bool End(std::size_t entries);

  private:
    const std::size_t max_jobs_;
    const std::size_t max_entries_;
    std::size_t jobs_ = 0;
    std::size_t entries_ = 0;
};

class ReadAhead {
  public:
    using Lock = std::unique_lock<std::mutex>;

    ReadAhead(const std::string& root, FileWork& work, const WalkOptions& options);
    // Ends the reading threads and drops what is left.
    ~ReadAhead();
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    Lock Locked() {
        Lock lock(mu_, std::defer_lock);
        Relock(lock);
        return lock;
    }
    const std::shared_ptr<Node>& root() const { return root_; }
    // The reading threads the descriptors allow.
    unsigned threads() const { return plan_.threads; }

    // Reads the start directory on the printing walk, then starts the reading threads when it
    // leaves work for them; false when it cannot be searched. Without the lock.
    bool Start();

    // The rest is called with the lock held, by the printing walk.
    // Makes the job's results the printing walk's: does the job when no thread has begun it, or
    // waits for the thread.
    void Take(Job& job, Lock& lock);
    // The subdirectory `ordinal` of a published directory, which the printing walk has come
    // to; the subdirectories are taken in order.
    std::shared_ptr<Node> TakeChild(Node& node, std::uint32_t ordinal);
    // Gives up a directory and everything read below it.
    void Drop(const std::shared_ptr<Node>& start);
    // The directory's handle for the printing walk; -1 when it cannot be had.
    int AcquireHandle(Node& node, Lock& lock);
    void ReleaseHandle(Node& node) { handles_.Release(node.handle); }

  private:
    // How a job ended: read (with the job of the directory's first files to run at once, if
    // any), or left to the printing walk for want of descriptors.
    struct Outcome {
        bool left = false;
        std::shared_ptr<Job> next;
    };

    void Relock(Lock& lock) const;
    void StartThreads();
    void ThreadLoop();
    std::shared_ptr<Job> NextQueued();
    std::shared_ptr<Job> RunAhead(std::shared_ptr<Job> job, Lock& lock, FileReader& reader);
    void EndAhead(Job& job);
    void RunOnPrintingWalk(Job& job, Lock& lock);
    Outcome Run(Job& job, Lock& lock, FileReader& reader, bool printing);
    Outcome ReadDirectory(Job& job, Lock& lock, FileReader& reader, bool printing);
    DirectoryRead ReadListing(const Node& node, int parent_fd, Lock& lock, bool printing);
    std::shared_ptr<Job> Publish(const std::shared_ptr<Node>& node, DirectoryRead read,
                                 std::vector<std::shared_ptr<Job>> jobs,
                                 std::vector<std::shared_ptr<Node>> children, std::size_t jobs_left,
                                 bool printing);
    Outcome ReadFiles(Job& job, Lock& lock, FileReader& reader, bool printing);
    Acquired Acquire(HandledDirectory& dir, Lock& lock, bool printing);
    bool MakeRoom(Lock& lock);

    void Queue(const std::shared_ptr<Job>& job);
    void TakeRead(Node& node, DirectoryRead read);
    std::shared_ptr<Job> QueueFileJobs(Node& node);
    bool LeadingSubdirectoryForPrinting(const Node& node, bool printing) const;
    void MakeChildren(Node& node, std::size_t until);
    void AddChildren(Node& node, std::vector<std::shared_ptr<Node>> children,
                     bool queue_first = true);
    void Starting(const Job& job);
    void Finished(const Job& job);
    void WorkOver(Node& node);
    void DropJob(std::shared_ptr<Job>& job);
    void GiveBackAhead(const Job& job);
    void WakeForWork();
    FileReader& PrintingReader();

    struct Later {
        bool operator()(const std::shared_ptr<Job>& a, const std::shared_ptr<Job>& b) const {
            return ComesBefore(b->place, a->place);
        }
    };

    FileWork& work_;
    const MountTable mounts_;
    const ReadSettings settings_;
    const DescriptorPlan plan_;
    const bool spin_;  // a lock is worth a few turns of waiting before sleeping

    std::mutex mu_;
    std::condition_variable work_cv_;  // reading threads: a job came, or room to work ahead
    std::condition_variable done_cv_;  // the printing walk: its job is done, or a job ended
    std::priority_queue<std::shared_ptr<Job>, std::vector<std::shared_ptr<Job>>, Later> queue_;
    DirectoryHandles handles_;
    AheadBound ahead_;
    std::size_t idle_ = 0;           // reading threads waiting for work
    std::size_t running_ = 0;        // jobs being read ahead, each holding descriptors
    std::uint64_t jobs_ended_ = 0;   // of those, for the printing walk waiting for room
    const Job* awaited_ = nullptr;   // the job the printing walk waits for
    bool waiting_for_room_ = false;  // the printing walk waits for descriptors
    bool stopping_ = false;
    std::vector<std::thread> threads_;

    std::shared_ptr<Node> root_;
    std::unique_ptr<FileReader> printing_reader_;
};

}  // namespace dos::walk
