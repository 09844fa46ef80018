// The room chat against the local messaging server: joining with retries,
// chat with emoji between two members, the join-time filter, the talk and
// word checks on send, the administrator's room commands and the gift
// check.
#include "tests/Src/live/room/RoomEnvironment.h"

#include "Src/core/DestinationScreens.h"
#include "Src/core/SharedInstance.h"
#include "Src/core/goToVC.h"
#include "Src/live/session/BadWordsManager.h"
#include "platform/uikit/TouchDriver.h"
#include "platform/uikit/UIWindow.h"
#include "tests/platform/uikit/golden/ScreenGolden.h"
#include "tests/support/Wait.h"

namespace roomtest {
namespace {

class RoomChatTest : public RoomEnvironment {};

std::string repeated(const std::string& unit, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += unit;
  return text;
}

TEST_F(RoomChatTest, TwoMembersChatWithEmojiAndEachRowShowsOnce) {
  std::shared_ptr<EventLog> viewerLog;
  auto viewer = chatView(room_, glueClient_, viewerLog);
  TestClient& host = loggedIn("bob");
  auto hostRoom = viewerRoom();
  hostRoom->isLiver = true;
  std::shared_ptr<EventLog> hostLog;
  auto hostView = chatView(hostRoom, host.client, hostLog);
  ASSERT_TRUE(waitForMember("alice"));
  ASSERT_TRUE(waitForMember("bob"));

  viewer->sendTextMessageWithText("你好😊");
  ASSERT_TRUE(supporttest::waitUntil([&] { return hostView->dataArray.size() == 1 && viewer->dataArray.size() == 1; }))
      << hostView->dataArray.size() << " " << viewer->dataArray.size();
  hostView->sendTextMessageWithText(Value("欢迎👍"), chatExt(kHostUid, "bo"));
  ASSERT_TRUE(supporttest::waitUntil([&] { return hostView->dataArray.size() == 2 && viewer->dataArray.size() == 2; }));
  // Nothing more arrives: the echo is each member's only row of its own text.
  foundation::RunLoop::main().runUntil([] { return false; }, 0.2);

  EXPECT_EQ(rows(*viewer), (std::vector<std::string>{"amy:你好😊", "bo:欢迎👍"}));
  EXPECT_EQ(rows(*hostView), (std::vector<std::string>{"amy:你好😊", "bo:欢迎👍"}));
  // What travelled was the text code.
  const auto sent = std::static_pointer_cast<vqsdk::VQTextMessageBody>(viewer->dataArray[0]->message()->body());
  EXPECT_EQ(sent->text(), "你好[):]");
  EXPECT_GT(viewer->dataArray[0]->cellHeight, 0);
  EXPECT_GT(viewer->dataArray[0]->attrBodyTextWidth, LiveChatRoomView::kRowWidthPadding);
  auto table = viewer->tableView.lock();
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->numberOfRowsInSection(0), 2);
  viewer->destory();
  hostView->destory();
}

// 🌏 and 😀 are no emoji of the code table: they travel as they are, and
// 😊 as its code; all three come back and are drawn in colour.
TEST_F(RoomChatTest, EmojiOfEveryKindComeBackAndAreDrawnInColour) {
  std::shared_ptr<EventLog> viewerLog;
  auto viewer = chatView(room_, glueClient_, viewerLog);
  ASSERT_TRUE(waitForMember("alice"));
  viewer->sendTextMessageWithText("看海🌏开心😀😊");
  ASSERT_TRUE(supporttest::waitUntil([&] { return viewer->dataArray.size() == 1; }));
  const auto sent = std::static_pointer_cast<vqsdk::VQTextMessageBody>(viewer->dataArray[0]->message()->body());
  EXPECT_EQ(sent->text(), "看海🌏开心😀[):]");
  EXPECT_EQ(rows(*viewer), std::vector<std::string>{"amy:看海🌏开心😀😊"});
  // Sent: the row's spinner has stopped.
  ASSERT_TRUE(supporttest::waitUntil([&] { return screens::spinnersIn(viewerLog).empty(); }));

  // The row over the room's dark video, as a person sees it.
  viewerLog->setFrame(uikit::CGRectMake(0, 0, viewer->frame().size.width, viewer->dataArray[0]->cellHeight));
  viewerLog->setBackgroundColor(uikit::UIColor::colorWithRed(0.12, 0.23, 0.37, 1));
  viewerLog->layoutIfNeeded();
  EXPECT_TRUE(screens::matchesReference(*viewerLog, "room-chat-emoji"));
  viewer->destory();
}

// Whatever the length of a text, its row shows within the measuring box,
// cut with "…", the message keeps the whole text, and the newest row is in
// view; a blank text is not sent.
TEST_F(RoomChatTest, LongTextsShowCutRowsAndBlankTextsAreNotSent) {
  std::shared_ptr<EventLog> log;
  auto view = chatView(room_, glueClient_, log);
  ASSERT_TRUE(waitForMember("alice"));
  const std::string longText = repeated("湖光山色", 1250);  // 5,000 characters
  const double tallest = LiveChatRoomView::kMeasureHeight + LiveChatRoomView::kRowHeightPadding;

  EXPECT_FALSE(view->sendTextMessageWithText(" \n\u3000 "));
  EXPECT_TRUE(uikit::ButtonAlert::visibleAlerts().empty());
  ASSERT_TRUE(view->sendTextMessageWithText(longText));
  ASSERT_TRUE(supporttest::waitUntil([&] { return view->dataArray.size() == 1; }));
  const auto sent = std::static_pointer_cast<vqsdk::VQTextMessageBody>(view->dataArray[0]->message()->body());
  EXPECT_EQ(sent->text(), longText) << "the message keeps the whole text";
  view->didReceiveMessages({roomMessage("bob", repeated("😀", 10000), chatExt("9", "bo"))});
  ASSERT_TRUE(supporttest::waitUntil([&] { return view->dataArray.size() == 2; }));
  view->didReceiveMessages({roomMessage("bob", "最新的一条", chatExt("9", "bo"))});
  ASSERT_TRUE(supporttest::waitUntil([&] { return view->dataArray.size() == 3; }));
  foundation::RunLoop::main().runUntil([] { return false; }, 0.1);

  const std::vector<std::string> texts = rows(*view);
  for (size_t row = 0; row < 2; ++row) {
    SCOPED_TRACE(row);
    EXPECT_GT(view->dataArray[row]->cellHeight, LiveChatRoomView::kMeasureHeight / 2);
    EXPECT_LE(view->dataArray[row]->cellHeight, tallest);
    EXPECT_EQ(texts[row].substr(texts[row].size() - std::string(LiveChatRoomView::kCutMark).size()),
              LiveChatRoomView::kCutMark);
  }
  EXPECT_EQ(texts[2], "bo:最新的一条");
  // The newest row is the one in view, at the bottom of the chat.
  auto table = view->tableView.lock();
  environment_.advance(1);
  EXPECT_DOUBLE_EQ(table->contentOffset().y + table->bounds().size.height, table->contentSize().height);
  log->setFrame(view->frame());
  log->setBackgroundColor(uikit::UIColor::colorWithRed(0.12, 0.23, 0.37, 1));
  EXPECT_TRUE(screens::matchesReference(*log, "room-chat-long-text"));
  view->destory();
}

// A row taller than the chat shows from its start, its sender's name
// first, and a drag down brings back the rows before it.
TEST_F(RoomChatTest, ARowTallerThanTheChatShowsFromItsStartAndEarlierRowsStayReachable) {
  std::shared_ptr<EventLog> log;
  auto view = chatView(room_, glueClient_, log);
  // Joined, so no answer from the server is still on its way to the chat.
  ASSERT_TRUE(waitForMember("alice"));
  for (const char* text : {"第一条", "第二条"}) {
    const size_t before = view->dataArray.size();
    view->didReceiveMessages({roomMessage("bob", text, chatExt("9", "bo"))});
    ASSERT_TRUE(supporttest::waitUntil([&] { return view->dataArray.size() == before + 1; }));
  }
  view->didReceiveMessages({roomMessage("mia", repeated("湖光山色", 1250), chatExt("8", "Mia"))});
  ASSERT_TRUE(supporttest::waitUntil([&] { return view->dataArray.size() == 3; }));
  environment_.advance(1);

  auto table = view->tableView.lock();
  ASSERT_NE(table, nullptr);
  const uikit::CGRect tall = table->rectForRowAtIndexPath(uikit::NSIndexPath::indexPathForRow(2, 0));
  ASSERT_GT(tall.size.height, table->bounds().size.height);
  EXPECT_DOUBLE_EQ(table->contentOffset().y, tall.minY()) << "the tall row shows from its start";
  log->setFrame(view->frame());
  log->setBackgroundColor(uikit::UIColor::colorWithRed(0.12, 0.23, 0.37, 1));
  EXPECT_TRUE(screens::matchesReference(*log, "room-chat-tall-row"));

  // The finger drags the chat down until the first row shows.
  for (int drag = 0; drag < 3 && table->contentOffset().y > 0; ++drag) {
    EXPECT_TRUE(uikit::TouchDriver::pan(log, {140, 20}, {140, 180}, 0.5));
    environment_.advance(2);
  }
  EXPECT_DOUBLE_EQ(table->contentOffset().y, 0) << "the rows before it are reachable";
  EXPECT_EQ(rows(*view).front(), "bo:第一条");
  view->destory();
}

// A wrapped row is as tall as its lines: its label, laid out in its cell,
// breaks them where the chat measured them, so no empty line stays under a
// notice from a 400-letter name; and a tall follow notice, from a follower
// named with 100 emoji sequences, shows whole in the host's chat once it
// has arrived.
TEST_F(RoomChatTest, AWrappedRowIsAsTallAsItsLinesAndShowsWholeOnceItArrives) {
  auto hostRoom = viewerRoom();
  hostRoom->isLiver = true;
  std::shared_ptr<EventLog> log;
  auto view = chatView(hostRoom, glueClient_, log);
  ASSERT_TRUE(waitForMember("alice"));
  auto table = view->tableView.lock();
  ASSERT_NE(table, nullptr);
  const Value notice = VelqMacroFile::createExtWithIsNeedUserInfo(false, false, RoomMessageTypeSystem,
                                                                  dictionary({{extSysMsgSysType, kRoomNoticeSysType}}));
  for (const std::string& name : {repeated("abcdefghij", 40), repeated("👩‍👩‍👧‍👦", 100)}) {
    SCOPED_TRACE(name.substr(0, 10));
    const size_t before = view->dataArray.size();
    view->didReceiveMessages({roomMessage("bob", VelqMacroFile::followNoticeWithName(name), notice)});
    ASSERT_TRUE(supporttest::waitUntil([&] { return view->dataArray.size() == before + 1; }));
    environment_.advance(1);

    const auto path = uikit::NSIndexPath::indexPathForRow(static_cast<long>(before), 0);
    const auto cell = std::dynamic_pointer_cast<LiveChatTextCell>(table->cellForRowAtIndexPath(path));
    ASSERT_NE(cell, nullptr);
    cell->layoutIfNeeded();
    const auto label = cell->myLabel.lock();
    ASSERT_NE(label, nullptr);
    const double lines = label->sizeThatFits({label->bounds().size.width, LiveChatRoomView::kMeasureHeight}).height;
    EXPECT_NEAR(cell->bounds().size.height, lines + LiveChatRoomView::kRowHeightPadding, 1)
        << "the row is as tall as the lines its label draws";

    const uikit::CGRect row = table->rectForRowAtIndexPath(path);
    const double top = table->contentOffset().y;
    const double bottom = top + table->bounds().size.height;
    if (row.size.height <= table->bounds().size.height) {
      EXPECT_TRUE(row.minY() >= top && row.maxY() <= bottom) << "the row shows whole";
    } else {
      EXPECT_DOUBLE_EQ(top, row.minY()) << "a row taller than the chat shows from its start";
    }
  }
  view->destory();
}

TEST_F(RoomChatTest, MessagesFromBeforeTheJoinAreSkippedOneByOne) {
  auto room = viewerRoom(5000);
  std::shared_ptr<EventLog> log;
  auto view = chatView(room, glueClient_, log);
  auto old = roomMessage("bob", "old", chatExt("9", "bo"));
  old->setTimestamp(4999);
  auto fresh = roomMessage("bob", "new", chatExt("9", "bo"));
  fresh->setTimestamp(5000);
  auto elsewhere = roomMessage("bob", "other room", chatExt("9", "bo"));
  elsewhere->setConversationId("room2");
  elsewhere->setTimestamp(6000);
  view->didReceiveMessages({old, fresh, elsewhere});
  ASSERT_TRUE(supporttest::waitUntil([&] { return view->dataArray.size() == 1; }));
  foundation::RunLoop::main().runUntil([] { return false; }, 0.1);
  EXPECT_EQ(rows(*view), std::vector<std::string>{"bo:new"});
  view->destory();
}

TEST_F(RoomChatTest, RoomNoticesComeFirstAndAreNeverSent) {
  room_->sysMsgArray = Value::Array{dictionary({{"text", "欢迎来到直播间"}, {"url", "http://pages/1"}})};
  std::shared_ptr<EventLog> log;
  auto view = chatView(room_, glueClient_, log);
  ASSERT_TRUE(supporttest::waitUntil([&] { return view->dataArray.size() == 1; }));
  EXPECT_EQ(rows(*view), std::vector<std::string>{"直播消息:欢迎来到直播间"});
  EXPECT_EQ(view->dataArray[0]->message()->from(), "admin");
  view->destory();
}

TEST_F(RoomChatTest, OnlyTheHostStreamStatesWithATextSendANotice) {
  std::shared_ptr<EventLog> log;
  auto view = chatView(room_, glueClient_, log);
  ASSERT_TRUE(waitForMember("alice"));
  // The stopped publisher's state and others without a text add no row.
  for (int state : {3, 4, 5, 10, 99}) view->accordingLiveStreamStateToSendSystemMessageWithType(state);
  view->accordingLiveStreamStateToSendSystemMessageWithType(2);
  // Rows come in the order sent, so a row of an earlier state would be first.
  ASSERT_TRUE(supporttest::waitUntil([&] { return !view->dataArray.empty(); }));
  // The echo shows what the other members see: a notice from a member is
  // plain text, not a system row.
  EXPECT_EQ(rows(*view), std::vector<std::string>{"大家坐好，直播已经开始"});
  view->destory();
}

// An activity page screen that keeps the address it was opened with.
class RecordingPage : public uikit::UIViewController, public ActivityPageScreen {};

TEST_F(RoomChatTest, SystemRowsAndTheirLinksCountOnlyFromTheAdministrator) {
  travel::destination::registerDestination(travel::destination::kActivityViewController,
                                           [] { return std::make_shared<RecordingPage>(); });
  std::shared_ptr<EventLog> log;
  auto view = chatView(room_, glueClient_, log);
  Value detail = dictionary({{extSysMsgSysType, 100}, {extSysMsgGoToURL, "http://prize.example/claim"}});
  Value ext = dictionary({{extMsgType, static_cast<int>(RoomMessageTypeSystem)}, {extMesIsNoNeedShow, 0},
                          {extMsgDetailInfo, detail}});
  struct Case {
    std::string sender, row;
    bool opensLink;
  };
  const Case cases[] = {
      {"bob", "点这里领奖", false},
      {kMember, "点这里领奖", false},
      {kAdministrator, "直播消息:点这里领奖", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sender);
    goToVC::sharedInstance()->activityVC = nullptr;
    const size_t before = view->dataArray.size();
    view->didReceiveMessages({roomMessage(c.sender, "点这里领奖", ext)});
    ASSERT_TRUE(supporttest::waitUntil([&] { return view->dataArray.size() == before + 1; }));
    EXPECT_EQ(rows(*view).back(), c.row);
    EXPECT_EQ(view->dataArray.back()->nickname, c.opensLink ? "直播消息:" : "");
    view->tableViewDidSelectRowAtIndexPath(*view->tableView.lock(),
                                           uikit::NSIndexPath::indexPathForRow(static_cast<long>(before), 0));
    auto page = std::dynamic_pointer_cast<RecordingPage>(goToVC::sharedInstance()->activityVC);
    EXPECT_EQ(page != nullptr, c.opensLink);
    if (page) {
      EXPECT_EQ(page->url, "http://prize.example/claim");
    }
  }
  view->destory();
}

TEST_F(RoomChatTest, TheRoomKeepsOnlyItsNewestRowsUpToTheLimit) {
  std::shared_ptr<EventLog> log;
  auto view = chatView(room_, glueClient_, log);
  view->rowLimit = 3;
  vqsdk::VQMessageArray batch;
  for (int i = 1; i <= 7; ++i) batch.push_back(roomMessage("bob", "m" + std::to_string(i), chatExt("9", "bo")));
  view->didReceiveMessages(batch);
  ASSERT_TRUE(supporttest::waitUntil([&] { return !view->dataArray.empty() && rows(*view).back() == "bo:m7"; }));
  EXPECT_EQ(rows(*view), (std::vector<std::string>{"bo:m5", "bo:m6", "bo:m7"}));
  auto table = view->tableView.lock();
  EXPECT_EQ(table->numberOfRowsInSection(0), 3);
  // A status change of a row still kept finds it by its message.
  view->updateMessageStatus(view->dataArray[1]->message());
  foundation::RunLoop::main().runUntil([] { return false; }, 0.1);
  EXPECT_EQ(rows(*view), (std::vector<std::string>{"bo:m5", "bo:m6", "bo:m7"}));
  view->destory();
}

TEST_F(RoomChatTest, TalkBansAndSensitiveWordsStopTheSendWithAnAlert) {
  std::shared_ptr<EventLog> log;
  auto view = chatView(room_, glueClient_, log);
  // On screen: the alert is the chat's, shown while the chat is.
  auto window = std::make_shared<uikit::UIWindow>(view->frame());
  window->addSubview(log);
  struct Case {
    bool userMayTalk, roomAllows;
    std::string text, alertTitle, alertMessage;
  };
  BadWordsManager::sharedInstance()->handleWhenGetBadWordsDic(
      Value(Value::Dictionary{{"deny", Value::Array{Value("坏词"), Value("BAD")}}}));
  const Case cases[] = {
      {false, true, "hi", LiveChatRoomView::kTalkBannedTitle, ""},
      {true, false, "hi", LiveChatRoomView::kTalkBannedTitle, ""},
      {true, true, "说BAD和坏词", "提示", "抱歉，您输入的内容包含敏感词“\u2068坏词\u2069”，无法进行发送。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    appUser()->can_talk = c.userMayTalk;
    room_->isMyCanTalkInThisRoom = c.roomAllows;
    view->sendTextMessageWithText(c.text);
    const auto alerts = uikit::ButtonAlert::visibleAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0]->title(), c.alertTitle);
    EXPECT_EQ(alerts[0]->message(), c.alertMessage);
    EXPECT_EQ(alerts[0]->buttonTitleAtIndex(0), "确定");
    ASSERT_TRUE(uikit::ButtonAlert::answer("确定"));
  }
  // Praise and gifts are still sent while banned.
  appUser()->can_talk = false;
  view->sendPraiseMessageWithText(kPraiseMessageText, false, "3");
  // The row shows in the turn that formats it; the heart it raises, a turn later.
  ASSERT_TRUE(supporttest::waitUntil([&] { return view->dataArray.size() == 1 && !log->events.empty(); }));
  EXPECT_EQ(log->count(Router_ShowPraiseHeart), 1u);
  EXPECT_EQ(log->events[0].values[Router_ShowPraiseHeart].stringValue(), "praise_heart_3");
  view->destory();
}

