/*
 * Exercises the message model directly, without a store. The body tests build attachments by hand
 * and check how path, length and download status affect each other, using real files in a
 * temporary folder where a size matters. The id and factory tests first set the environment's
 * clock, so generated ids and timestamps can be compared with exact numbers.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "StoreFixture.h"
#include "engine/store/VQMessage.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/TestEnvironment.h"

namespace velquo {
namespace {

// The temporary stream is destroyed at the end of the statement, which flushes and closes the
// file, so its full size is on disk before a body measures it.
void writeFile(const std::string& path, size_t bytes) {
  std::ofstream(path) << std::string(bytes, 'x');
}

TEST(MessageBodyTest, FileBodyTakesDisplayNameFromLastSeparator) {
  struct Case {
    const char* path;
    const char* name;
  } cases[] = {{"/a/b/c.jpg", "c.jpg"}, {"c.jpg", "c.jpg"}, {"C:\\dir\\d.png", "d.png"}};
  for (const auto& c : cases) {
    VQFileMessageBody body(c.path, VQMessageBodyType::FILE);
    EXPECT_EQ(body.displayName(), c.name) << c.path;
    EXPECT_EQ(body.localPath(), c.path);
    // Missing file: no length, but the attachment counts as at hand.
    EXPECT_EQ(body.fileLength(), 0);
    EXPECT_EQ(body.downloadStatus(), VQDownloadStatus::SUCCEEDED);
  }
}

TEST(MessageBodyTest, SucceededStatusMeasuresOnlyAnUnknownLength) {
  supporttest::TemporaryFolder dir;
  const std::string path = dir.path() + "/f.bin";
  writeFile(path, 7);

  VQFileMessageBody known;
  known.setLocalPath(path);
  // Differs from the 7 bytes on disk on purpose: reading back 5 shows that a length already set is
  // not measured again.
  known.setFileLength(5);
  known.setDownloadStatus(VQDownloadStatus::SUCCEEDED);
  EXPECT_EQ(known.fileLength(), 5);

  VQFileMessageBody unknown;
  unknown.setLocalPath(path);
  // The file already exists with 7 bytes, so a length of 0 here shows that these statuses do not
  // trigger measuring.
  for (int status : {VQDownloadStatus::FAILED, VQDownloadStatus::DOWNLOADING}) {
    unknown.setDownloadStatus(status);
    EXPECT_EQ(unknown.fileLength(), 0);
  }
  unknown.setDownloadStatus(VQDownloadStatus::SUCCEEDED);
  EXPECT_EQ(unknown.fileLength(), 7);

  VQImageMessageBody image;
  image.setThumbnailLocalPath(path);
  image.setThumbnailDownloadStatus(VQDownloadStatus::SUCCEEDED);
  EXPECT_EQ(image.thumbnailFileLength(), 7);
  // The constructor that takes a path measures at once, with no status call.
  EXPECT_EQ(VQFileMessageBody(path, VQMessageBodyType::FILE).fileLength(), 7);
}

TEST(MessageBodyTest, EmptyBodiesStartUnsetAndPending) {
  VQLocationMessageBody location;
  // Lies outside the valid ranges of ±90 and ±180 degrees, so an unset position cannot be confused
  // with a real one, as 0, 0 could be.
  EXPECT_EQ(location.latitude(), -999.0);
  EXPECT_EQ(location.longitude(), -999.0);
  EXPECT_EQ(location.type(), VQMessageBodyType::LOCATION);
  VQImageMessageBody image;
  VQVideoMessageBody video;
  EXPECT_EQ(image.downloadStatus(), VQDownloadStatus::PENDING);
  EXPECT_EQ(image.thumbnailDownloadStatus(), VQDownloadStatus::PENDING);
  EXPECT_EQ(video.downloadStatus(), VQDownloadStatus::PENDING);
  EXPECT_EQ(video.thumbnailDownloadStatus(), VQDownloadStatus::PENDING);
  EXPECT_EQ(VQVoiceMessageBody("/x/v.amr", 3).type(), VQMessageBodyType::VOICE);
  EXPECT_EQ(VQVoiceMessageBody("/x/v.amr", 3).duration(), 3);
}

class MessageIdTest : public ::testing::Test {
 protected:
  void SetUp() override { environment.clock().setNow(1500000000.0); }
  supporttest::TestEnvironment environment;
};

TEST_F(MessageIdTest, IdsOfOneMillisecondDifferInCounterDigits) {
  // An id is the time in milliseconds times 10000, plus ten times a counter from 0 to 999, plus a
  // last digit that the divisions by 10 drop. Counter 42 gives base + 420 to base + 429, and (id -
  // base) / 10 is 42 again.
  const int64_t base = 1500000000000LL * 10000;
  std::set<std::string> seen;
  int64_t first = std::stoll(VQMessage::generateMessageId());
  ASSERT_GE(first, base);
  // Read from the first id, not assumed to be 0, so ids generated earlier in the process do not
  // matter.
  int firstCounter = static_cast<int>((first - base) / 10);
  for (int i = 1; i < 1000; ++i) {
    const int64_t id = std::stoll(VQMessage::generateMessageId());
    // The counter wraps: from a first value of 998, the third id after it has (998 + 3) % 1000 =
    // 1.
    EXPECT_EQ((id - base) / 10, (firstCounter + i) % 1000);
    seen.insert(std::to_string(id));
  }
  EXPECT_EQ(seen.size(), 999u);
  // The 1000th id after the first repeats its counter digits.
  EXPECT_EQ((std::stoll(VQMessage::generateMessageId()) - base) / 10, firstCounter);
}

TEST_F(MessageIdTest, FactoriesSetDirectionStatusAndConversation) {
  auto body = std::make_shared<VQTextMessageBody>("hi");
  auto sent = VQMessage::createSendMessage("me", "bob", body, VQChatType::SINGLE);
  EXPECT_EQ(sent->status(), VQMessageStatus::PENDING);
  EXPECT_EQ(sent->msgDirection(), VQMessageDirection::SEND);
  EXPECT_TRUE(sent->isRead());
  EXPECT_EQ(sent->conversationId(), "bob");
  EXPECT_EQ(sent->serverTime(), sent->timestamp());
  EXPECT_EQ(sent->timestamp(), 1500000000000LL);
  EXPECT_FALSE(sent->msgId().empty());

  // A null body leaves the list empty, and the conversation is the sender's name even for a group
  // chat.
  auto received = VQMessage::createReceiveMessage("bob", "me", nullptr, VQChatType::GROUP, "m1");
  EXPECT_EQ(received->msgId(), "m1");
  EXPECT_EQ(received->status(), VQMessageStatus::SUCCEEDED);
  EXPECT_EQ(received->msgDirection(), VQMessageDirection::RECEIVE);
  EXPECT_FALSE(received->isRead());
  EXPECT_EQ(received->conversationId(), "bob");
  EXPECT_TRUE(received->bodies().empty());
  EXPECT_FALSE(VQMessage::createReceiveMessage("bob", "me", nullptr, 0, "")->msgId().empty());

  received->addBody(nullptr);
  EXPECT_TRUE(received->bodies().empty());
}

TEST(MessageTest, SettingAnAttributeAgainChangesTheSharedObject) {
  VQMessage message("m", VQChatType::SINGLE);
  message.setAttribute("n", 5);
  // Copies the map but not the attributes its entries point to.
  auto before = message.ext();
  message.setAttribute("n", "x");
  auto after = message.ext();
  ASSERT_EQ(after.size(), 1u);
  EXPECT_EQ(after.at("n")->type(), 11);
  EXPECT_EQ(after.at("n")->stringValue(), "x");
  // The earlier copy shares the attribute object and sees the change.
  EXPECT_EQ(before.at("n")->type(), 11);
}

}  // namespace
}  // namespace velquo
