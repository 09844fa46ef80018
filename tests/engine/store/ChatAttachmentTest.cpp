// Attachment uploads before a send, downloads on request and the local
// paths of received attachments.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/engine/store/ChatEngineFixture.h"

namespace velquo::enginetest {
namespace {

// Fills the file with a repeating a to z pattern, so bytes moved or lost in transfer show up in a
// comparison. The stream is a temporary, so it is flushed and closed before the path is returned.
std::string writeFile(const std::string& path, size_t size) {
  std::string bytes(size, 'a');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('a' + i % 26);
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

// Returns the whole file as raw bytes; a file that cannot be opened gives an empty string.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

class ChatAttachmentTest : public ChatEngineTest {
 protected:
  // The receiver is fixed, so a test that expects the message to arrive must start an engine for
  // bob first.
  std::shared_ptr<VQMessage> fileMessage(const ChatEngine& from, const std::string& path) {
    return VQMessage::createSendMessage(
        from.user, "bob", std::make_shared<VQFileMessageBody>(path, VQMessageBodyType::FILE),
        VQChatType::SINGLE);
  }
  static constexpr const char* kUploadPath = "/org/app/chatfiles";
};

TEST_F(ChatAttachmentTest, UploadLimitIsTenMebibytes) {
  auto& alice = startEngine("alice");
  auto& bob = startEngine("bob");
  const struct {
    size_t size;
    bool accepted;
  } cases[] = {{10485760, true}, {10485761, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    const std::string path = writeFile(alice.workPath + "/big" + std::to_string(c.size), c.size);
    // The callback made by the probe points back to it, so the wait below must end before the
    // probe leaves scope.
    CallbackProbe probe;
    auto message = fileMessage(alice, path);
    message->setCallback(probe.make());
    // The peer's request log carries over from one case to the next, so each case compares against
    // its own starting count.
    const size_t uploadsBefore = peer_.requestsTo(kUploadPath).size();
    alice.chat->sendMessage(message);
    ASSERT_TRUE(probe.waitForResult(supporttest::kBulkLimit));
    if (c.accepted) {
      EXPECT_EQ(probe.snapshot(), std::vector<std::string>{"success"});
      EXPECT_EQ(peer_.requestsTo(kUploadPath).size(), uploadsBefore + 1);
      ASSERT_TRUE(bob.recorder.waitForCount("received:" + message->msgId(), 1, supporttest::kBulkLimit));
      // The upload fills in the remote path of the sender's own body; its last part is the key
      // under which the peer holds the bytes.
      auto* body = static_cast<VQFileMessageBody*>(message->bodies()[0].get());
      EXPECT_EQ(peer_.attachment(VQUtils::fileNameFromPath(body->remotePath())).size(), c.size);
    } else {
      // This 401 is the engine's error code, not an HTTP status: the upload count below shows that
      // no request was made.
      EXPECT_EQ(probe.snapshot(), std::vector<std::string>{"error:401"});
      EXPECT_EQ(probe.lastErrorText(), path + " is too big");
      EXPECT_TRUE(storedWithStatus(alice, message, VQMessageStatus::FAILED));
      EXPECT_EQ(peer_.requestsTo(kUploadPath).size(), uploadsBefore);
    }
  }
}

TEST_F(ChatAttachmentTest, RefusedTokenIsRenewedOnceThenTheAttemptFails) {
  auto& alice = startEngine("alice");
  startEngine("bob");
  const std::string path = writeFile(alice.workPath + "/doc.txt", 64);

  // Only one refusal is scripted, so the second upload, made with the renewed token, gets the
  // peer's normal answer.
  peer_.script(kUploadPath, peers::RestReply(401, "{}"));
  CallbackProbe probe;
  auto renewed = fileMessage(alice, path);
  renewed->setCallback(probe.make());
  alice.chat->sendMessage(renewed);
  ASSERT_TRUE(probe.waitForResult());
  EXPECT_EQ(probe.snapshot(), std::vector<std::string>{"success"});
  auto uploads = peer_.requestsTo(kUploadPath);
  ASSERT_EQ(uploads.size(), 2u);
  EXPECT_NE(uploads[0].header("Authorization"), uploads[1].header("Authorization"));
  // Seven characters are skipped because "Bearer " comes before the token.
  EXPECT_TRUE(peer_.tokenValid("alice", uploads[1].header("Authorization").substr(7)));

  // Every try refused: each attempt renews once, the last one reports 402.
  peer_.clearRequests();
  // Six refusals cover three attempts of two uploads each, one before and one after the token
  // renewal.
  for (int i = 0; i < 6; ++i) peer_.script(kUploadPath, peers::RestReply(401, "{}"));
  CallbackProbe failing;
  auto refused = fileMessage(alice, path);
  refused->setCallback(failing.make());
  alice.chat->sendMessage(refused);
  ASSERT_TRUE(failing.waitForResult());
  EXPECT_EQ(failing.snapshot(), std::vector<std::string>{"error:402"});
  EXPECT_EQ(peer_.requestsTo(kUploadPath).size(), 6u);
  EXPECT_TRUE(storedWithStatus(alice, refused, VQMessageStatus::FAILED));
}

TEST_F(ChatAttachmentTest, DownloadBringsTheSentBytesWithForwardProgress) {
  auto& alice = startEngine("alice");
  auto& bob = startEngine("bob");
  const std::string path = writeFile(alice.workPath + "/report.pdf", 3 * 1024 * 1024);
  auto message = fileMessage(alice, path);
  alice.chat->sendMessage(message);
  // The bare prefix matches a message of any id; only one was sent, so the first recorded message
  // is the right one.
  ASSERT_TRUE(bob.recorder.waitForCount("received:", 1));
  auto received = bob.recorder.messagesOf("received").front();
  auto* body = static_cast<VQFileMessageBody*>(received->bodies()[0].get());
  // A file is not fetched on arrival: it stays pending until the download is asked for.
  EXPECT_EQ(body->downloadStatus(), VQDownloadStatus::PENDING);

  CallbackProbe probe;
  received->setCallback(probe.make());
  bob.chat->downloadMessageAttachments(received);
  ASSERT_TRUE(probe.waitForResult());
  EXPECT_EQ(probe.snapshot(), std::vector<std::string>{"success"});
  EXPECT_EQ(body->downloadStatus(), VQDownloadStatus::SUCCEEDED);
  EXPECT_EQ(readFile(body->localPath()), readFile(path));
  // The progress callback appends under this mutex. The lock is held to the end of the test, so
  // snapshot() must not be called below, as it takes the same non-recursive mutex.
  std::lock_guard lock(probe.mutex);
  EXPECT_FALSE(probe.progress.empty());
  EXPECT_TRUE(std::is_sorted(probe.progress.begin(), probe.progress.end()));
  // The sorted check lets equal neighbours pass and this one rules them out, so progress must
  // strictly rise: 10, 40, 40 passes the first and fails here.
  EXPECT_TRUE(std::adjacent_find(probe.progress.begin(), probe.progress.end()) == probe.progress.end());
  // The request went to the REST peer with the token and the share secret.
  const auto requests = peer_.requestsTo(kUploadPath + std::string("/") +
                                         VQUtils::fileNameFromPath(body->remotePath()));
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].header("share-secret"), body->secretKey());
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(requests[0].header("Authorization").rfind("Bearer ", 0), 0u);
}

TEST_F(ChatAttachmentTest, ImageThumbnailIsFetchedOnArrivalAndAsked) {
  auto& alice = startEngine("alice");
  auto& bob = startEngine("bob");
  auto image = std::make_shared<VQImageMessageBody>();
  image->setLocalPath(writeFile(alice.workPath + "/view.png", 500));
  image->setDisplayName("view.png");
  auto message = VQMessage::createSendMessage("alice", "bob", image, VQChatType::SINGLE);
  alice.chat->sendMessage(message);
  ASSERT_TRUE(bob.recorder.waitForCount("received:", 1));
  auto received = bob.recorder.messagesOf("received").front();
  auto* body = static_cast<VQImageMessageBody*>(received->bodies()[0].get());
  // Without a callback the listeners hear the start and the end of the body.
  ASSERT_TRUE(bob.recorder.waitForCount("attachments:0", 2));
  EXPECT_EQ(body->thumbnailDownloadStatus(), VQDownloadStatus::SUCCEEDED);
  const std::string uuid = VQUtils::fileNameFromPath(body->remotePath());
  // The peer's thumbnail content differs from the image bytes, which proves that the thumbnail was
  // fetched and not the full image.
  EXPECT_EQ(readFile(body->thumbnailLocalPath()), "thumbnail:" + uuid);
  EXPECT_EQ(VQUtils::fileNameFromPath(body->thumbnailLocalPath()), "thumb_" + uuid);
  // The full image already has a local path here, named after the remote id with the extension of
  // the sent picture.
  EXPECT_EQ(VQUtils::fileNameFromPath(body->localPath()), uuid + ".png");
}

TEST_F(ChatAttachmentTest, BodiesWithoutAnAttachmentOnTheRestHostReport403WithoutARequest) {
  auto& bob = startEngine("bob");
  const struct {
    const char* name;
    std::shared_ptr<VQMessageBody> body;
  } cases[] = {
      {"text", std::make_shared<VQTextMessageBody>("t")},
      {"file not uploaded", std::make_shared<VQFileMessageBody>(VQMessageBodyType::FILE)},
      {"host without a path", [] {
         auto file = std::make_shared<VQFileMessageBody>(VQMessageBodyType::FILE);
         file->setRemotePath("http://elsewhere.example");
         file->setLocalPath("/tmp/unused");
         return file;
       }()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The message is built locally as a received one, so no sender engine is needed.
    auto message = VQMessage::createReceiveMessage("alice", "bob", c.body, VQChatType::SINGLE, "9");
    CallbackProbe probe;
    message->setCallback(probe.make());
    // Emptying the log first lets the check below cover requests to every path, not just the
    // attachment's.
    peer_.clearRequests();
    bob.chat->downloadMessageThumbnail(message);
    ASSERT_TRUE(probe.waitForResult());
    EXPECT_EQ(probe.snapshot(), std::vector<std::string>{"error:403"});
    EXPECT_TRUE(peer_.requests().empty());
  }
}

TEST_F(ChatAttachmentTest, HostileNamesStayInsideTheConversationFolder) {
  auto& bob = startEngine("bob");
  // Normalised because the paths compared with it below are normalised too.
  const std::string appData = std::filesystem::path(bob.workPath + "/appdata").lexically_normal();
  const struct {
    std::string conversation;
    std::string remote;
    std::string display;
  } cases[] = {
      {"alice", "http://h/chatfiles/..", "x"},
      {"alice", "http://h/chatfiles/file-1", "a./../../../evil"},
      {"alice", "http://h/chatfiles/.", ""},
      {"alice", "http://h/chatfiles/x\\..\\..\\y", "n.jpg"},
      {"../../etc", "http://h/chatfiles/file-2", "n.jpg"},
      {"..", "http://h/chatfiles/file-3", "n.jpg"},
      {"a/b", "http://h/chatfiles/file-4", "n.jpg"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.conversation + " " + c.remote + " " + c.display);
    auto image = std::make_shared<VQImageMessageBody>();
    image->setRemotePath(c.remote);
    image->setThumbnailRemotePath(c.remote);
    image->setDisplayName(c.display);
    auto message = VQMessage::createReceiveMessage("alice", "bob", image, VQChatType::GROUP, "1");
    message->setConversationId(c.conversation);
    bob.chat->assignAttachmentLocalPaths(*message);
    for (const std::string& path : {image->localPath(), image->thumbnailLocalPath()}) {
      // An empty path names no file, so nothing can land outside the folder.
      if (path.empty()) continue;
      const std::filesystem::path normal = std::filesystem::path(path).lexically_normal();
      // The conversation id is deliberately left unnormalised. For "../../etc" the folder keeps
      // its dots while the normalised path has none, so only empty paths can pass; for "a/b" a
      // path directly inside that folder passes.
      const std::string folder = appData + "/bob/" + c.conversation + "/";
      EXPECT_EQ(normal.string().rfind(folder, 0), 0u) << path;
      // The prefix check alone would accept a file in a subfolder; this one requires it to lie
      // directly in the conversation folder.
      EXPECT_EQ(normal.parent_path().string() + "/", folder) << path;
    }
  }
}

}  // namespace
}  // namespace velquo::enginetest