TEST_F(RoomChatTest, AdministratorCommandsChangeTheRoomAndAViewersDoNothing) {
  std::shared_ptr<EventLog> log;
  auto view = chatView(room_, glueClient_, log);
  TestClient& admin = loggedIn(kAdministrator);
  TestClient& member = loggedIn(kMember);
  join(*admin.client);
  join(*member.client);
  ASSERT_TRUE(waitForMember("alice"));

  // The same batch from a viewer first: nothing changes.
  const Value banned = dictionary({{extUserInfoUid, kViewerUid}, {extUserInfoNickName, "amy"}});
  const Value richGuys = Value::Array{dictionary({{extUserInfoUid, "11"}, {extUserInfoNickName, "rich"}})};
  for (TestClient* sender : {&member, &admin}) {
    sendCommand(*sender, ChatCommandRoomTalkBan, 0, banned);
    sendCommand(*sender, ChatCommandViewerCount, 42);
    sendCommand(*sender, ChatCommandTopContributors, Value(), richGuys);
    sendCommand(*sender, ChatCommandLiverIncome, 900);
    sendCommand(*sender, ChatCommandLiveOver, Value());
    if (sender == &member) {
      // Let the viewer's commands arrive and be ignored.
      foundation::RunLoop::main().runUntil([] { return false; }, 0.3);
      EXPECT_TRUE(log->events.empty());
      EXPECT_TRUE(room_->isMyCanTalkInThisRoom);
      EXPECT_EQ(room_->viewerNum, 0);
    }
  }
  ASSERT_TRUE(supporttest::waitUntil([&] { return log->count(Router_LeavePlayLiveRoom) == 1; }));
  EXPECT_EQ(log->names(), (std::vector<std::string>{Router_WatchNumChange, Router_RichGuysChange,
                                                    Router_IncomeOfLiverChange, Router_LeavePlayLiveRoom}));
  EXPECT_FALSE(room_->isMyCanTalkInThisRoom);
  EXPECT_EQ(room_->viewerNum, 42);
  EXPECT_EQ(room_->incomeOfLiver, 900);
  ASSERT_EQ(room_->richGuysArray.size(), 1u);
  EXPECT_EQ(room_->richGuysArray[0]->uid, "11");
  ASSERT_TRUE(supporttest::waitUntil([&] { return view->dataArray.size() == 1; }));
  EXPECT_EQ(rows(*view), std::vector<std::string>{"直播消息:'amy'被管理员禁言了"});

  // Lifting the ban gives the right back.
  sendCommand(admin, ChatCommandRoomTalkBan, 1, banned);
  ASSERT_TRUE(supporttest::waitUntil([&] { return room_->isMyCanTalkInThisRoom; }));
  view->destory();
}

