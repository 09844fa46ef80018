// The app's log writer for the page processes' lines, against an app's
// standard error that is not read.

#include "platform/services/webview/WebPageAppLog.h"

#include <gtest/gtest.h>

#include <future>
#include <sstream>
#include <string>

#include "tests/platform/services/WebViewTesting.h"
#include "tests/support/Timeouts.h"

namespace services {
namespace {

// With the app's standard error not read (its pipe full), lines handed to
// the app's log are taken at once, never waiting on the writing; those past
// its room are dropped. Once the pipe is read again, the lines kept come
// whole and in order, the first ones said, and one line counts the rest.
TEST(WebPageAppLogTest, LinesTheAppLogCannotTakeAreDroppedAndCountedOnceItTakesLinesAgain) {
  constexpr std::size_t kLineBytes = 1000;
  constexpr int kLines = static_cast<int>(2 * WebPageAppLog::kMostWaitingBytes / kLineBytes);
  const auto lineNumbered = [](int number) {
    std::string line = "line " + std::to_string(number) + " ";
    return line + std::string(kLineBytes - line.size() - 1, 'x') + "\n";
  };
  SlowlyReadAppLog appLog(SlowlyReadAppLog::End::Pipe, SlowlyReadAppLog::Reading::Later);
  auto saying = std::async(std::launch::async, [&] {
    for (int number = 0; number < kLines; ++number) WebPageAppLog::shared().say(lineNumbered(number));
  });
  const bool tookAtOnce = saying.wait_for(supporttest::kRoundTripLimit) == std::future_status::ready;
  appLog.startReading();
  saying.wait();
  EXPECT_TRUE(tookAtOnce) << "a line waited on the app's standard error";

  std::istringstream lines(appLog.finish());
  int kept = 0;
  int notes = 0;
  long dropped = 0;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(WebPageAppLog::kDroppedNote, 0) == 0) {
      ++notes;
      dropped = std::stol(line.substr(std::string(WebPageAppLog::kDroppedNote).size()));
      continue;
    }
    ASSERT_EQ(line + "\n", lineNumbered(kept)) << "whole and in order";
    ++kept;
  }
  EXPECT_EQ(notes, 1);
  EXPECT_GT(dropped, 0);
  EXPECT_EQ(kept + dropped, kLines);
}

}  // namespace
}  // namespace services
