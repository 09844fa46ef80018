#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <fstream>

#include "StoreFixture.h"

namespace velquo {
namespace {

using enginetest::sqlValue;

class DatabaseMessagesTest : public enginetest::StoreTest {
 protected:
  void SetUp() override { ASSERT_EQ(store->open("me").code, 0); }
  std::string row(const std::string& sql) { return sqlValue(dbPath("me"), sql); }
};

TEST_F(DatabaseMessagesTest, InsertStoresEveryColumnAndDeliveringAsPending) {
  auto message = textMessage("m1", "bob", "bob", 1000);
  message->setServerTime(2000);
  message->setStatus(VQMessageStatus::DELIVERING);
  message->setIsListened(true);
  ASSERT_TRUE(store->insertMessage(message));
  EXPECT_EQ(message->status(), VQMessageStatus::DELIVERING);
  EXPECT_EQ(row("SELECT msgid||','||msgtime||','||msgdirection||','||conversation||','||isread||','"
                "||isacked||','||isdelivered||','||islistened||','||status||','||msgtype||','||"
                "bodytype||','||servertime FROM message"),
            "m1,1000,1,bob,0,0,0,1,0,0,0,2000");
  EXPECT_EQ(row("SELECT msgbody FROM message"), message->toJson(true));

  // An update stores the status unchanged and never the direction.
  message->setMsgDirection(VQMessageDirection::SEND);
  message->setIsRead(true);
  ASSERT_TRUE(store->updateMessage(message));
  EXPECT_EQ(row("SELECT status||','||msgdirection||','||isread FROM message"), "1,1,1");
  EXPECT_TRUE(store->updateMessage(textMessage("nobody", "x", "x", 1)));
}

// Caps the size any file of the process may grow to, for the object's life;
// a write past it fails (EFBIG) instead of raising SIGXFSZ.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) : oldHandler_(std::signal(SIGXFSZ, SIG_IGN)) {
    getrlimit(RLIMIT_FSIZE, &old_);
    rlimit limit = old_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, oldHandler_);
  }

 private:
  rlimit old_{};
  void (*oldHandler_)(int);
};

// With write-ahead logging the rows reach the file only when the batch
// commits, so a disk that fills up fails the commit itself: the batch is
// reported failed, nothing of it is stored, and the store goes on working.
TEST_F(DatabaseMessagesTest, FailedCommitOfABatchIsReportedAndStoresNothing) {
  VQMessageList batch;
  for (int i = 0; i < 40; ++i) {
    batch.push_back(textMessage("big" + std::to_string(i), "bob", "bob", i, std::string(20000, 'x')));
  }
  uintmax_t largest = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path() + "/velquoDB")) {
    largest = std::max(largest, entry.file_size());
  }
  {
    FileSizeLimit limit(largest + 64 * 1024);
    EXPECT_FALSE(store->insertMessages(batch));
  }
  EXPECT_EQ(store->loadMessage("big0"), nullptr);
  EXPECT_EQ(row("SELECT count(*) FROM message"), "0");

  ASSERT_TRUE(store->insertMessages({textMessage("after", "bob", "bob", 100)}));
  EXPECT_EQ(row("SELECT group_concat(msgid) FROM message"), "after");
}

// A batch is all or nothing: one row that fails undoes the rows before it.
TEST_F(DatabaseMessagesTest, BatchWithAFailingRowStoresNothing) {
  enginetest::sqlRun(dbPath("me"),
               "CREATE TRIGGER refuse AFTER INSERT ON message WHEN NEW.msgid = 'bad' "
               "BEGIN SELECT RAISE(ABORT, 'refused'); END;");
  EXPECT_FALSE(store->insertMessages({textMessage("ok1", "bob", "bob", 1), textMessage("bad", "bob", "bob", 2),
                                      textMessage("ok2", "bob", "bob", 3)}));
  EXPECT_EQ(row("SELECT count(*) FROM message"), "0");
  EXPECT_EQ(store->loadMessage("ok1"), nullptr);
}

TEST_F(DatabaseMessagesTest, ASecondInsertOfAnIdKeepsTheFirstRowAndObject) {
  auto first = textMessage("m1", "bob", "bob", 1, "first");
  auto second = textMessage("m1", "bob", "bob", 2, "second");
  ASSERT_TRUE(store->insertMessage(first));
  ASSERT_TRUE(store->insertMessage(second));
  EXPECT_EQ(row("SELECT count(*)||','||msgtime FROM message"), "1,1");
  EXPECT_EQ(store->loadMessage("m1"), first);
}

