#pragma once
// The room tests' world: the live session world (local messaging server,
// the app's login session and messaging glue) and, as a part of its own
// (RoomWorld), the viewer "amy" (uid 7, engine account alice) logged in, one
// chat room on the server whose host is bob (uid 9), the host's and the
// administrator's own engine clients, and a room overlay stand-in that
// records the router events the chat raises.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Src/live/room/LiveChatRoomView.h"
#include "Src/live/session/EmojiTextCodes.h"
#include "Src/live/session/LiveSessionSettings.h"
#include "Src/live/session/VelqMacroFile.h"
#include "engine/client/VQChatroomManager.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/uikit/ButtonAlert.h"
#include "platform/uikit/FieldIsolate.h"
#include "tests/Src/live/room/GiftShop.h"
#include "tests/Src/live/session/LiveSessionEnvironment.h"
#include "tests/engine/client/ChatEnvironment.h"
#include "tests/support/Wait.h"

namespace roomtest {

using foundation::Value;
using livetest::kAdministrator;
using livetest::kMember;
using vqsdk::clienttest::kPassword;
using vqsdk::clienttest::kRoom;
using vqsdk::clienttest::TestClient;

inline constexpr char kViewerUid[] = "7";
inline constexpr char kHostUid[] = "9";

inline Value dictionary(std::initializer_list<std::pair<const char*, Value>> entries) {
  Value result = Value::makeDictionary();
  for (const auto& [key, value] : entries) result.setObject(value, key);
  return result;
}

// Records the router events that reach it, with their values.
class EventLog : public uikit::UIView {
 public:
  struct Event {
    std::string name;
    Value values;
  };
  void routerEventWithName(const std::string& eventName, const uikit::RouterUserInfo& userInfo) override {
    events.push_back({eventName, userInfo.values});
  }
  std::vector<std::string> names() const {
    std::vector<std::string> result;
    for (const auto& event : events) result.push_back(event.name);
    return result;
  }
  size_t count(const std::string& name) const {
    size_t n = 0;
    for (const auto& event : events) n += event.name == name;
    return n;
  }
  std::vector<Event> events;
};

// The chat room and the viewer logged in as one part of a fixture, over its
// ClientWorld and LiveSessionWorld: start() after theirs.
class RoomWorld {
 public:
  RoomWorld(vqsdk::clienttest::ClientWorld& clientWorld, livetest::LiveSessionWorld& sessionWorld)
      : clientWorld_(clientWorld), sessionWorld_(sessionWorld) {}

  void start() {
    clientWorld_.server_.createChatroom(kRoom, "bob");
    livetest::LoginStateLog log;
    sessionWorld_.appLogin(kViewerUid, "amy", "alice");
    ASSERT_TRUE(supporttest::waitUntil([&] { return log.states.size() == 1; }));
    sessionWorld_.appUser()->can_talk = true;
    room_ = viewerRoom();
  }

  // The viewer's form of the room, joined at server time `nowMs`.
  static std::shared_ptr<LiveObj> viewerRoom(int64_t nowMs = 0) {
    auto room = std::make_shared<LiveObj>();
    room->roomId = kRoom;
    room->liverUid = kHostUid;
    room->nowTime = nowMs;
    room->isMyCanTalkInThisRoom = true;
    room->liverUser = std::make_shared<OtherUserObj>();
    room->liverUser->uid = kHostUid;
    room->liverUser->username = "bo";
    return room;
  }

  // A chat view over `client` inside an event log, bound to `room`.
  std::shared_ptr<LiveChatRoomView> chatView(const std::shared_ptr<LiveObj>& room,
                                             std::shared_ptr<vqsdk::VQClient> client,
                                             std::shared_ptr<EventLog>& log) {
    log = std::make_shared<EventLog>();
    auto view = LiveChatRoomView::create(uikit::CGRectMake(0, 0, 280, 200), std::move(client));
    log->addSubview(view);
    view->setUpChatWithRelatedInfo(room);
    return view;
  }

  static void join(vqsdk::VQClient& client) {
    vqsdk::VQErrorPtr error;
    ASSERT_TRUE(client.roomManager()->joinChatroom(kRoom, error));
    ASSERT_EQ(error, nullptr);
  }

  // Waits until the engine user has joined the room (ClientWorld::joined).
  bool waitForMember(const std::string& user) {
    return supporttest::waitUntil([&] { return clientWorld_.joined(kRoom, user); });
  }

  // A room message as another member's client sends it.
  static vqsdk::VQMessagePtr roomMessage(const std::string& from, const std::string& typed, const Value& ext) {
    auto message = std::make_shared<vqsdk::VQMessage>(
        kRoom, from, kRoom, std::make_shared<vqsdk::VQTextMessageBody>(EmojiTextCodes::convertToTextCodes(typed)), ext);
    message->setChatType(vqsdk::VQChatTypeChatRoom);
    return message;
  }

