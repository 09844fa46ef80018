// The walk fails on what it should, and holds through what a walk meets.
#include <gtest/gtest.h>

#include "tools/demo/monkey/WalkJudge.h"

namespace {

using monkey::ScreenSeen;
using monkey::WalkJudge;

// What stands before the bar is the reason for the refusal, so the screen's name is read from
// after it.
ScreenSeen refusedOn(const std::string& screen) { return ScreenSeen::fromAnswer("fail no | " + screen + ": a |"); }
ScreenSeen takenOn(const std::string& screen) { return ScreenSeen::fromAnswer("ok " + screen + ": a |"); }

TEST(WalkJudgeTest, ASanitizerReportInTheLogFailsWithTheReportQuoted) {
  for (const char* mark : WalkJudge::kReportMarks) {
    WalkJudge judge;
    EXPECT_EQ(judge.afterLog("app started\nlists loaded\n"), "");
    const std::string report = std::string("==12==") + mark + " on something\n    #0 0x1 in f()\n";
    // The mark comes cut in two by the looks at the log.
    EXPECT_EQ(judge.afterLog("warning: slow\n" + report.substr(0, 10)), "") << mark;
    const std::string why = judge.afterLog(report.substr(10));
    // The quote starts at the line with the mark, leaving out the warning before it, and drops the
    // last newline.
    EXPECT_EQ(why, "a sanitizer report:\n" + report.substr(0, report.size() - 1)) << mark;
  }
}

TEST(WalkJudgeTest, AStepWithNoAnswerFails) {
  WalkJudge judge;
  EXPECT_NE(judge.afterStep(false, ScreenSeen()), "");
}

TEST(WalkJudgeTest, ARunOfRefusalsOnOneScreenFailsAndATakenStepOrAnotherScreenStartsAgain) {
  WalkJudge judge;
  // Starting at 1 stops one refusal short of the limit; the taken step after it must clear the
  // count, or the next loop would fail.
  for (std::size_t i = 1; i < WalkJudge::kMostRefusedInARow; ++i) ASSERT_EQ(judge.afterStep(true, refusedOn("A")), "");
  EXPECT_EQ(judge.afterStep(true, takenOn("A")), "");
  for (std::size_t i = 1; i < WalkJudge::kMostRefusedInARow; ++i) ASSERT_EQ(judge.afterStep(true, refusedOn("A")), "");
  EXPECT_EQ(judge.afterStep(true, refusedOn("B")), "");
  // The refusal on B just above already counts as the first, so this loop starts at 2 and brings
  // the run to 29; the next one is the 30th.
  for (std::size_t i = 2; i < WalkJudge::kMostRefusedInARow; ++i) ASSERT_EQ(judge.afterStep(true, refusedOn("B")), "");
  EXPECT_EQ(judge.afterStep(true, refusedOn("B")), "30 steps in a row were refused on B");
}

TEST(WalkJudgeTest, AHeapThatKeepsGrowingFailsAndOneThatSwingsHolds) {
  constexpr std::size_t kMegabyte = std::size_t{1} << 20;
  WalkJudge swinging;
  // Any two samples in a row include one of 100 MB, so the least of a window stays level despite
  // the peaks.
  for (int i = 0; i < 100; ++i) {
    // A screen that holds much while it shows, then lets it go.
    EXPECT_EQ(swinging.afterHeap((i % 3 == 0 ? 300 : 100) * kMegabyte), "") << i;
  }
  // Readings go 100, 102, 104 and so on. The 25th is 148 MB, and the least of the last five, 140
  // to 148, is the 140 in the message. The cap of 100 ends the loop if the judge never objects.
  WalkJudge growing;
  std::string why;
  int samples = 0;
  while (why.empty() && samples < 100) why = growing.afterHeap((100 + 2 * samples++) * kMegabyte);
  EXPECT_EQ(why,
            "the memory keeps growing: the heap held at least 100 MB over the first samples and at least 140 MB "
            "over the last");
  EXPECT_EQ(samples, 25);
}

TEST(WalkJudgeTest, TheAppMustEndCleanlyWhenQuit) {
  WalkJudge judge;
  EXPECT_EQ(judge.atEnd("exit status 0"), "");
  EXPECT_EQ(judge.atEnd("exit status 23"), "the app did not end cleanly when quit: exit status 23");
  EXPECT_EQ(judge.atEnd("killed by signal 9"), "the app did not end cleanly when quit: killed by signal 9");
}

}  // namespace
