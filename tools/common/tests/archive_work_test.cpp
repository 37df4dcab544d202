#include "archive_work.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "image_builder.h"
#include "walk_test_support.h"

namespace tools {
namespace {

// Wants the files that can be ZIPs and the members whose names do not begin with "skip".
class TestWork : public ArchiveWork {
  public:
    explicit TestWork(std::int64_t held_members)
        : ArchiveWork("*.ZIP", arc::KindSettings{}, held_members) {}

    unsigned Interest(std::string_view dir, std::string_view name) override {
        return Matches(name) && MayBeArchive(dir, name) ? 1 : 0;
    }
    std::unique_ptr<dos::FileResult> Read(arc::ArchiveReader& reader, const FileAt& file,
                                          unsigned) override {
        auto held = std::make_unique<HeldArchive>(budget());
        ReadAhead(reader, file, *held);
        return held;
    }
    bool Keeps(const arc::ArcEntry& member) const override {
        return !member.Name.starts_with("skip");
    }
};

// Writes down each step of a visit; stops after `stop_after` members when it is not negative.
class StepLog : public MemberVisitor {
  public:
    explicit StepLog(int stop_after = -1) : stop_after_(stop_after) {}

    void Opened(std::string_view name, arc::ArcKind kind) override {
        steps.push_back("open " + std::string(name) + " " + std::to_string(kind));
    }
    bool GoesOn() override {
        steps.push_back("go?");
        return stop_after_ < 0 || members_ < stop_after_;
    }
    void BeforeMember() override { steps.push_back("before"); }
    void Member(std::string_view name, const arc::ArcEntry& member) override {
        steps.push_back(std::string(name) + "<" + member.Name + ">");
        ++members_;
    }

    std::vector<std::string> steps;

  private:
    int stop_after_;
    int members_ = 0;
};

std::vector<std::uint8_t> Zip(const std::vector<std::string>& names) {
    std::vector<arc::test::Member> members;
    for (const std::string& name : names) {
        members.push_back({name, "x", 1, arc::test::Stamp(1995, 3, 5, 14, 30, 0), 0x8CDC1683, 0});
    }
    return arc::test::ZipArchive(members, 0);
}

// A directory of x.zip (members a, skip1, skip2, b, skip3), y.zip (skipA, skipB, c) and
// z.zip, which is no archive.
class Archives : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = dos::MakeTestDirectory("tool_core_test");
        ASSERT_FALSE(dir_.empty());
        Write("x.zip", Zip({"a", "skip1", "skip2", "b", "skip3"}));
        Write("y.zip", Zip({"skipA", "skipB", "c"}));
        Write("z.zip", {'n', 'o', '\n'});
    }
    void TearDown() override { dos::RemoveTree(dir_); }

    void Write(const std::string& file, const std::vector<std::uint8_t>& bytes) const {
        std::ofstream(dir_ + file, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }

    // The steps of visiting every archive of the directory, with that many reading threads.
    std::vector<std::string> Visit(TestWork& work, unsigned threads, StepLog& log) const {
        dos::TreeWalk walk(dir_, work, dos::WalkOptions{false, threads});
        dos::WalkEntry entry;
        while (walk.Next(entry)) {
            if (const auto* held = static_cast<const HeldArchive*>(entry.result.get())) {
                work.VisitMembers(*held, walk, entry.name, log);
            }
        }
        return log.steps;
    }

    std::string dir_;  // ends in "/"
};

// Held members: a run of members not kept is one step before the next kept one.
const std::vector<std::string> kHeldSteps = {
    "open x.zip 3", "go?",    "before",   "x.zip<a>", "go?",      "before",
    "go?",          "before", "x.zip<b>", "go?",      "before",   "open y.zip 3",
    "go?",          "before", "go?",      "before",   "y.zip<c>",
};

TEST_F(Archives, HeldMembersAreVisitedInOrderWithAStepForEachRunLeftOut) {
    for (const unsigned threads : {0u, 2u}) {
        TestWork work(kHeldMembers);
        StepLog log;
        EXPECT_EQ(Visit(work, threads, log), kHeldSteps) << threads << " threads";
    }
}

// With room for one member, x.zip does not fit: it is read again, with a step before every
// member. Its member a goes back to the budget at once, so y.zip's c is held.
TEST_F(Archives, AnArchiveThatDoesNotFitIsReadAgainAndGivesItsMembersBack) {
    const std::vector<std::string> want = {
        "open x.zip 3", "go?",    "before", "x.zip<a>", "go?",      "before", "go?",
        "before",       "go?",    "before", "x.zip<b>", "go?",      "before", "open y.zip 3",
        "go?",          "before", "go?",    "before",   "y.zip<c>",
    };
    for (const unsigned threads : {0u, 2u}) {
        TestWork work(1);
        StepLog log;
        EXPECT_EQ(Visit(work, threads, log), want) << threads << " threads";
    }
}

// Held or read again, a visitor that stops is asked nothing more of that archive.
TEST_F(Archives, AVisitEndsWhereTheVisitorStops) {
    const std::vector<std::string> want = {"open x.zip 3", "go?",          "before", "x.zip<a>",
                                           "go?",          "open y.zip 3", "go?"};
    for (const std::int64_t held : {kHeldMembers, std::int64_t{0}}) {
        TestWork work(held);
        StepLog log(1);
        EXPECT_EQ(Visit(work, 0, log), want) << held << " members held";
    }
}

}  // namespace
}  // namespace tools