TEST_F(DatabaseMessagesTest, LoadsReturnTheLiveObjectUntilNobodyHoldsIt) {
  store->insertMessage(textMessage("m1", "bob", "bob", 1));  // nobody keeps it
  auto loaded = store->loadMessage("m1");
  ASSERT_TRUE(loaded);
  EXPECT_EQ(store->loadMessage("m1"), loaded);
  loaded->setIsRead(true);  // changed in memory, not yet written
  EXPECT_TRUE(store->loadMessage("m1")->isRead());
  loaded.reset();
  auto fresh = store->loadMessage("m1");
  EXPECT_FALSE(fresh->isRead());
  EXPECT_EQ(static_cast<VQTextMessageBody&>(*fresh->bodies()[0]).text(), "hello");
  EXPECT_EQ(fresh->msgDirection(), VQMessageDirection::RECEIVE);
  EXPECT_EQ(fresh->status(), VQMessageStatus::SUCCEEDED);

  // A second object for a live id is not cached.
  auto other = textMessage("m1", "bob", "bob", 1);
  store->cacheMessage(other);
  EXPECT_EQ(store->loadMessage("m1"), fresh);
  EXPECT_FALSE(store->messageExists("nothing"));
  EXPECT_TRUE(store->messageExists("m1"));
}

// A storm of messages nobody keeps leaves no entry per message behind, while
// the messages still held stay cached.
TEST_F(DatabaseMessagesTest, CacheDropsEntriesOfMessagesNoLongerHeld) {
  auto held = textMessage("held", "bob", "bob", 1);
  ASSERT_TRUE(store->insertMessage(held));
  constexpr size_t kPages = 4;
  constexpr size_t kPerPage = 100;
  static_assert(kPages * kPerPage >= 4 * VQDatabase::kMessageCacheSweepMin, "a storm: several sweeps' worth");
  for (size_t page = 0; page < kPages; ++page) {
    VQMessageList messages;
    for (size_t i = 0; i < kPerPage; ++i) {
      messages.push_back(textMessage("s" + std::to_string(page * kPerPage + i), "room", "room", 2));
    }
    ASSERT_TRUE(store->insertMessages(messages));
  }
  EXPECT_EQ(row("SELECT count(*) FROM message"), std::to_string(kPages * kPerPage + 1));
  // Within twice the messages held at once: a page and the one kept.
  EXPECT_LE(store->messageCacheSize(), 2 * (kPerPage + 1));
  EXPECT_EQ(store->cachedMessage("held"), held);
  EXPECT_EQ(store->loadMessage("held"), held);
}

// Messages stored and let go one by one, as a room's hearts are, keep no
// more than a few entries (and the memory of their messages) at any time.
TEST_F(DatabaseMessagesTest, MessagesLetGoOneByOneKeepAFewEntries) {
  constexpr size_t kHearts = 200;
  // A few dozen messages' memory, not one entry per heart.
  constexpr size_t kFewEntries = 32;
  for (size_t i = 0; i < kHearts; ++i) {
    ASSERT_TRUE(store->insertMessage(textMessage("heart" + std::to_string(i), "room", "room", 2)));
    ASSERT_LE(store->messageCacheSize(), kFewEntries) << "after heart " << i;
  }
}

TEST_F(DatabaseMessagesTest, RemovingAHeldMessageSilencesItsCallback) {
  auto message = textMessage("m1", "bob", "bob", 1);
  store->insertMessage(message);
  VQCallbackObserverHandle handle;
  bool called = false;
  message->setCallback(std::make_shared<VQCallback>(
      handle, [&] { return called = true; }, [](std::shared_ptr<VQError>) { return true; }));
  ASSERT_TRUE(store->removeMessage("m1"));
  EXPECT_EQ(row("SELECT count(*) FROM message"), "0");
  EXPECT_FALSE(store->messageExists("m1"));
  message->callback()->onSuccess();
  EXPECT_FALSE(called);
  EXPECT_EQ(message->msgId(), "m1");
}

