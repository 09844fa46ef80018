/*
 * Checks how elapsed times are worded and logged, and which values a fresh set of chat options
 * holds. The two meet in the process-wide log: the trace functions write to it subject to its
 * level, and setting the level on the options changes that same log. Tests that touch it therefore
 * set the level they need and flush before their environment goes away.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "engine/runtime/VQChatConfigs.h"
#include "engine/runtime/VQLog.h"
#include "engine/runtime/VQTimeTrace.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/TestEnvironment.h"

namespace velquo {
namespace {

// Trace times are in microseconds.
constexpr int64_t kSecond = 1000000;

TEST(VQTimeTraceTest, ElapsedTextIsPaddedAndCapped) {
  EXPECT_EQ(VQTimeTrace::elapsedText(0, 3 * kSecond + 45000), " 0: 3: 45");
  // The difference is 7200 seconds, or 120 minutes, and the minutes field stops at 59. The start
  // of 10 shows that the difference counts, not the end time.
  EXPECT_EQ(VQTimeTrace::elapsedText(10, 10 + 7200 * kSecond), "59: 0:  0");
  EXPECT_EQ(VQTimeTrace::elapsedText(0, 61 * kSecond + 1000), " 1: 1:  1");
}

TEST(VQTimeTraceTest, LoginLinesAlwaysWrittenOthersOnlyAtDebugLevel) {
  supporttest::TestEnvironment environment;
  VQLog& log = VQLog::getInstance();
  log.setLogPath(environment.home());
  log.setLogLevel(1);
  VQTimeTrace::logChatLogin(0, kSecond);
  VQTimeTrace::logTokenFetched(0, kSecond);
  log.setLogLevel(0);
  VQTimeTrace::logFileUploaded(0, 2 * kSecond, "/tmp/a.jpg", 2048);
  VQTimeTrace::logConversationsLoaded(0, kSecond, 3, 40);
  // Lines are saved by a worker, so the file is read back only after the flush.
  log.flush();
  std::ifstream in(environment.home() + "/velquo.log");
  std::stringstream text;
  text << in.rdbuf();
  std::string content = text.str();
  EXPECT_NE(content.find("]: [chat login time] 0: 1:  0\n"), std::string::npos);
  // The token line was logged at level 1 and is dropped, while the login line logged at that same
  // level is kept.
  EXPECT_EQ(content.find("retrieve token time"), std::string::npos);
  EXPECT_NE(content.find("]: [upload file time] upload file : /tmp/a.jpg size : 2048 time spent :  0: 2:  0\n"),
            std::string::npos);
  EXPECT_NE(content.find("[load all conversations time] time spent on loading all conversations : "
                         "conversation size 3 messages count : 40 with time spent :  0: 1:  0"),
            std::string::npos);
}

TEST(VQChatConfigsTest, FreshOptionsHoldTheDefaults) {
  VQChatConfigs configs("", "/work", "org#app", 0);
  EXPECT_EQ(configs.workPath, "/work");
  EXPECT_EQ(configs.appKey, "org#app");
  EXPECT_EQ(configs.osType, 2);
  EXPECT_TRUE(configs.logPath.empty());
  EXPECT_TRUE(configs.appDataPath.empty());
  EXPECT_TRUE(configs.sdkVersion.empty());
  EXPECT_TRUE(configs.isAutoAcceptGroupInvitation);
  EXPECT_TRUE(configs.isDeleteMessagesWhenExitGroup);
  EXPECT_TRUE(configs.isChatroomOwnerLeaveAllowed);
  EXPECT_TRUE(configs.isDeleteMessagesWhenExitChatRoom);
  EXPECT_FALSE(configs.enableConsoleLog || configs.isSandboxMode || configs.isAutoAcceptFriendInvitation ||
               configs.enableDeliveryAck || configs.usingHttps || configs.sortMessageByServerTime);
  // Stops the test here on null, because the next checks dereference the pointer.
  ASSERT_NE(configs.privateConfigs, nullptr);
  EXPECT_TRUE(configs.privateConfigs->enableDnsConfig);
  EXPECT_EQ(configs.privateConfigs->chatPort, -1);
}

TEST(VQChatConfigsTest, LogLevelGoesToTheLog) {
  supporttest::TestEnvironment environment;
  VQChatConfigs configs("", ".", "org#app", 0);
  configs.setLogLevel(3);
  EXPECT_EQ(VQLog::getInstance().logLevel(), 3);
  // Level 3 keeps the debug stream closed, and going to 0 opens it.
  EXPECT_FALSE(VQLog::getInstance().debugStream().isOpen());
  configs.setLogLevel(0);
  EXPECT_TRUE(VQLog::getInstance().debugStream().isOpen());
  // The log's save worker reads the engine's tunables as it writes: the
  // lines this test ended are written while its environment is in place.
  VQLog::getInstance().flush();
}

}  // namespace
}  // namespace velquo