TEST_F(RoomChatTest, GiftsCountOnlyFromTheAdministratorAndWithTheirCheckValue) {
  std::shared_ptr<EventLog> log;
  auto view = chatView(room_, glueClient_, log);
  Value forged = giftDetail("m-1", 0);
  forged.setObject("0123456789abcdef0123456789abcdef", "temp");
  Value missing = giftDetail("m-2", 0);
  missing.removeObjectForKey("temp");
  // A member's announcement with a right check value (every client can
  // compute one) is no gift, nor is any other member's.
  std::vector<vqsdk::VQMessagePtr> batch;
  for (const std::string sender : {"bob", kMember, kAdministrator}) {
    for (const Value& detail : {forged, missing, giftDetail(sender + "-3", 0), giftDetail(sender + "-4", 2, "8")}) {
      batch.push_back(roomMessage(sender, "", chatExt("9", "bo", RoomMessageTypeGift, detail)));
    }
  }
  view->didReceiveMessages(batch);
  // The administrator's last announcement comes last: when it shows, the
  // whole batch has been read.
  ASSERT_TRUE(supporttest::waitUntil([&] { return view->dataArray.size() == 2 && log->events.size() == 2; }));
  EXPECT_EQ(log->names(), (std::vector<std::string>{Router_ShowSmallGift, Router_ShowBigGift}));
  EXPECT_EQ(log->events[0].values[extMsgDetailInfo]["messageId"].stringValue(), "admin-3");
  EXPECT_EQ(rows(*view), (std::vector<std::string>{"bo:送了一朵玫瑰", "bo:送了一朵玫瑰"}));
  view->destory();
}

