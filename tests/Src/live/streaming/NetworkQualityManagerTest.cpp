// The network diagnosis report against 127.0.0.1 and an unresolvable name,
// with the local object store for the token and the timed upload.

#include "Src/live/streaming/NetworkQualityManager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/RunLoop.h"
#include "tests/support/TestEnvironment.h"
#include "tests/peers/objectstore/ObjectStore.h"
#include "tests/support/Wait.h"

namespace {

using testing::EndsWith;
using testing::HasSubstr;

constexpr double kDeadlineSeconds = 3;
constexpr double kStepTimeoutSeconds = 0.5;
// Real seconds a run may take in all: the deadline, the token and the upload
// (slower in a slower build).
constexpr double kRunLimitSeconds = kDeadlineSeconds + supporttest::scaledSeconds(5);
constexpr supporttest::Limit kRunLimit{static_cast<long>(kRunLimitSeconds * 1000)};
constexpr int kUploadAnswerDelayMs = 500;

class NetworkQualityManagerTest : public testing::Test {
 protected:
  NetworkQualityManagerTest() {
    EXPECT_TRUE(store.start());
    // The upload's answer waits, so the test moves the clock while it is on
    // its way; the store wakes the main loop when the bytes are in.
    store.setUploadDelayMs(kUploadAnswerDelayMs);
    store.setStoredObserver([] { foundation::RunLoop::main().wake(); });
    std::string folder = foundation::Bundle::resourcePath();
    foundation::FileManager::createDirectoryAtPath(folder);
    std::ofstream(folder + "/land_bg.png", std::ios::binary) << std::string(2048, 'p');
    NetworkQualitySettings settings;
    settings.uploadTokenURL = store.origin() + "/uptoken";
    settings.uploadURL = store.origin() + "/";
    settings.diagnosis.deadlineSeconds = kDeadlineSeconds;
    settings.diagnosis.stepTimeoutSeconds = kStepTimeoutSeconds;
    settings.diagnosis.tcpPort = std::stoi(store.origin().substr(store.origin().rfind(':') + 1));
    settings.diagnosis.connectCount = 2;
    settings.diagnosis.pingCount = 2;
    settings.diagnosis.maxHops = 2;
    manager = std::make_shared<NetworkQualityManager>(settings);
  }

  void start(const std::string& domain) {
    manager->startNetDiagnosisWithDomain(domain, [this](const std::string& log) {
      logs.push_back(log);
    });
  }

  // Waits for the upload to reach the store, moves the clock by the upload's
  // time, then waits for the report.
  bool finishWithUploadTaking(double seconds) {
    if (!supporttest::waitUntil([&] { return !store.stored().empty() || !logs.empty(); }, kRunLimit)) {
      return false;
    }
    env.clock().advance(seconds);
    return supporttest::waitUntil([&] { return !logs.empty(); }, kRunLimit);
  }

  supporttest::TestEnvironment env;
  peers::ObjectStore store;
  std::shared_ptr<NetworkQualityManager> manager;
  std::vector<std::string> logs;
};

TEST_F(NetworkQualityManagerTest, LocalHostReportEndsWithTheTimedUpload) {
  auto started = std::chrono::steady_clock::now();
  start("127.0.0.1");
  ASSERT_TRUE(finishWithUploadTaking(1.234));
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(), kRunLimitSeconds);
  foundation::RunLoop::main().runUntilIdle();
  ASSERT_EQ(logs.size(), 1u);
  const std::string& log = logs[0];
  EXPECT_THAT(log, HasSubstr("App code: QNNetTest\nApp name: 网络诊断\nApp version: 1.0.1\nUser id: Qiniu\n"));
  EXPECT_THAT(log, HasSubstr("Domain: 127.0.0.1\n"));
  EXPECT_THAT(log, HasSubstr("DNS 127.0.0.1: 127.0.0.1"));
  EXPECT_THAT(log, HasSubstr("TCP connect 127.0.0.1:"));
  EXPECT_THAT(log, HasSubstr("Ping 127.0.0.1 #1: "));
  EXPECT_THAT(log, HasSubstr("Route to 127.0.0.1:\n  1 127.0.0.1 "));
  EXPECT_THAT(log, EndsWith("End diagnosis\n七牛云上传:成功\n文件大小:457KB\n所用时间:1234 ms\n\n\n"));
  ASSERT_EQ(store.stored().size(), 1u);
  EXPECT_EQ(store.stored().begin()->second, std::string(2048, 'p'));
}

TEST_F(NetworkQualityManagerTest, UnresolvableNameStillReportsWithinTheDeadline) {
  auto started = std::chrono::steady_clock::now();
  start("no-such-host.invalid");
  ASSERT_TRUE(finishWithUploadTaking(0.05));
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(), kRunLimitSeconds);
  foundation::RunLoop::main().runUntilIdle();
  ASSERT_EQ(logs.size(), 1u);
  EXPECT_THAT(logs[0], HasSubstr("DNS no-such-host.invalid: "));
  EXPECT_THAT(logs[0], testing::Not(HasSubstr("TCP connect")));
  EXPECT_THAT(logs[0], EndsWith("七牛云上传:成功\n文件大小:457KB\n所用时间:50 ms\n\n\n"));
}

TEST_F(NetworkQualityManagerTest, FailedTokenUploadsWithoutOneAndReportsTheRefusal) {
  store.failTokenRequests(500);
  start("127.0.0.1");
  ASSERT_TRUE(supporttest::waitUntil([&] { return !logs.empty(); }, kRunLimit));
  foundation::RunLoop::main().runUntilIdle();
  ASSERT_EQ(logs.size(), 1u);
  EXPECT_THAT(logs[0], EndsWith("七牛云上传:失败\n文件大小:457KB\n失败原因:bad token\n\n\n"));
  EXPECT_TRUE(store.stored().empty());
}

}  // namespace
