// The glue's conversation, black-list, group, sound and local-notification
// helpers against the glue's own engine and the local server.
#include <gtest/gtest.h>

#include <algorithm>

#include "Src/ui/PopNewView.h"
#include "engine/client/VQContactManager.h"
#include "engine/client/VQGroupManager.h"
#include "platform/av/NullAudioSink.h"
#include "platform/av/Vibrator.h"
#include "platform/foundation/Bundle.h"
#include "tests/engine/client/ChatEnvironment.h"
#include "tests/platform/av/WavFile.h"
#include "tests/Src/live/session/LiveSessionEnvironment.h"
#include "tests/support/Wait.h"

namespace livetest {
namespace {

// Logs in an app user whose engine account is alice, then calls the glue's helpers and checks
// their answers, the engine's conversation store or what the local server holds. Many
// conversations are built by inserting messages straight into that store through chat_, so
// sorting, filtering and counting need no traffic. Operations that answer through a block often
// collect results in a vector, whose size tells the test when to go on. Tests that depend on group
// settings or request counts call settleLoginWrites first, and those about spacing move the
// environment's clock by hand.
class ConversationOperationsTest : public LiveSessionEnvironment {
 protected:
  void SetUp() override {
    LiveSessionEnvironment::SetUp();
    // The log observes posts from its construction on, so it has to exist before appLogin; the one
    // state it then hears marks the end of the engine log-in.
    LoginStateLog log;
    appLogin("7", "amy", "alice");
    ASSERT_TRUE(supporttest::waitUntil([&] { return log.states.size() == 1; }));
    chat_ = glueClient_->chatManager();
  }

  // A conversation with one received message at `timeMs` (none for a
  // negative time) and the given extension.
  vqsdk::VQConversationPtr conversation(const std::string& id, int64_t timeMs, const Value& ext = Value(),
                                        int type = vqsdk::VQConversationTypeChat) {
    auto conversation = chat_->getConversation(id, type, true);
    // Time 0 still adds a message; only a negative time leaves the conversation empty, which the
    // sort and preview tests use.
    if (timeMs >= 0) addMessage(*conversation, std::make_shared<vqsdk::VQTextMessageBody>("m"), timeMs);
    if (!ext.isNull()) conversation->setExt(ext);
    return conversation;
  }

  static void addMessage(vqsdk::VQConversation& conversation, std::shared_ptr<vqsdk::VQMessageBody> body,
                         int64_t timeMs) {
    auto message = std::make_shared<vqsdk::VQMessage>(conversation.conversationId(), "bob", "alice",
                                                      std::move(body), Value());
    message->setDirection(vqsdk::VQMessageDirectionReceive);
    // Unread and received, so that the message adds to the unread counts checked below.
    message->setIsRead(false);
    message->setChatType(conversation.type());
    message->setTimestamp(timeMs);
    conversation.insertMessage(message);
  }

  static Value extWith(const char* key, const Value& value) {
    Value ext = Value::makeDictionary();
    ext.setObject(value, key);
    return ext;
  }

  static std::vector<std::string> ids(const vqsdk::VQConversationArray& conversations) {
    std::vector<std::string> result;
    for (const auto& conversation : conversations) result.push_back(conversation->conversationId());
    return result;
  }

  // The two ids in the order a tie puts them: the later in the engine's
  // own list first.
  std::vector<std::string> tieOrder(const std::string& a, const std::string& b) {
    const auto all = ids(chat_->getAllConversations());
    const auto at = [&](const std::string& id) { return std::find(all.begin(), all.end(), id) - all.begin(); };
    // Positions are indexes into the engine's list: if a is at 2 and b at 1, the result is a, b.
    // An id that is not in the list would get the list's size as its position, so both
    // conversations must be created first.
    return at(a) > at(b) ? std::vector<std::string>{a, b} : std::vector<std::string>{b, a};
  }

  // The push-option write that follows the log-in runs in the background and
  // rewrites the ignored groups from its reply; writes run in order, so once
  // a later write's block has run, the log-in's write is done too.
  void settleLoginWrites() {
    bool written = false;
    glue_->changeNoDisturbStateAndBlock([&](bool) { written = true; });
    ASSERT_TRUE(supporttest::waitUntil([&] { return written; }));
  }

