// The end-of-live card on both sides: the host's counts without a follow
// button, a viewer's count with the follow button only for a host not
// followed yet, counts sent as numbers or texts or not at all, the back
// button and the follow through the application server.
#include "Src/live/screens/LiveCompleteView.h"

#include <algorithm>

#include "Src/account/social/PlatformModel.h"
#include "Src/account/social/ShareTile.h"
#include "Src/account/social/ShareView.h"
#include "Src/live/session/VelqMacroFile.h"
#include "platform/uikit/FieldIsolate.h"
#include "platform/uikit/TouchDriver.h"
#include "platform/uikit/UIScreen.h"
#include "tests/Src/live/screens/ViewerRoomEnvironment.h"
#include "tests/platform/uikit/DirectionControls.h"
#include "tests/platform/uikit/golden/InkProfile.h"
#include "tests/support/Wait.h"

namespace viewertest {
namespace {

using foundation::Value;

class LiveCompleteViewTest : public ViewerRoomEnvironment {
 protected:
  std::shared_ptr<LiveCompleteView> card(const Value& info, const std::shared_ptr<LiveObj>& shownLive,
                                         LiveCompleteView::GoBackBlock block = nullptr) {
    auto view = std::make_shared<LiveCompleteView>(uikit::UIScreen::mainScreen().bounds());
    view->showWithRelatedInfo(info, shownLive, std::move(block));
    return view;
  }

  // What the label reads, without the isolates that keep its fields apart.
  static std::string text(const std::weak_ptr<uikit::UILabel>& label) {
    return uikit::withoutIsolates(label.lock()->text());
  }

  // The colour of the first character of `part` in the label's text.
  static uikit::UIColorPtr colourOf(const std::weak_ptr<uikit::UILabel>& label, const std::string& part) {
    const auto attributed = label.lock()->attributedText();
    const std::string& whole = attributed.string();
    const auto at = whole.find(part);
    if (at == std::string::npos) return nullptr;
    // Attributes are found by the phone's character index (every character
    // here is one UTF-16 unit): count the characters before the part.
    const auto characters = std::count_if(whole.begin(), whole.begin() + static_cast<long>(at),
                                          [](char byte) { return (static_cast<unsigned char>(byte) & 0xC0) != 0x80; });
    return attributed.attributesAtIndex(static_cast<uint64_t>(characters)).foregroundColor;
  }

