// The log upload through the client reports what the server answered.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "engine/runtime/VQError.h"
#include "engine/runtime/VQLog.h"
#include "tests/engine/client/ClientEnvironment.h"
#include "tests/support/Wait.h"

namespace vqsdk::clienttest {
namespace {

constexpr char kArchivePath[] = "/velquo/logger/chatfiles";
constexpr char kRegisterPath[] = "/velquo/logger/devicelogs";

class LogUploadTest : public ClientEnvironment {
 protected:
  // The login comes first because uploadLogToServer() answers 201 to a client that is not logged
  // in.
  std::shared_ptr<VQClient> loggedInWithLog() {
    auto client = loggedIn("alice").client;
    velquo::VQLog::getInstance().infoStream() << "a line for the archive";
    return client;
  }
};

TEST_F(LogUploadTest, UploadedAndRegisteredLogIsASuccess) {
  const auto client = loggedInWithLog();
  EXPECT_EQ(client->uploadLogToServer(), nullptr);
  EXPECT_EQ(peer_.requestsTo(kArchivePath).size(), 1u);
  EXPECT_EQ(peer_.requestsTo(kRegisterPath).size(), 1u);
}

// A refused upload, a reply without the uploaded file's uuid and a refused
// registration each end the upload with an error; only an uploaded file is
// registered.
TEST_F(LogUploadTest, RefusalsReachTheCaller) {
  const auto client = loggedInWithLog();
  const struct {
    const char* path;
    peers::RestReply reply;
    int code;
    // Requests expected at kRegisterPath: 0 when the archive step fails, 1 when the registration
    // itself is refused.
    size_t registrations;
  } cases[] = {
      {kArchivePath, {500, "{}"}, velquo::VQError::FILE_UPLOAD_FAILED, 0},
      {kArchivePath, {200, R"({"entities":[]})"}, velquo::VQError::SERVER_UNKNOWN_ERROR, 0},
      {kRegisterPath, {500, "{}"}, velquo::VQError::SERVER_UNKNOWN_ERROR, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " " + c.reply.body);
    // Without this the second case would count two archive requests instead of one.
    peer_.clearRequests();
    // Only the path under test is scripted. The third case gets as far as registration only
    // because the archive reply scripted by the second case was used up by that one upload.
    peer_.script(c.path, c.reply);
    velquo::VQLog::getInstance().infoStream() << "a line for the archive";
    const VQErrorPtr error = client->uploadLogToServer();
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->code, c.code);
    EXPECT_FALSE(error->errorDescription.empty());
    EXPECT_EQ(peer_.requestsTo(kArchivePath).size(), 1u);
    EXPECT_EQ(peer_.requestsTo(kRegisterPath).size(), c.registrations);
  }

  // Zero stands for no answer yet, so the wait below ends only when the failure block has stored a
  // nonzero code. The success block adds a test failure of its own.
  foundation::Watched<int> failed{0};
  peer_.script(kArchivePath, {503, "{}"});
  client->asyncUploadLogToServer([] { ADD_FAILURE(); }, [&](VQErrorPtr e) { failed.set(e->code); });
  ASSERT_TRUE(supporttest::waitUntil([&] { return failed.get() != 0; }));
  EXPECT_EQ(failed.get(), velquo::VQError::FILE_UPLOAD_FAILED);
}

}  // namespace
}  // namespace vqsdk::clienttest
