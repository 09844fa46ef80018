// The driver's hold on one app console: an answer that comes after the
// reply time belongs to the command it answers, never to the next one.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>

#include "tests/tools/demo/DriverRunTest.h"
#include "tools/demo/road/AppInstance.h"

namespace {

// Wall-clock seconds the stand-in gets for an answer it gives at once: the
// late command waits this long before the driver gives up on it, so it is
// short, yet roomy for a loaded machine.
constexpr double kReplySeconds = 3.0;
constexpr double kStepSeconds = 1.0;

class AppInstanceTest : public demotest::DriverRunTest {
 protected:
  AppInstanceTest() : DriverRunTest("app-instance-test-") {}

  void SetUp() override {
    DriverRunTest::SetUp();
    std::filesystem::create_directories(folder_);
    gate_ = (folder_ / "gate").string();
    ASSERT_EQ(::mkfifo(gate_.c_str(), 0600), 0);
    app_ = std::make_unique<road::AppInstance>("late", TL_LATE_APP, (folder_ / "home").string(),
                                               (folder_ / "shots").string(), kStepSeconds, kReplySeconds);
    ASSERT_TRUE(app_->start({{"LATE_APP_GATE", gate_}}));
  }
  void TearDown() override {
    app_.reset();
    DriverRunTest::TearDown();
  }

  // Lets the stand-in give its late answer; blocks until it reads the gate.
  void openGate() const { std::ofstream(gate_) << "go\n"; }

  std::string gate_;
  std::unique_ptr<road::AppInstance> app_;
};

// Regression: after an answer timed out, the late answer came with the next
// command, and every answer after it was one command behind.
TEST_F(AppInstanceTest, AnAnswerThatComesLateIsTakenOffBeforeTheNextCommand) {
  EXPECT_EQ(app_->send("show"), "ok show");
  EXPECT_EQ(app_->send("late").rfind("fail", 0), 0u);
  EXPECT_FALSE(app_->answered());
  openGate();

  EXPECT_EQ(app_->send("memory"), "ok memory");
  EXPECT_TRUE(app_->answered());
  EXPECT_EQ(app_->send("show"), "ok show");
  EXPECT_EQ(app_->stop(), "exit status 0");
}

// An answer that never comes ends the app's session: no later command is
// answered by anything but its own failure.
TEST_F(AppInstanceTest, AnAnswerThatNeverComesEndsTheSession) {
  EXPECT_EQ(app_->send("late").rfind("fail", 0), 0u);

  const std::string next = app_->send("memory");
  EXPECT_NE(next.find("session was ended"), std::string::npos) << next;
  EXPECT_FALSE(app_->answered());
  EXPECT_NE(app_->send("show").find("not running"), std::string::npos);
  EXPECT_EQ(app_->stop(), "");
}

}  // namespace
