/*
 * Checks which of several running copies counts as the first instance, and that only this copy
 * runs the set-up meant for the first one. The fixture gives each test its own directory, so a
 * lock left by one test cannot decide another. CountingApp counts calls of the two set-up hooks
 * and ends its run in one of two ways: at once inside InitInstance, or from a timer once events
 * are processed.
 */
#include "application.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <filesystem>
#include <optional>
#include <string>

namespace klw {
namespace {

// A fresh directory for the lock files of one test.
class LockDir : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
    std::filesystem::path Lock(const char* name) const {
        return std::filesystem::path(dir_.path().toStdString()) / name;
    }
    QTemporaryDir dir_;
};

TEST_F(LockDir, OnlyTheFirstHolderOfTheLockIsTheFirstInstance) {
    std::optional<InstanceLock> first(Lock("a.lock"));
    EXPECT_TRUE(first->IsFirst());
    {
        InstanceLock second(Lock("a.lock"));
        EXPECT_FALSE(second.IsFirst());
        InstanceLock other(Lock("b.lock"));  // another list file's lock
        EXPECT_TRUE(other.IsFirst());
    }
    // The inner block has already destroyed the refused second holder, so the lock is free only
    // from here on, when its real holder goes.
    first.reset();  // the first copy ends
    InstanceLock next(Lock("a.lock"));
    EXPECT_TRUE(next.IsFirst());
}

TEST_F(LockDir, AnUnusableLockFileCountsAsFirst) {
    // A symbolic link in place of the lock file is not followed.
    std::filesystem::create_symlink("/nonexistent/target", Lock("a.lock"));
    InstanceLock lock(Lock("a.lock"));
    EXPECT_TRUE(lock.IsFirst());
    EXPECT_FALSE(std::filesystem::exists("/nonexistent/target"));
}

class CountingApp : public Application {
  public:
    using Application::Application;
    int applicationInits = 0;
    int instanceInits = 0;
    std::optional<int> quitWith;

  protected:
    void InitApplication() override { ++applicationInits; }
    void InitInstance() override {
        ++instanceInits;
        if (quitWith) {
            Quit(*quitWith);
        } else {
            // A timer of 0 ms fires only when events are processed, so a result of 5 proves that
            // Run entered the loop.
            QTimer::singleShot(0, [this] { Quit(5); });
        }
    }
};

TEST_F(LockDir, FirstInstanceSetUpRunsOnlyInTheFirstCopy) {
    CountingApp first("Klockwarden", Lock("k.lock"));
    first.quitWith = 0;
    // Both objects live until the test ends, so the first still exists while the second runs.
    CountingApp second("Klockwarden", Lock("k.lock"));
    second.quitWith = 3;
    EXPECT_EQ(first.Run(), 0);
    EXPECT_EQ(second.Run(), 3);  // ended in its set-up, without an event loop
    EXPECT_EQ(first.applicationInits, 1);
    EXPECT_EQ(second.applicationInits, 0);
    EXPECT_EQ(second.instanceInits, 1);
    EXPECT_EQ(QCoreApplication::applicationName(), "Klockwarden");
}

TEST_F(LockDir, RunEntersTheEventLoopUntilQuit) {
    CountingApp app("Klockwarden", Lock("k.lock"));
    EXPECT_EQ(app.Run(), 5);
    EXPECT_EQ(app.instanceInits, 1);
}

}  // namespace
}  // namespace klw
