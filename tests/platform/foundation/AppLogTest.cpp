// The app's log writer, against an app's standard error that is not read,
// whose reader has gone, and a process that ends right after its lines.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <future>
#include <initializer_list>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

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

// A sanitizer's report said while a flood of ordinary lines fills the
// app's log, and its standard error is not read: the report has room of
// its own and is written first, whole and in order, before the lines of
// the flood still waiting; the flood's lines past their room are counted.
TEST(AppLogTest, AReportSaidUnderAFloodIsWrittenWholeAndFirst) {
  constexpr std::size_t kFloodLineBytes = 200;
  constexpr int kFloodLines = static_cast<int>(2 * kAppLogMostWaitingBytes / kFloodLineBytes);
  constexpr int kReportLines = 600;
  const auto reportLine = [](int number) { return "    #" + std::to_string(number) + " 0x7f in aFrame report.cpp\n"; };
  SlowlyReadAppLog appLog(SlowlyReadAppLog::End::Pipe, SlowlyReadAppLog::Reading::Later);
  for (int number = 0; number < kFloodLines; ++number) {
    const std::string line = "flood " + std::to_string(number) + " ";
    AppLog::shared().say(line + std::string(kFloodLineBytes - line.size() - 1, 'x') + "\n");
  }
  for (int number = 0; number < kReportLines; ++number) {
    AppLog::shared().say(reportLine(number), AppLog::Worth::Report);
  }
  const std::string log = appLog.finish();

  const std::size_t first = log.find(reportLine(0));
  ASSERT_NE(first, std::string::npos) << "the report's first line";
  std::string report;
  for (int number = 0; number < kReportLines; ++number) report += reportLine(number);
  EXPECT_EQ(log.compare(first, report.size(), report), 0) << "whole, in order, no other line between its lines";
  EXPECT_NE(log.find(AppLog::kDroppedNote, first + report.size()), std::string::npos)
      << "the flood's lines dropped are counted after the report";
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

// Lines said just before the process ends are written, however it ends:
// more of them than the writer writes before the process is gone, unless
// the end waits for them.
TEST_F(AppLogEndTest, LinesSaidJustBeforeTheEndAreWritten) {
  constexpr int kLines = 20000;
  using End = void (*)(int);
  for (const End end : std::initializer_list<End>{std::exit, std::quick_exit}) {
    EXPECT_EXIT(
        {
          for (int number = 0; number < kLines; ++number) AppLog::shared().say(lineNumbered(number));
          end(0);
        },
        ::testing::ExitedWithCode(0), ::testing::Eq(linesUpTo(kLines)));
  }
}

// The death test's standard error, behind a pipe that a thread reads at
// kBytesPerSecond (a slow terminal, a busy journal) until the process
// ends: the lines the app's log writes reach the test as that reader lets
// them. Set up before the first line is said, its end comes after the
// log's.
namespace slowreader {
constexpr std::size_t kReadBytes = 1024;
constexpr auto kPause = std::chrono::milliseconds(10);  // 100 KB/s
int kept = -1;
std::thread* reader = nullptr;

void finish() {
  dup2(kept, STDERR_FILENO);
  reader->join();
}

void start() {
  kept = dup(STDERR_FILENO);
  int ends[2];
  if (pipe(ends) != 0) std::_Exit(3);
  dup2(ends[1], STDERR_FILENO);
  close(ends[1]);
  reader = new std::thread([from = ends[0]] {
    char buffer[kReadBytes];
    for (ssize_t got; (got = read(from, buffer, sizeof buffer)) > 0;) {
      if (write(kept, buffer, static_cast<std::size_t>(got)) != got) std::_Exit(4);
      std::this_thread::sleep_for(kPause);
    }
  });
  std::atexit(finish);
}
}  // namespace slowreader

// The app ends with more lines waiting than its standard error takes
// within the end's bound: its last line says how many never got out, and
// with the lines written they make every line said.
TEST_F(AppLogEndTest, TheLastLineSaysHowManyLinesNeverGotOut) {
  constexpr int kLines = 20000;
  constexpr std::size_t kLineBytes = 50;
  const auto endsWithTheCount = [&](const std::string& log) {
    const std::size_t last = log.rfind(AppLog::kNeverWrittenNote);
    if (last == std::string::npos || log.back() != '\n') return false;
    const long never = std::stol(log.substr(last + std::string(AppLog::kNeverWrittenNote).size()));
    const auto written = std::count(log.begin(), log.begin() + static_cast<long>(last), '\n');
    return last > 0 && log[last - 1] == '\n' && log.find('\n', last) == log.size() - 1 && never > 0 &&
           written + never == kLines;
  };
  EXPECT_EXIT(
      {
        slowreader::start();
        for (int number = 0; number < kLines; ++number) {
          const std::string line = lineNumbered(number);
          AppLog::shared().say(line.substr(0, line.size() - 1) + std::string(kLineBytes - line.size(), ' ') + "\n");
        }
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), ::testing::Truly(endsWithTheCount));
}

}  // namespace
}  // namespace foundation
