#include "application.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdlib>
#include <optional>
#include <string>

namespace klw {
namespace {

// Points XDG_RUNTIME_DIR at a fresh directory for the test's lifetime.
class RuntimeDir : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        const char* old = std::getenv("XDG_RUNTIME_DIR");
        if (old != nullptr) {
            old_ = old;
        }
        setenv("XDG_RUNTIME_DIR", dir_.path().toLocal8Bit().constData(), 1);
    }
    void TearDown() override {
        if (old_) {
            setenv("XDG_RUNTIME_DIR", old_->c_str(), 1);
        } else {
            unsetenv("XDG_RUNTIME_DIR");
        }
    }
    QTemporaryDir dir_;
    std::optional<std::string> old_;
};

TEST_F(RuntimeDir, OnlyTheFirstCopyOfAProgramFileHoldsTheLock) {
    const std::string program = "/opt/klockwarden/bin/klockwrd";
    EXPECT_EQ(InstanceLock::LockPath(program).parent_path().string(), dir_.path().toStdString());
    std::optional<InstanceLock> first(program);
    EXPECT_TRUE(first->IsFirst());
    {
        InstanceLock second(program);
        EXPECT_FALSE(second.IsFirst());
        InstanceLock other("/usr/local/bin/klockwrd");  // another program file
        EXPECT_TRUE(other.IsFirst());
    }
    first.reset();  // the first copy ends
    InstanceLock next(program);
    EXPECT_TRUE(next.IsFirst());
}

TEST_F(RuntimeDir, AnUnusableLockFileCountsAsFirst) {
    const std::string program = "/opt/klockwarden/bin/klockwrd";
    // A symbolic link in place of the lock file is not followed.
    std::filesystem::create_symlink("/nonexistent/target", InstanceLock::LockPath(program));
    InstanceLock lock(program);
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
            QTimer::singleShot(0, [this] { Quit(5); });
        }
    }
};

TEST_F(RuntimeDir, FirstInstanceSetUpRunsOnlyInTheFirstCopy) {
    CountingApp first("Klockwarden", "/opt/k/klockwrd");
    first.quitWith = 0;
    CountingApp second("Klockwarden", "/opt/k/klockwrd");
    second.quitWith = 3;
    EXPECT_EQ(first.Run(), 0);
    EXPECT_EQ(second.Run(), 3);  // ended in its set-up, without an event loop
    EXPECT_EQ(first.applicationInits, 1);
    EXPECT_EQ(second.applicationInits, 0);
    EXPECT_EQ(second.instanceInits, 1);
    EXPECT_EQ(QCoreApplication::applicationName(), "Klockwarden");
}

TEST_F(RuntimeDir, RunEntersTheEventLoopUntilQuit) {
    CountingApp app("Klockwarden", "/opt/k/klockwrd");
    EXPECT_EQ(app.Run(), 5);
    EXPECT_EQ(app.instanceInits, 1);
}

}  // namespace
}  // namespace klw