// A session that only counts the launch log-ins the room asks for.
class CountingSession : public MessagingSession {
 public:
  void handleWhenAppLaunch() override { ++launches; }
  bool isInLogin() const override { return true; }
  void loginWithUserName(const std::string&, const std::string&, bool, LoginBlock) override {}
  void logoutAction() override {}
  int launches = 0;
};

TEST_F(RoomChatTest, AFailingJoinRetriesEvery2SecondsWithOneLogInEachUntilTheRoomCloses) {
  auto session = std::make_shared<CountingSession>();
  SharedInstance<MessagingSession>::set(session);
  room_->roomId = "no-such-room";
  std::shared_ptr<EventLog> log;
  auto view = chatView(room_, glueClient_, log);
  for (int attempt = 1; attempt <= 3; ++attempt) {
    ASSERT_TRUE(supporttest::waitUntil([&] { return session->launches == attempt; })) << attempt;
    foundation::RunLoop::main().runUntil([] { return false; }, 0.05);
    EXPECT_EQ(session->launches, attempt);  // the next one waits for the clock
    environment_.advance(LiveChatRoomView::kJoinRetrySeconds);
  }
  view->destory();
  environment_.advance(LiveChatRoomView::kJoinRetrySeconds * 3);
  foundation::RunLoop::main().runUntil([] { return false; }, 0.3);
  EXPECT_EQ(session->launches, 3);
  SharedInstance<MessagingSession>::set(glue_);
}

}  // namespace
}  // namespace roomtest
