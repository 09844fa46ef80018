// Room messages of every kind built by the vocabulary, sent by the glue's
// engine into a room of the local server and read back by another member,
// field by field, and then as chat rows.
#include <gtest/gtest.h>

#include <algorithm>

#include "Src/live/session/EmojiTextCodes.h"
#include "Src/live/session/LiveSessionSettings.h"
#include "Src/live/session/MessageModel.h"
#include "Src/live/session/VelqMacroFile.h"
#include "engine/client/VQChatroomManager.h"
#include "platform/uikit/FieldIsolate.h"
#include "tests/Src/live/session/LiveSessionEnvironment.h"
#include "tests/engine/client/ChatEnvironment.h"
#include "tests/support/Wait.h"

namespace livetest {
namespace {

using vqsdk::clienttest::kRoom;
using vqsdk::clienttest::Recorder;

// Entries read key first, while setObject takes the value first, so the loop swaps each pair.
Value dictionary(std::initializer_list<std::pair<const char*, Value>> entries) {
  Value result = Value::makeDictionary();
  for (const auto& [key, value] : entries) result.setObject(value, key);
  return result;
}

// Every emoji of the table, as a user types them.
std::string allEmoji() {
  // The emoji are joined in table order with nothing between them, so the conversion has to find
  // every boundary by itself.
  std::string text;
  for (const auto& [emoji, code] : EmojiTextCodes::table()) text += std::string(emoji);
  return text;
}

// Gives each case a room on the local server and the app logged in as user 7, "amy", whose engine
// account is "alice" and who has joined that room. Tests send through glueClient_; a second member
// joins with the same join helper.
class RoomMessageRoundTripTest : public LiveSessionEnvironment {
 protected:
  void SetUp() override {
    LiveSessionEnvironment::SetUp();
    server_.createChatroom(kRoom, "alice");
    // The log has to exist before the log-in starts, or the state change the wait counts could be
    // missed.
    LoginStateLog log;
    appLogin("7", "amy", "alice");
    ASSERT_TRUE(supporttest::waitUntil([&] { return log.states.size() == 1; }));
    join(*glueClient_);
  }

  // Static and given the client, since both alice and the reading member use it. A failed ASSERT
  // leaves only this helper; the caller goes on with the failure recorded.
  static void join(vqsdk::VQClient& client) {
    vqsdk::VQErrorPtr error;
    ASSERT_TRUE(client.roomManager()->joinChatroom(kRoom, error));
    ASSERT_EQ(error, nullptr);
  }

