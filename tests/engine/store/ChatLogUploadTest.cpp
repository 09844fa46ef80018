// The log upload: the packed log files go to the REST service, and the
// returned uuid is registered with a description of the device and user.
#include <filesystem>

#include "engine/runtime/VQLog.h"
#include "tests/engine/store/ChatEngineFixture.h"

namespace velquo::enginetest {
namespace {

// Runs uploadLog against the fixture's REST peer and judges it by the requests the peer recorded
// on two routes. The set-up points the shared logger at a folder inside the test's work directory
// and writes a line there, so the upload has something to send. The requests are read as soon as
// uploadLog returns, with no wait, so the tests count on the call having made them by then. Both
// tests also require that no .gz file stays in the log folder.
constexpr const char* kArchiveRoute = "/velquo/logger/chatfiles";
constexpr const char* kRegisterRoute = "/velquo/logger/devicelogs";

class ChatLogUploadTest : public ChatEngineTest {
 protected:
  void SetUp() override {
    ChatEngineTest::SetUp();
    // The logger is shared through getInstance, so its earlier path is kept for TearDown to put
    // back.
    previousPath_ = VQLog::getInstance().logPath();
    logDir_ = workDir_ + "/log";
    std::filesystem::create_directories(logDir_);
    VQLog::getInstance().setLogPath(logDir_);
    VQLog::getInstance().infoStream() << "a line for the archive";
  }
  void TearDown() override {
    if (!previousPath_.empty()) VQLog::getInstance().setLogPath(previousPath_);
    ChatEngineTest::TearDown();
  }

  bool archiveLeft() const {
    for (const auto& entry : std::filesystem::directory_iterator(logDir_)) {
      if (entry.path().extension() == ".gz") return true;
    }
    return false;
  }

  std::string previousPath_;
  std::string logDir_;
};

TEST_F(ChatLogUploadTest, UploadedArchiveIsRegisteredAndRemoved) {
  auto& bob = startEngine("bob");
  bob.chat->uploadLog();
  const auto uploads = peer_.requestsTo(kArchiveRoute);
  ASSERT_EQ(uploads.size(), 1u);
  ASSERT_EQ(uploads[0].parts.size(), 1u);
  EXPECT_FALSE(uploads[0].parts[0].content.empty());
  EXPECT_EQ(uploads[0].header("Authorization").rfind("Bearer ", 0), 0u);
  const auto registrations = peer_.requestsTo(kRegisterRoute);
  ASSERT_EQ(registrations.size(), 1u);
  const std::string& body = registrations[0].body;
  for (const char* field : {"\"logfile_uuid\":\"file-1\"", "\"login_username\":\"bob\"",
                            "\"appkey\":\"org#app\"", "\"model\":2", "\"sdk_version\":\"3.1.1\""}) {
    EXPECT_NE(body.find(field), std::string::npos) << field << " in " << body;
  }
  EXPECT_FALSE(archiveLeft());
}

TEST_F(ChatLogUploadTest, ReplyWithoutEntitiesRegistersNothing) {
  auto& bob = startEngine("bob");
  // The reply is a 200 with valid JSON but no entities, so the upload itself is answered while no
  // uuid comes back to register.
  peer_.script(kArchiveRoute, peers::RestReply(200, "{\"uri\":\"x\"}"));
  bob.chat->uploadLog();
  EXPECT_EQ(peer_.requestsTo(kArchiveRoute).size(), 1u);
  EXPECT_TRUE(peer_.requestsTo(kRegisterRoute).empty());
  EXPECT_FALSE(archiveLeft());
}

}  // namespace
}  // namespace velquo::enginetest