  static Value chatExt(const std::string& uid, const std::string& nickname, int type = RoomMessageTypeChat,
                       const Value& detail = Value()) {
    Value ext = dictionary({{extMsgType, type}, {extMesIsNoNeedShow, 0}});
    ext.setObject(dictionary({{extUserInfoUid, uid}, {extUserInfoNickName, nickname}}), extMsgUserInfo);
    if (!detail.isNull()) ext.setObject(detail, extMsgDetailInfo);
    return ext;
  }

  // A room command for this room's host from `client`.
  static void sendCommand(TestClient& client, int type, const Value& num, const Value& key = Value()) {
    Value ext = dictionary({{chatCmdSysMessageType, type}, {chatCmdSysMessageId, kHostUid}});
    if (!num.isNull()) ext.setObject(num, chatCmdSysMessageDataNum);
    if (!key.isNull()) ext.setObject(key, chatCmdSysMessageDataKey);
    auto message = std::make_shared<vqsdk::VQMessage>(kRoom, client.client->currentUsername(), kRoom,
                                                      std::make_shared<vqsdk::VQCmdMessageBody>("room"), ext);
    message->setChatType(vqsdk::VQChatTypeChatRoom);
    client.client->chatManager()->asyncSendMessage(message, nullptr, nullptr);
  }

  // A gift announcement naming the viewer amy as the giver, sent into the
  // room by `sender`.
  static void sendGift(vqsdk::VQClient& sender, const Value& detail) {
    auto message = std::make_shared<vqsdk::VQMessage>(kRoom, sender.currentUsername(), kRoom,
                                                      std::make_shared<vqsdk::VQTextMessageBody>(""),
                                                      chatExt(kViewerUid, "amy", RoomMessageTypeGift, detail));
    message->setChatType(vqsdk::VQChatTypeChatRoom);
    sender.chatManager()->asyncSendMessage(message, nullptr, nullptr);
  }

  // The administrators' account joins the room and announces there each
  // gift the shop sells, as the server does: only their announcements count
  // as gifts.
  TestClient& announceSales(GiftShop& shop) {
    TestClient& admin = clientWorld_.loggedIn(kAdministrator);
    join(*admin.client);
    std::weak_ptr<vqsdk::VQClient> weak = admin.client;
    shop.setAnnouncer([weak](const Value& detail) {
      foundation::DispatchQueue::main()->async([weak, detail] {
        if (auto client = weak.lock()) sendGift(*client, detail);
      });
    });
    return admin;
  }

  // The texts of the rows a chat view shows, as read (without the isolates
  // that keep their fields apart).
  static std::vector<std::string> rows(const LiveChatRoomView& view) {
    std::vector<std::string> texts;
    for (const auto& model : view.dataArray) {
      texts.push_back(model->attrBody ? uikit::withoutIsolates(model->attrBody->string()) : "");
    }
    return texts;
  }

  // A gift detail as the application server signs it.
  static Value giftDetail(const std::string& messageId, int type, const std::string& giftId = "3") {
    Value detail = dictionary({{"type", type}, {"gift_id", giftId}, {"messageId", messageId}, {"price", "10"},
                               {"name", "玫瑰"}, {"pic", ""}, {"viewer_text", "送了一朵玫瑰"},
                               {"liver_text", "送给你一朵玫瑰"}});
    detail.setObject(
        VelqMacroFile::giftCheckValueWithDetail(detail, LiveSessionSettings::fromEnvironment().giftCheckText), "temp");
    return detail;
  }

  std::shared_ptr<LiveObj> room_;

 private:
  vqsdk::clienttest::ClientWorld& clientWorld_;
  livetest::LiveSessionWorld& sessionWorld_;
};

// The fixture of the room tests.
class RoomEnvironment : public ::testing::Test,
                        protected vqsdk::clienttest::ClientWorld,
                        protected livetest::LiveSessionWorld,
                        protected RoomWorld {
 protected:
  RoomEnvironment()
      : LiveSessionWorld(static_cast<ClientWorld&>(*this)),
        RoomWorld(static_cast<ClientWorld&>(*this), static_cast<LiveSessionWorld&>(*this)) {}

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ClientWorld::start());
    LiveSessionWorld::start();
    ASSERT_NO_FATAL_FAILURE(RoomWorld::start());
  }

  void TearDown() override {
    LiveSessionWorld::stop();
    ClientWorld::stop();
  }
};

}  // namespace roomtest