  std::shared_ptr<vqsdk::VQChatManager> chat_;
};

// A pin reads "500_200". While its second part equals the latest message's time, 200, the
// conversation ranks by the first part, 500. Both unchanged pins therefore tie at 500 and come
// before pinned-changed, although that one has the later message, at 400. Unpinned ones follow by
// time: 300, then the official account, ranked by its extension's 250 rather than its message's
// 999, then the two at 100, and last the one without messages.
TEST_F(ConversationOperationsTest, SortPutsPinnedFirstThenLaterTimesAndBreaksTiesTheSameWayEveryTime) {
  conversation("plain100", 100);
  conversation("plain300", 300);
  conversation("empty", -1);
  conversation("pinned-unchanged", 200, extWith(VelqMyObj::kTopTimeKey, "500_200"));
  conversation("pinned-unchanged-too", 150, extWith(VelqMyObj::kTopTimeKey, "500_150"));
  conversation("pinned-changed", 400, extWith(VelqMyObj::kTopTimeKey, "50_100"));
  conversation("pinned-no-second-part", 0, extWith(VelqMyObj::kTopTimeKey, "20"));
  conversation("officaltype_news", 999, extWith(VelqMyObj::kOfficialTimeStampKey, 250));
  conversation("plain100-too", 100);

  std::vector<std::string> expected = tieOrder("pinned-unchanged", "pinned-unchanged-too");
  for (const char* id : {"pinned-changed", "pinned-no-second-part", "plain300", "officaltype_news"}) {
    expected.push_back(id);
  }
  for (const auto& id : tieOrder("plain100", "plain100-too")) expected.push_back(id);
  expected.push_back("empty");
  EXPECT_EQ(ids(glue_->getConversationsWithSort()), expected);
  // Asked again on unchanged data, the ties must fall the same way.
  EXPECT_EQ(ids(glue_->getConversationsWithSort()), expected);
}

TEST_F(ConversationOperationsTest, SortOfManyPinnedConversationsWithEqualTimesStaysInRange) {
  // Equal times and pins everywhere: a comparator that answers both ways
  // would make the sort read outside the list.
  for (int i = 0; i < 64; ++i) {
    // Every third conversation stays unpinned. For the rest the second part equals the message
    // time, so the rank is i % 2 and ties are plentiful: i = 5 gives time 1 and pin "1_1", and i =
    // 1 gives exactly the same.
    const std::string topTime = i % 3 == 0 ? "" : std::to_string(i % 2) + "_" + std::to_string(i % 4);
    conversation("c" + std::to_string(i), i % 4, topTime.empty() ? Value() : extWith(VelqMyObj::kTopTimeKey, topTime));
  }
  const auto sorted = glue_->getConversationsWithSort();
  EXPECT_EQ(sorted.size(), chat_->getAllConversations().size());
  const auto pinned = [](const vqsdk::VQConversationPtr& c) {
    return !c->ext()[VelqMyObj::kTopTimeKey].stringValue().empty();
  };
  // Only the split is checked here, pinned before unpinned; the equal size above shows that
  // sorting dropped nothing.
  EXPECT_TRUE(std::is_partitioned(sorted.begin(), sorted.end(), pinned));
}

TEST_F(ConversationOperationsTest, TypeFilters) {
  conversation("single", 1);
  conversation("officaltype_1", 2, extWith(VelqMyObj::kOfficialTimeStampKey, 2));
  conversation("group", 3, Value(), vqsdk::VQConversationTypeGroupChat);
  conversation("room", 4, Value(), vqsdk::VQConversationTypeChatRoom);
  // Ids are put in alphabetical order, so the cases compare which conversations are returned and
  // leave their order to the sort tests.
  const auto sortedIds = [&](int type, bool sort) {
    auto result = ids(glue_->getConversationsWithType(type, sort));
    std::sort(result.begin(), result.end());
    return result;
  };
  using Ids = std::vector<std::string>;
  // The officaltype_1 conversation has the plain chat type, yet type 0 leaves it out and type 3
  // picks it. Type 4 takes everything but the room, while 5 and -1 filter nothing out.
  const std::pair<int, Ids> cases[] = {
      {0, {"single"}},
      {1, {"group"}},
      {2, {"room"}},
      {3, {"officaltype_1"}},
      {4, {"group", "officaltype_1", "single"}},
      {5, {"group", "officaltype_1", "room", "single"}},
      {-1, {"group", "officaltype_1", "room", "single"}},
  };
  for (const auto& [type, expected] : cases) {
    EXPECT_EQ(sortedIds(type, false), expected) << type;
    EXPECT_EQ(sortedIds(type, true), expected) << type;
  }
}

TEST_F(ConversationOperationsTest, PreviewsUnreadCountsAndRemoval) {
  auto chat = conversation("bob", -1);
  const std::pair<std::shared_ptr<vqsdk::VQMessageBody>, std::string> cases[] = {
      {std::make_shared<vqsdk::VQTextMessageBody>("[(D)] ok"), "\U0001F44D ok"},
      {std::make_shared<vqsdk::VQImageMessageBody>("/nowhere/a.jpg", "a.jpg"), "[图片]"},
      {std::make_shared<vqsdk::VQVideoMessageBody>("/nowhere/a.mp4", "a.mp4"), "[视频]"},
      {std::make_shared<vqsdk::VQLocationMessageBody>(1, 2, "here"), "[位置]"},
      {std::make_shared<vqsdk::VQVoiceMessageBody>("/nowhere/a.amr", "a.amr"), "[声音]"},
      {std::make_shared<vqsdk::VQFileMessageBody>("/nowhere/a.pdf", "a.pdf"), ""},
  };
  EXPECT_EQ(VelqMyObj::subTitleMessageByConversation(*chat), "");
  EXPECT_EQ(VelqMyObj::lastMessageTimeByConversation(*chat), "");
  int64_t time = static_cast<int64_t>(foundation::Clock::current() * 1000);
  for (const auto& [body, preview] : cases) {
    // The time grows by a millisecond per message, so the body just added is the latest one and
    // the preview must be its own.
    addMessage(*chat, body, ++time);
    EXPECT_EQ(VelqMyObj::subTitleMessageByConversation(*chat), preview);
  }
  EXPECT_EQ(VelqMyObj::lastMessageTimeByConversation(*chat).size(), 5u);  // "HH:mm" today
  conversation("carol", 1);
  EXPECT_EQ(VelqMyObj::unreadMessageCountByConversation(*chat), 6);
  // Six unread messages from the loop above plus the one in carol's conversation make 7.
  EXPECT_EQ(glue_->getAllConversationsUnReadMessageNumSum(), 7);
  glue_->markAllConversationsAsRead(false);
  EXPECT_EQ(glue_->getAllConversationsUnReadMessageNumSum(), 0);

  EXPECT_TRUE(glue_->removeTheConverationByZQName("bob"));
  // The last argument is false so that the lookup does not create the conversation again, which
  // would hide the removal.
  EXPECT_EQ(chat_->getConversation("bob", 0, false), nullptr);
}

TEST_F(ConversationOperationsTest, SendMessageTravelsWithItsTextCodes) {
  TestClient& bob = loggedIn("bob");
  auto heard = std::make_shared<vqsdk::clienttest::Recorder>();
  bob.client->chatManager()->addDelegate(heard);
  glue_->sendMessage("hi \U0001F60A", "bob", vqsdk::VQChatTypeChat, extWith("k", 3));
  // Bob's delegate hears the message once his engine has stored it.
  ASSERT_TRUE(supporttest::waitUntil([&] {
    // Checks for the conversation and its latest message as well as the delegate call, because the
    // lines after the wait dereference both.
    const auto conversation = bob.client->chatManager()->getConversation("alice", 0, false);
    return !heard->received().empty() && conversation && conversation->latestMessage();
  }));
  const auto message = bob.client->chatManager()->getConversation("alice", 0, false)->latestMessage();
  // The emoji is turned into its text code before sending, and bob's engine stores that code;
  // turning it back is left to whoever shows the text.
  EXPECT_EQ(std::static_pointer_cast<vqsdk::VQTextMessageBody>(message->body())->text(), "hi [):]");
  EXPECT_EQ(message->ext()["k"].intValue(), 3);
}

TEST_F(ConversationOperationsTest, BlackListOperationsReachTheServer) {
  std::vector<bool> results;
  // Each operation adds one entry, so waiting for sizes 1, 2 and 3 waits for each answer in turn
  // before the next operation starts.
  const auto record = [&](bool success) { results.push_back(success); };
  glue_->pullSomebodyToBlackListWithZQName(kMember, record);
  ASSERT_TRUE(supporttest::waitUntil([&] { return results.size() == 1; }));
  EXPECT_TRUE(results[0]);
  EXPECT_EQ(PopNewView::sharedInstance()->message, "屏蔽成功");
  // Read from the server's own roster for alice, so a change made only in the local list would not
  // pass.
  EXPECT_EQ(server_.roster("alice").blacklist, std::set<std::string>{kMember});
  EXPECT_TRUE(glue_->isInBlackListWithZQName(kMember));
  EXPECT_FALSE(glue_->isInBlackListWithZQName("bob"));

  glue_->removeSomebodyFromBlackListWithZQName(kMember, record);
  ASSERT_TRUE(supporttest::waitUntil([&] { return results.size() == 2; }));
  EXPECT_TRUE(results[1]);
  EXPECT_EQ(PopNewView::sharedInstance()->message, "取消屏蔽成功");
  EXPECT_TRUE(server_.roster("alice").blacklist.empty());
  EXPECT_TRUE(glue_->getBlackList().empty());

  glue_->pullSomebodyToBlackListWithZQName("  ", record);  // refused by the engine
  ASSERT_TRUE(supporttest::waitUntil([&] { return results.size() == 3; }));
  EXPECT_FALSE(results[2]);
  EXPECT_EQ(PopNewView::sharedInstance()->message, "屏蔽失败");
}

TEST_F(ConversationOperationsTest, GroupOperationsWithoutNetworkFailAtOnceAndReachNoServer) {
  // The log-in's background write would otherwise raise the counters below at some later moment
  // and look like traffic from the group calls.
  settleLoginWrites();
  // Changes only what the glue is told about the network; the engine's connection itself stays up.
  networkType_ = 0;
  const size_t frames = server_.receivedCount();
  const size_t requests = peer_.requests().size();
  std::vector<bool> results;
  glue_->fetchGroupInfoById("g1", [&](vqsdk::VQGroupPtr group, bool success) {
    EXPECT_EQ(group, nullptr);
    results.push_back(success);
  });
  glue_->changeGruopPushWithGropId("g1", true, [&](bool success) { results.push_back(success); });
  glue_->blackTheGroupGroup("g1", true, [&](bool success) { results.push_back(success); });
  // Checked without waiting: the three blocks must already have run, in call order, by the time
  // the calls return.
  EXPECT_EQ(results, (std::vector<bool>{false, false, false}));
  EXPECT_EQ(server_.receivedCount(), frames);
  EXPECT_EQ(peer_.requests().size(), requests);

  networkType_ = 2;
  peer_.script("/org/app/chatgroups/g1",
               {200, R"({"data":[{"groupid":"g1","groupname":"Trip","owner":"alice","member":["alice","bob"]}]})"});
  vqsdk::VQGroupPtr fetched;
  glue_->fetchGroupInfoById("g1", [&](vqsdk::VQGroupPtr group, bool success) {
    fetched = group;
    results.push_back(success);
  });
  ASSERT_TRUE(supporttest::waitUntil([&] { return results.size() == 4; }));
  EXPECT_TRUE(results.back());
  ASSERT_NE(fetched, nullptr);
  EXPECT_EQ(fetched->groupId().value_or(""), "g1");
}

TEST_F(ConversationOperationsTest, SoundAndLocalNotificationAreSpacedAndFollowGroupSettings) {
  auto single = std::make_shared<vqsdk::VQMessage>("bob", "bob", "alice",
                                                   std::make_shared<vqsdk::VQTextMessageBody>("x"), Value());
  auto group = std::make_shared<vqsdk::VQMessage>("g1", "bob", "g1", std::make_shared<vqsdk::VQTextMessageBody>("x"),
                                                  Value());
  group->setChatType(vqsdk::VQChatTypeGroupChat);
  settleLoginWrites();
  EXPECT_TRUE(glue_->tellTheMessageInGroupIsNeedPushOrVoice(*group));
  // A null result means success. This has to come after settleLoginWrites, since the log-in's
  // write would replace the ignored groups and could undo it.
  ASSERT_EQ(glueClient_->groupManager()->ignoreGroupPush("g1", true), nullptr);
  EXPECT_FALSE(glue_->tellTheMessageInGroupIsNeedPushOrVoice(*group));
  EXPECT_TRUE(glue_->tellTheMessageInGroupIsNeedPushOrVoice(*single));

  EXPECT_FALSE(glue_->isNeedPlaySoundAndVibrationWithMessage({group}));
  // One message outside the ignored groups is enough to allow the sound for the whole batch.
  EXPECT_TRUE(glue_->isNeedPlaySoundAndVibrationWithMessage({group, single}));
  glue_->lastPlaySoundDate = foundation::Clock::monotonic();
  // One second short of the interval is refused, and exactly the interval is allowed, so the limit
  // itself counts as elapsed.
  environment_.advance(VelqMyObj::kSoundIntervalSeconds - 1);
  EXPECT_FALSE(glue_->isNeedPlaySoundAndVibrationWithMessage({single}));
  environment_.advance(1);
  EXPECT_TRUE(glue_->isNeedPlaySoundAndVibrationWithMessage({single}));
  appUser()->noDisturb = true;
  EXPECT_FALSE(glue_->isNeedPlaySoundAndVibrationWithMessage({single}));
  // Turned off again so that the notification checks below depend only on the app's state, the
  // group and the time.
  appUser()->noDisturb = false;

  EXPECT_EQ(glue_->isNeedShowLocalNotificationWithMessage({single}), nullptr);  // app active
  uikit::UIApplication::sharedApplication().enterBackground();
  // The ignored group's message is skipped and the next one that qualifies is returned.
  EXPECT_EQ(glue_->isNeedShowLocalNotificationWithMessage({group, single}), single);
  glue_->lastShowLocalNotificationDate = foundation::Clock::monotonic();
  EXPECT_EQ(glue_->isNeedShowLocalNotificationWithMessage({single}), nullptr);
  environment_.advance(VelqMyObj::kLocalNotificationIntervalSeconds);
  EXPECT_EQ(glue_->isNeedShowLocalNotificationWithMessage({single}), single);
}

TEST_F(ConversationOperationsTest, NewMessagesPlayTheSoundOnceIn10SecondsAndNotifyWithAPreview) {
  auto& sink = av::NullAudioSink::shared();
  // Puts the sound where the glue loads it from: 800 frames at 8000 per second, one channel, last
  // 0.1 s.
  avtest::writeWav(foundation::Bundle::resourcePath() + "/new_message.wav", 8000, 1, 800);
  auto text = std::make_shared<vqsdk::VQMessage>("bob", "bob", "alice",
                                                 std::make_shared<vqsdk::VQTextMessageBody>("hi [(D)]"), Value());
  settleLoginWrites();

  glue_->playSoundAndVibrationWithMessages({text});
  EXPECT_EQ(av::Vibrator::shared().vibrations(), 1);
  environment_.advance(VelqMyObj::kSoundIntervalSeconds - 1);
  EXPECT_EQ(sink.framesHeard(), 800);  // the 0.1 s sound has played out
  glue_->playSoundAndVibrationWithMessages({text});
  // Gives the sink time to hear a second sound if one had started. The repeat came a second too
  // early, so the frame count stays at 800.
  environment_.advance(1);
  EXPECT_EQ(sink.framesHeard(), 800);
  EXPECT_EQ(av::Vibrator::shared().vibrations(), 1);

  auto& application = uikit::UIApplication::sharedApplication();
  // The badge may already be above zero, so the check further down compares with this starting
  // value.
  const long badge = application.applicationIconBadgeNumber();
  auto picture = std::make_shared<vqsdk::VQMessage>("bob", "bob", "alice",
                                                    std::make_shared<vqsdk::VQImageMessageBody>(std::string("p.png"), std::string("p.png")), Value());
  glue_->showLocalNotificationWithMessage(*text);
  glue_->showLocalNotificationWithMessage(*picture);
  const auto& shown = application.scheduledLocalNotifications();
  ASSERT_EQ(shown.size(), 2u);
  // U+2068 and U+2069 isolate the preview's text direction, so a right-to-left message cannot
  // reorder the fixed words before it.
  EXPECT_EQ(shown[0].alertBody, "新消息:\u2068hi 👍\u2069");
  EXPECT_EQ(shown[0].alertAction, "打开");
  EXPECT_EQ(shown[0].fireDate, foundation::Clock::current());
  EXPECT_EQ(shown[1].alertBody, "新消息:\u2068[图片]\u2069");
  EXPECT_EQ(application.applicationIconBadgeNumber(), badge + 2);
  // Showing a notification records the time itself, which is what
  // isNeedShowLocalNotificationWithMessage measures its interval from.
  EXPECT_EQ(glue_->lastShowLocalNotificationDate, foundation::Clock::monotonic());
}

}  // namespace
}  // namespace livetest