TEST_F(DatabaseMessagesTest, MarkingAndRenamingUpdateRowsAndLiveObjects) {
  auto a = textMessage("a", "bob", "bob", 1);
  auto b = textMessage("b", "bob", "bob", 2);
  store->insertMessages({a, b, textMessage("c", "eve", "eve", 3)});
  ASSERT_TRUE(store->markMessageAsRead("a", true));
  EXPECT_FALSE(a->isRead());  // the caller sets the object's flag
  ASSERT_TRUE(store->markAllMessagesAsRead("bob", true));
  EXPECT_TRUE(b->isRead());
  EXPECT_EQ(row("SELECT group_concat(msgid||isread) FROM message"), "a1,b1,c0");

  ASSERT_TRUE(store->updateMessageId("a", "server-a"));
  EXPECT_EQ(store->cachedMessage("server-a"), a);
  EXPECT_EQ(store->cachedMessage("a"), nullptr);
  EXPECT_FALSE(store->updateMessageId("b", "server-a"));  // ids are unique
  EXPECT_EQ(store->cachedMessage("b"), b);
}

TEST_F(DatabaseMessagesTest, LatestMessageFromOthersSkipsTheUsersOwn) {
  auto mine = textMessage("m2", "me", "bob", 2);
  store->insertMessages({textMessage("m1", "bob", "bob", 1), mine});
  EXPECT_EQ(store->latestMessage("bob"), mine);
  EXPECT_EQ(store->latestMessageFromOthers("bob")->msgId(), "m1");
  store->insertMessage(textMessage("x", "me", "solo", 1));
  EXPECT_EQ(store->latestMessageFromOthers("solo"), nullptr);
}

// Pages next to a message over times 1..5 (and a tie at 4).
TEST_F(DatabaseMessagesTest, PagesNextToAMessage) {
  for (int t = 1; t <= 5; ++t) {
    store->insertMessage(textMessage("t" + std::to_string(t), "bob", "bob", t));
  }
  store->insertMessage(textMessage("tie4", "bob", "bob", 4));
  store->insertMessage(textMessage("other", "eve", "eve", 3));
  struct Case {
    const char* reference;
    int count;
    int direction;
    std::vector<std::string> expected;
  } cases[] = {
      {"t4", 2, 0, {"t2", "t3"}}, {"t2", 2, 1, {"t3", "t4"}}, {"t2", 3, 1, {"t3", "t4", "tie4"}},
      {"tie4", 5, 1, {"t5"}},  // the time is compared strictly
      {"t1", 5, 0, {}},           {"", 2, 0, {"tie4", "t5"}}, {"", 2, 1, {}},
      {"unknown", 2, 0, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ids(store->loadMoreConversationMessages("bob", c.reference, c.count, c.direction)),
              c.expected)
        << c.reference << " " << c.direction;
  }
  EXPECT_TRUE(store->loadMoreConversationMessages("", "", 5, 0).empty());
}

TEST_F(DatabaseMessagesTest, FilesAreDeletedOnlyInsideTheConversationFolder) {
  const std::string folder = pathUtil->appDataPath("me", "bob");
  const std::string inside = folder + "/photo.jpg";
  const std::string outside = dir.path() + "/keep.jpg";
  const std::string climbing = folder + "/../../keep2.jpg";
  for (const auto& path : {inside, outside, dir.path() + "/keep2.jpg"}) std::ofstream(path) << "x";

  auto image = std::make_shared<VQImageMessageBody>();
  image->setLocalPath(inside);
  image->setThumbnailLocalPath(outside);
  auto file = std::make_shared<VQFileMessageBody>(climbing, VQMessageBodyType::FILE);
  auto message = textMessage("m1", "bob", "bob", 1);
  message->addBody(image);
  message->addBody(file);
  store->removeMessageFiles(message);
  EXPECT_FALSE(std::filesystem::exists(inside));
  EXPECT_TRUE(std::filesystem::exists(outside));
  EXPECT_TRUE(std::filesystem::exists(dir.path() + "/keep2.jpg"));
}

TEST_F(DatabaseMessagesTest, RemovingAConversationDeletesItsFolderButNeverAParent) {
  const std::string folder = pathUtil->appDataPath("me", "bob");
  store->insertMessages({textMessage("m1", "bob", "bob", 1), textMessage("m2", "eve", "eve", 1)});
  ASSERT_TRUE(store->removeConversationMessages("bob"));
  EXPECT_FALSE(std::filesystem::exists(folder));
  EXPECT_EQ(row("SELECT group_concat(msgid) FROM message"), "m2");

  const std::string userFolder = dir.path() + "/appdata/me";
  std::filesystem::create_directories(userFolder + "/eve");
  for (const char* id : {"..", ".", "../me", "a/b"}) {
    store->removeConversationMessages(id);
    EXPECT_TRUE(std::filesystem::exists(userFolder + "/eve")) << id;
  }
}

}  // namespace
}  // namespace velquo