  // The room is both conversation and receiver, and the sender is whoever the glue's engine is
  // logged in as. Typed emoji become text codes before they enter the body, so the wire carries
  // "[):]" and not the emoji.
  vqsdk::VQMessagePtr roomMessage(const std::string& typed, const Value& ext) {
    auto message = std::make_shared<vqsdk::VQMessage>(
        kRoom, glueClient_->currentUsername(), kRoom,
        std::make_shared<vqsdk::VQTextMessageBody>(EmojiTextCodes::convertToTextCodes(typed)), ext);
    // The constructor call names no chat type, so the message is marked as a room message here,
    // before it is sent.
    message->setChatType(vqsdk::VQChatTypeChatRoom);
    return message;
  }
};

// An integer attribute of the extension: a number of an integer kind that
// is not a flag.
::testing::AssertionResult isInteger(const Value& value, int64_t expected) {
  // A flag is refused by its own check, so a true that arrives in place of the number 1 fails here
  // instead of passing as equal.
  if (!value.isInteger() || value.isBool()) return ::testing::AssertionFailure() << "not an integer";
  if (value.integerValue() != expected) return ::testing::AssertionFailure() << value.integerValue();
  return ::testing::AssertionSuccess();
}

// Sends one message of each kind and checks it three ways: the raw extension fields, the model's
// text and the finished row. The list must stay in the order of the kind numbers (chat 0, system
// 1, praise 2, gift 3), because the index i is compared with the message type.
TEST_F(RoomMessageRoundTripTest, EveryKindArrivesFieldByFieldAndBecomesItsRow) {
  const std::string checkText = LiveSessionSettings::fromEnvironment().giftCheckText;
  Value gift = dictionary({{"type", 1}, {"gift_id", "8"}, {"messageId", "g-1"}, {"price", "520"},
                           {"name", "飞机"}, {"pic", "http://pictures/plane.png"},
                           {"viewer_text", "送了一架飞机"}, {"liver_text", "送给你一架飞机"}});
  // Set last, because the check value is computed from fields already in the detail. The
  // receiver's recomputation below runs with "temp" present and must still match, so "temp" itself
  // must not count towards the digest.
  gift.setObject(VelqMacroFile::giftCheckValueWithDetail(gift, checkText), "temp");
  const Value systemDetail = dictionary({{extSysMsgSysType, 2}, {extSysMsgGoToURL, "http://pages/1"}});
  const Value praiseDetail = dictionary({{extPraiseInfoPraiseId, "5"}});
  struct Sent {
    std::string typed;
    Value ext;
  };
  const std::vector<Sent> sent = {
      {allEmoji() + " 好", VelqMacroFile::createExtWithIsNeedUserInfo(true, false, RoomMessageTypeChat, Value())},
      {"大家坐好，直播已经开始",
       VelqMacroFile::createExtWithIsNeedUserInfo(false, false, RoomMessageTypeSystem, systemDetail)},
      {kPraiseMessageText, VelqMacroFile::createExtWithIsNeedUserInfo(true, true, RoomMessageTypePraise, praiseDetail)},
      {"", VelqMacroFile::createExtWithIsNeedUserInfo(true, false, RoomMessageTypeGift, gift)},
  };

  auto recorder = std::make_shared<Recorder>();
  TestClient& bob = loggedIn("bob");
  join(*bob.client);
  // Added after bob has joined and before the first send, so that none of the messages can slip
  // past the recorder.
  bob.client->chatManager()->addDelegate(recorder, nullptr);
  for (const Sent& message : sent) glueClient_->chatManager()->asyncSendMessage(roomMessage(message.typed, message.ext), nullptr, nullptr);
  // Must be fatal: the loops below index received by the size of sent.
  ASSERT_TRUE(supporttest::waitUntil([&] { return recorder->received().size() == sent.size(); }));

  const Value sender = dictionary({{extUserInfoUid, "7"}, {extUserInfoNickName, "amy"},
                                   {extUserInfoHeadPicSrc, "http://pictures/7.png"}});
  // Sends run side by side, so arrivals are put back in the order of their kind.
  auto received = recorder->received();
  // Each kind occurs once, so after sorting, index i is at once the kind number and the position
  // in sent.
  std::sort(received.begin(), received.end(), [](const auto& a, const auto& b) {
    return a->ext()[extMsgType].integerValue() < b->ext()[extMsgType].integerValue();
  });
  for (size_t i = 0; i < sent.size(); ++i) {
    SCOPED_TRACE(i);
    const auto& message = received[i];
    EXPECT_EQ(message->from(), "alice");
    EXPECT_EQ(message->conversationId(), kRoom);
    EXPECT_EQ(message->chatType(), vqsdk::VQChatTypeChatRoom);
    const Value ext = message->ext();
    EXPECT_TRUE(isInteger(ext[extMsgType], static_cast<int64_t>(i)));
    // Only the praise message was built with the second argument true. It must arrive as the
    // integer 1, the others as 0, although the argument is a bool.
    EXPECT_TRUE(isInteger(ext[extMesIsNoNeedShow], i == RoomMessageTypePraise ? 1 : 0));
    // The system message was built without user info, so its key has to be missing altogether, not
    // present and empty.
    EXPECT_EQ(ext.containsKey(extMsgUserInfo), i != RoomMessageTypeSystem);
    if (i != RoomMessageTypeSystem) {
      EXPECT_EQ(ext[extMsgUserInfo], sender);
    }
    MessageModel model(message);
    // The model turns the text codes back, so its text equals what was typed, before roomMessage
    // converted it. For the gift that is the empty string.
    EXPECT_EQ(model.text, sent[i].typed);
  }
  const Value system = received[RoomMessageTypeSystem]->ext()[extMsgDetailInfo];
  EXPECT_TRUE(isInteger(system[extSysMsgSysType], 2));
  EXPECT_EQ(system[extSysMsgGoToURL].stringValue(), "http://pages/1");
  EXPECT_EQ(received[RoomMessageTypePraise]->ext()[extMsgDetailInfo][extPraiseInfoPraiseId].stringValue(), "5");
  const Value arrivedGift = received[RoomMessageTypeGift]->ext()[extMsgDetailInfo];
  // Checked apart from the loop below, since the type travels as an integer and the other fields
  // as texts.
  EXPECT_TRUE(isInteger(arrivedGift["type"], 1));
  for (const char* key : {"gift_id", "messageId", "price", "name", "pic", "viewer_text", "liver_text", "temp"}) {
    EXPECT_EQ(arrivedGift[key].stringValue(), gift[key].stringValue()) << key;
  }
  EXPECT_EQ(VelqMacroFile::giftCheckValueWithDetail(arrivedGift, checkText), arrivedGift["temp"].stringValue());

  // The system row has a fixed prefix in place of a name. The praise row holds U+FFFC, the
  // character that stands for an embedded object. The gift was sent with empty text, so its row
  // comes from viewer_text in the detail, not from liver_text.
  const std::vector<std::string> rows = {"amy:" + allEmoji() + " 好", "直播消息:大家坐好，直播已经开始",
                                         "amy:我点亮了 \uFFFC ", "amy:送了一架飞机"};
  for (size_t i = 0; i < rows.size(); ++i) {
    MessageModel model(received[i]);
    // Read as the room chat reads the administrators' messages.
    model.isFromRoomAdministrator = true;
    VelqMacroFile::handelMessageModelAttrBodyWithModel(model, true);
    // Isolate characters are stripped first, so the expected rows can be written as plain text.
    EXPECT_EQ(uikit::withoutIsolates(model.attrBody->string()), rows[i]) << i;
  }
}

TEST_F(RoomMessageRoundTripTest, SenderInfoIsEmptyWithoutALoggedInUser) {
  // Shows that there was sender info to lose, so the empty result below is due to the log-out.
  EXPECT_EQ(VelqMacroFile::getUserInfo()[extUserInfoNickName].stringValue(), "amy");
  UserManager::sharedInstance()->logout();
  const Value ext = VelqMacroFile::createExtWithIsNeedUserInfo(true, false, RoomMessageTypeChat, Value());
  // User info was asked for, so the key stays and holds an empty dictionary. A null detail, in
  // contrast, leaves its key out.
  EXPECT_TRUE(ext[extMsgUserInfo].isDictionary());
  EXPECT_EQ(ext[extMsgUserInfo].count(), 0u);
  EXPECT_FALSE(ext.containsKey(extMsgDetailInfo));
}

}  // namespace
}  // namespace livetest
