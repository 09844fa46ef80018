// The first lines of a process, logged before the log directory is known.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "engine/runtime/VQLog.h"
#include "engine/runtime/VQUtils.h"
#include "tests/support/EnvironmentTest.h"
#include "tests/support/SlowlyReadAppLog.h"
#include "tests/support/TemporaryFolder.h"

namespace velquo {
namespace {

class VQLogStartTest : public supporttest::VirtualTimeTest {};

// Regression: lines logged before setLogPath went to "/velquo.log" at the
// root of the file system.
TEST_F(VQLogStartTest, LinesBeforeTheLogPathWaitForIt) {
  const bool rootFileBefore = VQUtils::fileExists("/velquo.log");
  VQLog& log = VQLog::getInstance();
  log.infoStream() << "early line";
  log.flush();
  if (!rootFileBefore) {
    EXPECT_FALSE(VQUtils::fileExists("/velquo.log"));
  }

  supporttest::TemporaryFolder dir;
  log.setLogPath(dir.path());
  log.infoStream() << "late line";
  log.flush();
  std::ifstream in(dir.path() + "/velquo.log");
  std::stringstream text;
  text << in.rdbuf();
  std::string content = text.str();
  size_t early = content.find("]: early line\n");
  ASSERT_NE(early, std::string::npos) << content;
  EXPECT_LT(early, content.find("]: late line\n"));
}

TEST_F(VQLogStartTest, ConsoleEchoPrintsEachLine) {
  supporttest::TemporaryFolder dir;
  VQLog& log = VQLog::getInstance();
  log.setLogPath(dir.path());
  log.setEnableConsoleLog(true);
  supporttest::SlowlyReadAppLog appLog;
  log.infoStream() << "echoed";
  const std::string printed = appLog.finish();
  log.setEnableConsoleLog(false);
  EXPECT_NE(printed.find("]: echoed\n"), std::string::npos);
}

}  // namespace
}  // namespace velquo