  std::shared_ptr<LiveObj> live = viewerRoom();
};

TEST_F(LiveCompleteViewTest, TheHostsCardShowsBothCountsAndNoFollowButton) {
  live->isLiver = true;
  auto view = card(roomtest::dictionary({{"has_viewer_num", 88}, {"receive_money", "1200"}}), live);
  EXPECT_EQ(text(view->watchNumsLabel), "88 人看过");
  EXPECT_EQ(text(view->receivedMoneyLabel), "收获 1200 里程");
  EXPECT_EQ(*colourOf(view->watchNumsLabel, "88"), *uikit::UIColor::colorWithRed(1, 88 / 255.0, 88 / 255.0, 1));
  EXPECT_EQ(*colourOf(view->receivedMoneyLabel, "1200"),
            *uikit::UIColor::colorWithRed(232 / 255.0, 166 / 255.0, 40 / 255.0, 1));
  EXPECT_TRUE(view->focusBtn.lock()->isHidden());
  EXPECT_EQ(view->focusBtnHeight, 0);
  EXPECT_EQ(view->focusBtn.lock()->frame().size.height, 0);
}

// Counts from the server that would turn text around (letters of both
// directions and a number) keep the card's words in place: each line draws
// as it draws with the count isolated by hand.
TEST_F(LiveCompleteViewTest, TheHostsCardDrawsCountsThatTurnTextAsItDrawsThemIsolatedByHand) {
  constexpr double kLeastCorrelation = 0.98;
  constexpr std::uint32_t kBackground = 0x000000ff;
  const std::string count = "שלום 123 ok";
  live->isLiver = true;
  auto view = card(roomtest::dictionary({{"has_viewer_num", count}, {"receive_money", count}}), live);
  const std::string byHand = uikittest::isolatedByHand(count);
  const struct {
    std::weak_ptr<uikit::UILabel> label;
    std::string byHand;
  } lines[] = {{view->watchNumsLabel, byHand + " 人看过"}, {view->receivedMoneyLabel, "收获 " + byHand + " 里程"}};
  for (const auto& line : lines) {
    const auto label = line.label.lock();
    const auto drawn = [&](const std::string& text) {
      return screens::textProfile(uikit::NSAttributedString(text, {label->font(), uikit::UIColor::whiteColor()}),
                                  label->frame().size, kBackground);
    };
    EXPECT_GE(screens::correlation(drawn(label->text()), drawn(line.byHand)), kLeastCorrelation) << line.byHand;
  }
}

TEST_F(LiveCompleteViewTest, ShareButtonsAreTheSharePanelsTilesTaggedWithTheirPlatforms) {
  auto view = card(roomtest::dictionary({{chatCmdSysMessageDataNum, 5}}), live);
  std::vector<long> tags;
  for (const auto& weak : view->shareButtons) {
    const auto button = std::dynamic_pointer_cast<ShareTileButton>(weak.lock());
    ASSERT_NE(button, nullptr) << "picture above title, as in the share panel";
    EXPECT_EQ(button->tag(), ShareView::shareIndexOfTitle(button->currentTitle()));
    tags.push_back(button->tag());
  }
  EXPECT_EQ(tags, (std::vector<long>{kShareWeibo, kShareQZone, kShareQQ, kShareWeChatMoments, kShareWeChatFriend}));
}

TEST_F(LiveCompleteViewTest, AViewersCardOffersToFollowOnlyAHostNotFollowedYet) {
  struct Case {
    const char* name;
    Value count;
    bool followed;
    std::string watchText;
  };
  const Case cases[] = {{"count as text", Value("56"), false, "56 人看过"},
                        {"count as number", Value(56), false, "56 人看过"},
                        {"host followed", Value("56"), true, "56 人看过"},
                        {"count missing", Value(), false, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    live->liverUser->is_focus = c.followed;
    Value info = Value::makeDictionary();
    if (!c.count.isNull()) info.setObject(c.count, chatCmdSysMessageDataNum);
    // A host's keys mean nothing on a viewer's card.
    info.setObject("999", "has_viewer_num");
    info.setObject("5", "receive_money");
    auto view = card(info, live);
    EXPECT_EQ(text(view->watchNumsLabel), c.watchText);
    EXPECT_EQ(text(view->receivedMoneyLabel), "");
    EXPECT_EQ(view->focusBtn.lock()->isHidden(), c.followed);
  }
}

TEST_F(LiveCompleteViewTest, TheBackButtonRunsTheRoomsBlockAndWithoutOneDoesNothing) {
  int backs = 0;
  auto view = card(Value::makeDictionary(), live, [&backs] { ++backs; });
  uikit::TouchDriver::tap(view->goBackBtn.lock());
  EXPECT_EQ(backs, 1);
  auto bare = card(Value::makeDictionary(), live);
  uikit::TouchDriver::tap(bare->goBackBtn.lock());
  EXPECT_EQ(backs, 1);
}

TEST_F(LiveCompleteViewTest, FollowingTheHostGoesThroughTheSessionAndKeepsTheButton) {
  appServer->server->setHandler("User", "doFocus",
                                [](const peers::AppRequest&) { return peers::AppReply::envelope(1, "关注成功"); });
  auto view = card(Value::makeDictionary(), live);
  auto follow = view->focusBtn.lock();
  uikit::TouchDriver::tap(follow);
  ASSERT_TRUE(supporttest::waitUntil([&] { return live->liverUser->is_focus; }));
  const auto requests = appServer->server->requestsTo("User", "doFocus");
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].param("uid"), kHostUid);
  EXPECT_EQ(requests[0].param("type"), "1");
  EXPECT_TRUE(follow->isSelected());
  EXPECT_FALSE(follow->isHidden());
}

// A host followed through another object of hers (her card loads its own)
// while the room's copy still says not followed: the end card asks
// UserManager, and offers no follow.
TEST_F(LiveCompleteViewTest, AViewersCardDoesNotOfferAHostJustFollowedElsewhere) {
  appServer->server->setHandler("User", "doFocus",
                                [](const peers::AppRequest&) { return peers::AppReply::envelope(1, "关注成功"); });
  auto hers = std::make_shared<OtherUserObj>();
  hers->uid = kHostUid;
  UserManager::sharedInstance()->doFocusWithObj(hers, nullptr, nullptr, RequestOwner::app());
  ASSERT_TRUE(supporttest::waitUntil([&] { return UserManager::sharedInstance()->follows(kHostUid) == true; }));
  live->liverUser->is_focus = false;
  EXPECT_TRUE(card(Value::makeDictionary(), live)->focusBtn.lock()->isHidden());
}

// The host followed and unfollowed elsewhere (her card, another room)
// while the card shows: its follow button shows the follow each time.
TEST_F(LiveCompleteViewTest, AViewersFollowButtonShowsTheFollowMadeElsewhere) {
  appServer->server->setHandler("User", "doFocus",
                                [](const peers::AppRequest&) { return peers::AppReply::envelope(1, ""); });
  auto view = card(Value::makeDictionary(), live);
  const auto follow = view->focusBtn.lock();
  ASSERT_FALSE(follow->isSelected());
  auto hers = std::make_shared<OtherUserObj>();
  hers->uid = kHostUid;
  for (const bool followed : {true, false}) {
    SCOPED_TRACE(followed ? "followed" : "unfollowed");
    UserManager::sharedInstance()->doFocusWithObj(hers, nullptr, nullptr, RequestOwner::app());
    ASSERT_TRUE(supporttest::waitUntil([&] { return follow->isSelected() == followed; }));
    EXPECT_EQ(live->liverUser->is_focus, followed);
    EXPECT_FALSE(follow->isHidden());
  }
}

}  // namespace
}  // namespace viewertest
