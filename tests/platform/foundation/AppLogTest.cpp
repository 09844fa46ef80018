// The app's log writer, against an app's standard error that is not read,
// whose reader has gone, and a process that ends right after its lines.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <future>
#include <initializer_list>
#include <sstream>
#include <string>

#include "platform/foundation/AppLog.h"
#include "platform/foundation/Tunables.h"
#include "tests/support/SlowlyReadAppLog.h"
#include "tests/support/Timeouts.h"

namespace foundation {
namespace {

using supporttest::SlowlyReadAppLog;

std::string lineNumbered(int number) { return "line " + std::to_string(number) + "\n"; }

// The lines numbered [0, count), one after another: what a death test's
// standard error is matched against (nothing in them a pattern reads).
std::string linesUpTo(int count) {
  std::string lines;
  for (int number = 0; number < count; ++number) lines += lineNumbered(number);
  return lines;
}

// With the app's standard error not read (its pipe full), lines handed to
// the app's log are taken at once, never waiting on the writing; those past
// its room are dropped. Once the pipe is read again, the lines kept come
// whole and in order, the first ones said, then one line counts the rest,
// then a line said after them.
TEST(AppLogTest, LinesTheAppLogCannotTakeAreDroppedAndCountedInTheirPlace) {
  constexpr std::size_t kLineBytes = 1000;
  constexpr int kLines = static_cast<int>(2 * kAppLogMostWaitingBytes / kLineBytes);
  const auto longLineNumbered = [](int number) {
    std::string line = "line " + std::to_string(number) + " ";
    return line + std::string(kLineBytes - line.size() - 1, 'x') + "\n";
  };
  const std::string after = "said after the drop\n";
  SlowlyReadAppLog appLog(SlowlyReadAppLog::End::Pipe, SlowlyReadAppLog::Reading::Later);
  auto saying = std::async(std::launch::async, [&] {
    for (int number = 0; number < kLines; ++number) AppLog::shared().say(longLineNumbered(number));
  });
  const bool tookAtOnce = saying.wait_for(supporttest::kRoundTripLimit) == std::future_status::ready;
  appLog.startReading();
  saying.wait();
  AppLog::shared().say(after);
  EXPECT_TRUE(tookAtOnce) << "a line waited on the app's standard error";

  std::istringstream lines(appLog.finish());
  int kept = 0;
  long dropped = 0;
  std::string line;
  while (std::getline(lines, line) && line.rfind(AppLog::kDroppedNote, 0) != 0) {
    ASSERT_EQ(line + "\n", longLineNumbered(kept)) << "whole and in order";
    ++kept;
  }
  ASSERT_EQ(line.rfind(AppLog::kDroppedNote, 0), 0u) << "one line counts the lines dropped";
  dropped = std::stol(line.substr(std::string(AppLog::kDroppedNote).size()));
  EXPECT_GT(dropped, 0);
  EXPECT_EQ(kept + dropped, kLines);
  ASSERT_TRUE(std::getline(lines, line));
  EXPECT_EQ(line + "\n", after) << "the note in its place: before what was said after the drop";
}

// A fresh process of its own for each case below, whose standard error the
// test reads, and whose SIGPIPE is as a program's that set nothing.
class AppLogEndTest : public ::testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// The reader of the app's standard error gone (a closed terminal, a log
// collector that exited): the lines are dropped and counted, and the
// process lives on. Once a standard error takes lines again, the count
// comes before the next line.
TEST_F(AppLogEndTest, AStandardErrorWhoseReaderHasGoneEndsNothing) {
  constexpr int kLines = 100;
  EXPECT_EXIT(
      {
        const int kept = dup(STDERR_FILENO);
        int ends[2];
        if (pipe(ends) != 0) std::_Exit(3);
        close(ends[0]);
        dup2(ends[1], STDERR_FILENO);
        close(ends[1]);
        for (int number = 0; number < kLines; ++number) AppLog::shared().say(lineNumbered(number));
        AppLog::shared().drain();
        dup2(kept, STDERR_FILENO);
        AppLog::shared().say("read again\n");
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "lines dropped: " + std::to_string(kLines) + "\nread again\n$");
}

// Lines said just before the process ends are written, however it ends.
TEST_F(AppLogEndTest, LinesSaidJustBeforeTheEndAreWritten) {
  constexpr int kLines = 10;
  using End = void (*)(int);
  for (const End end : std::initializer_list<End>{std::exit, std::quick_exit}) {
    EXPECT_EXIT(
        {
          for (int number = 0; number < kLines; ++number) AppLog::shared().say(lineNumbered(number));
          end(0);
        },
        ::testing::ExitedWithCode(0), "^" + linesUpTo(kLines) + "$");
  }
}

}  // namespace
}  // namespace foundation
