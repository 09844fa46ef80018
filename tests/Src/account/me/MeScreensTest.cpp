// The own profile tab and profile editing over the real login session, the
// local application server, the picture server (head pictures) and the
// object store (head picture uploads).
#include <gtest/gtest.h>

#include "Src/account/me/MeVC.h"
#include "Src/account/me/MeVCTVCell.h"
#include "Src/account/me/UserInfoEditVC.h"
#include "Src/account/me/UserNickNameEditVC.h"
#include "Src/account/money/KMToMoneyVC.h"
#include "Src/media/PicViewController.h"
#include "Src/ui/PopNewView.h"
#include "platform/foundation/Unicode.h"
#include "platform/services/webimage/WebImageManager.h"
#include "platform/uikit/ButtonAlert.h"
#include "platform/uikit/SimulatedKeyboard.h"
#include "platform/uikit/FieldIsolate.h"
#include "platform/uikit/TouchDriver.h"
#include "platform/uikit/UIPasteboard.h"
#include "platform/uikit/ViewRenderer.h"
#include "tests/Src/core/AppServicesTestSupport.h"
#include "tests/peers/objectstore/ObjectStore.h"
#include "tests/peers/pictures/PictureServer.h"
#include "tests/platform/services/PictureFiles.h"
#include "tests/platform/uikit/golden/ScreenGolden.h"

namespace {

using foundation::Value;
using uikit::NSIndexPath;

// Takes the place of three destinations that this fixture registers. They all share this one type,
// so the name handed to the constructor is what tells a test which of them was opened.
class NamedStandIn : public uikit::UIViewController {
 public:
  explicit NamedStandIn(std::string shownName) : name(std::move(shownName)) {}
  std::string name;
};

// Passing the same colour twice gives a plain 40 by 40 picture. It is encoded as PNG because the
// picture server hands out raw file bytes, not image objects.
std::string pngBytes(std::uint32_t colour) {
  const foundation::Data data =
      uikit::UIImagePNGRepresentation(servicestest::twoColourImage(40, 40, colour, colour));
  return std::string(data.begin(), data.end());
}

// Each test gets its own fixture, and so its own servers, login session and stored user. SetUp
// ends with a completed login, so a test body can open a screen at once.
class MeScreensTest : public testing::Test,
                      protected servertest::ServerAPIWorld,
                      protected appservices::AppServicesWorld {
 protected:
  // The app services world keeps working with the server world it is given here. Bases are built
  // in the order they are listed, so ServerAPIWorld must stay before AppServicesWorld in the class
  // head.
  MeScreensTest() : AppServicesWorld(static_cast<ServerAPIWorld&>(*this)) {}

  // The order matters: the picture server must be running before its addresses go into the user,
  // and the user must be complete before the login, whose reply is what the app stores. The
  // destinations are registered before the app launches.
  void SetUp() override {
    // A failed ASSERT inside start() only leaves start() itself. This wrapper makes the failure
    // end SetUp as well.
    ASSERT_NO_FATAL_FAILURE(AppServicesWorld::start());
    ASSERT_TRUE(pictures.start());
    ASSERT_TRUE(store.start());
    pictures.addPicture("head.png", pngBytes(0x3080C0), "image/png");
    pictures.addPicture("head2.png", pngBytes(0xC08030), "image/png");
    for (const char* name : {"BindWeChatVC", "SettingVC", "HasLiveCountryVC"}) {
      // The lambda copies a pointer to a string literal, which lives as long as the program, so
      // the factory stays valid after the loop has ended.
      travel::destination::registerDestination(name, [name] { return std::make_shared<NamedStandIn>(name); });
    }
    launchApp();
    user = userDic("100", "旅行者");
    user.setObject("走遍世界", "signature");
    user.setObject(pictures.url("head.png"), "head_pic");
    user.setObject(pictures.url("head.png"), "head_pic_big");
    user.setObject("1500", "income");
    user.setObject("88", "money");
    user.setObject(4, "has_live_country_num");
    user.setObject("12", "received_prasie_num");
    user.setObject("3小时", "live_all_dur");
    user.setObject(kmGoType, "km_go_type");
    ASSERT_TRUE(phoneLogin(loginReply(user)));
  }
  void TearDown() override { AppServicesWorld::stop(); }

  // The profile's server reply: the user with `changes` (JSON).
  peers::AppReply homePage(const std::string& changes) {
    // A reply starts from the login user's fields and then lays the changes over them, key by key.
    // With {"money": "95"} the balance becomes 95 and the signature stays as it was; with {} the
    // server repeats the login values, such as money 88.
    Value info = user;
    const Value changed = appservices::json(changes);
    for (const auto& [key, value] : changed.dictionaryValue()) info.setObject(value, key);
    return peers::AppReply::envelope(1, "", Value::Dictionary{{"info", info}});
  }

  // The tab shown as the top of the root stack, its first refresh answered.
  std::shared_ptr<MeVC> openMe() {
    auto screen = std::make_shared<MeVC>();
    rootNav()->pushViewController(screen, false);
    screen->view()->layoutIfNeeded();
    // Two waits are needed: the first lets the server's answers come in, the second lets the app
    // finish the work those answers set off. With only the first, a label could still show the old
    // value.
    servertest::waitUntilTransportIdle(*transport);
    harness.runUntilIdle();
    return screen;
  }

  // Section comes first here, while indexPathForRow takes the row first. The result is null when
  // there is no such cell or it is of another type, so a caller that isn't sure of the row should
  // check it.
  static std::shared_ptr<MeVCTVCell> row(const std::shared_ptr<uikit::UITableView>& table, long section, long index) {
    return std::dynamic_pointer_cast<MeVCTVCell>(table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(index, section)));
  }
  // Gives an empty string when the top screen is not a NamedStandIn, so a wrong destination shows
  // up as a failed comparison and not as a null access.
  std::string topName() {
    const auto named = top<NamedStandIn>();
    return named ? named->name : std::string();
  }
  static std::string toast() { return PopNewView::sharedInstance()->message; }

  // Read once, while SetUp builds the login reply. Changing it in a test body has no effect on the
  // logged-in user; such a test must change loginUser() instead.
  int kmGoType = 2;
  // The server's view of the traveller, used for the login reply and as the base of homePage. A
  // test that logs in someone else must replace it first, or the refresh would answer with the
  // former traveller.
  Value user;
  peers::PictureServer pictures;
  peers::ObjectStore store;
};

TEST_F(MeScreensTest, TheTabShowsTheStoredUserThenTheServersRefresh) {
  server.script("User", "hommePage", homePage(R"({"focus_num": 9, "fans_num": 12, "money": "95", "signature": "新签名"})"));
  // The head picture arrives after the refresh, which must not download it again.
  pictures.setDelayMs("head.png", 300);
  // Opened by hand because openMe waits for the refresh to be answered, and the checks that follow
  // need the screen while it still shows the stored values.
  auto screen = std::make_shared<MeVC>();
  rootNav()->pushViewController(screen, false);
  screen->view()->layoutIfNeeded();
  EXPECT_EQ(screen->nameLabel->text(), "旅行者");
  // The isolate characters that keep the number's text direction apart are invisible but would
  // make a plain comparison fail, so they are taken out first.
  EXPECT_EQ(uikit::withoutIsolates(screen->uidLabel->text()), "护照号：100");
  EXPECT_EQ(screen->declarationLabel->text(), "走遍世界");
  EXPECT_EQ(screen->receivedKMLabel->text(), "1500");
  EXPECT_EQ(screen->moneyLabel->text(), "88");
  EXPECT_EQ(row(screen->myTableView, 1, 0)->contentLabel->text(), "3个");

  // The balance goes from the stored 88 to the server's 95, so this change is the sign that the
  // refresh has reached the screen. The checks of the other refreshed values rely on it.
  servertest::waitFor([&] { return screen->moneyLabel->text() == "95"; });
  EXPECT_EQ(server.requestsTo("User", "hommePage").at(0).param("uid"), "100");
  EXPECT_EQ(screen->declarationLabel->text(), "新签名");
  // Indexed by section, then row. The 9 follows and 12 fans come from the refresh; the 4
  // countries, 1500 of mileage, 12 likes and 3 hours are the login values that homePage repeats.
  // The last two rows have no value.
  const std::vector<std::vector<std::pair<std::string, std::string>>> menu = {
      {{"漫拓的国家", "4个"}, {"收益里程贡献榜", "1500里程"}, {"收到的赞", "12个"}, {"直播时长", "3小时"}},
      {{"我的关注", "9个"}, {"我的粉丝", "12个"}},
      {{"应用评分", ""}, {"设置", ""}}};
  for (std::size_t s = 0; s < menu.size(); ++s) {
    for (std::size_t r = 0; r < menu[s].size(); ++r) {
      const auto cell = row(screen->myTableView, static_cast<long>(s), static_cast<long>(r));
      ASSERT_NE(cell, nullptr) << s << "," << r;
      EXPECT_EQ(cell->nameLabel->text(), menu[s][r].first);
      EXPECT_EQ(cell->contentLabel->text(), menu[s][r].second);
    }
  }
  EXPECT_EQ(accountRows()[0]["fans_num"].intValue(), 12) << "the refresh is stored";
  // The row of received likes has no arrow, while the row of follows, which opens a list, has one.
  EXPECT_TRUE(row(screen->myTableView, 0, 2)->arrowImageView->isHidden());
  EXPECT_FALSE(row(screen->myTableView, 1, 0)->arrowImageView->isHidden());

  // The background is the head picture, downloaded and blurred once.
  // (The head picture view loads the same address on its own.)
  servertest::waitFor([&] {
    return screen->glassView->layer()->contents() != nullptr && screen->personView->headImageView->image() != nullptr;
  });
  servertest::waitUntilTransportIdle(*transport);
  harness.runUntilIdle();
  // Counted only after transport and app are idle, so that a late first download isn't mistaken
  // for one caused by the next appearance. The bound below is two loads by the head picture view
  // plus one for the background.
  const int downloads = pictures.requestCount("head.png");
  EXPECT_LE(downloads, 3) << "the head picture view loads it for each of the two refreshes, the background once";
  const uikit::UIImagePtr blurred = screen->glassView->layer()->contents();
  // Appearing again starts another refresh with an unchanged picture address. The download count
  // must stay the same, and the layer must still hold the very same image object, since a second
  // blur would produce a new one.
  screen->viewWillAppear(false);
  servertest::waitUntilTransportIdle(*transport);
  harness.runUntilIdle();
  EXPECT_EQ(pictures.requestCount("head.png"), downloads);
  EXPECT_EQ(screen->glassView->layer()->contents(), blurred) << "no second blur";
  EXPECT_EQ(screen->backImagePic, pictures.url("head.png"));
  EXPECT_TRUE(screens::matchesReference(*screen->view(), "account-MeVC"));

  // A failed refresh changes nothing.
  server.script("User", "hommePage", peers::AppReply::envelope(0, "出错了"));
  // The scripted reply has code 0 where homePage answers with 1, so its content must not be
  // applied and the balance stays at 95.
  screen->viewWillAppear(false);
  servertest::waitUntilTransportIdle(*transport);
  harness.runUntilIdle();
  EXPECT_EQ(screen->moneyLabel->text(), "95");
}

// The tab's balance follows every new balance of its account the app
// learns (a credit, a gift, a refresh), whenever it lands.
TEST_F(MeScreensTest, TheBalanceFollowsEveryNewBalanceWheneverItLands) {
  server.script("User", "hommePage", homePage("{}"));
  const auto screen = openMe();
  EXPECT_EQ(screen->moneyLabel->text(), "88");
  // Checked without any wait in between: the new balance must be on the label and in the logged-in
  // user by the time this call returns.
  UserManager::sharedInstance()->balanceChanged("100", Value::Dictionary{{"money", "160"}});
  EXPECT_EQ(screen->moneyLabel->text(), "160");
  EXPECT_EQ(UserManager::sharedInstance()->loginUser()->money, "160");
  UserManager::sharedInstance()->balanceChanged("999", Value::Dictionary{{"money", "5"}});
  EXPECT_EQ(screen->moneyLabel->text(), "160") << "another account's balance changes nothing";
}

// The home page's answer carries the balance with its number: it is the
// shown balance only when newer than the one held, and then it is stored
// and every screen showing the balance follows.
TEST_F(MeScreensTest, TheHomePagesBalanceIsTakenOnlyInTheServersOrder) {
  server.script("User", "hommePage", homePage("{}"));
  const auto screen = openMe();
  // Sets the starting point for the cases: a balance of 160 held under number 5.
  UserManager::sharedInstance()->balanceChanged("100", Value::Dictionary{{"money", "160"}, {"money_version", 5}});
  struct Case {
    const char* name;
    const char* answer;  // the home page's changes
    const char* shown;
  };
  // The cases build on each other, so their order counts. Number 3 is below the held 5, so 160
  // stays; 7 is above 5, so 200 is taken; an answer without a number is taken as it is, giving
  // 300.
  const Case cases[] = {
      {"older", R"({"money": "95", "money_version": 3})", "160"},
      {"newer", R"({"money": "200", "money_version": 7})", "200"},
      {"unnumbered", R"({"money": "300"})", "300"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server.script("User", "hommePage", homePage(c.answer));
    screen->viewWillAppear(false);
    servertest::waitUntilTransportIdle(*transport);
    harness.runUntilIdle();
    // The same balance is checked in three places, the manager, the label and the stored account
    // row, because a value that reached only one of them would come apart later.
    EXPECT_EQ(UserManager::sharedInstance()->balance(), c.shown);
    EXPECT_EQ(screen->moneyLabel->text(), c.shown);
    EXPECT_EQ(accountRows()[0]["money"].stringValue(), c.shown);
  }
}

// The count of follows on the menu follows every follow and unfollow the
// app makes, wherever it was made (a room, a card, an end card).
TEST_F(MeScreensTest, TheCountOfFollowsFollowsEveryFollowWhereverItWasMade) {
  server.script("User", "hommePage", homePage("{}"));
  const auto screen = openMe();
  ASSERT_EQ(row(screen->myTableView, 1, 0)->contentLabel->text(), "3个");
  // The answer reports success and carries no count, so the numbers seen below can only come from
  // the app's own counting.
  server.setHandler("User", "doFocus", [](const peers::AppRequest&) { return peers::AppReply::envelope(1, ""); });
  auto host = std::make_shared<OtherUserObj>();
  host->uid = "200";
  // The same call with the same host is a follow the first time and an unfollow the second, so the
  // count goes from 3 to 4 and back to 3.
  for (const char* shown : {"4个", "3个"}) {
    UserManager::sharedInstance()->doFocusWithObj(host, nullptr, nullptr, RequestOwner::app());
    servertest::waitFor([&] { return row(screen->myTableView, 1, 0)->contentLabel->text() == shown; });
  }
}

TEST_F(MeScreensTest, EmptyValuesShowNoUnitAlone) {
  server.script("User", "hommePage", homePage(R"({"income": "", "received_prasie_num": "", "live_all_dur": ""})"));
  auto screen = openMe();
  // The login gave an income of 1500, so an empty label shows that the refreshed values have
  // arrived. Without this wait the rows could be checked with their old content.
  servertest::waitFor([&] { return screen->receivedKMLabel->text().empty(); });
  harness.runUntilIdle();
  // Rows 1 to 3 are mileage, likes and live time, whose values were just emptied. Each must be
  // wholly blank and not show its unit on its own.
  for (long r : {1L, 2L, 3L}) EXPECT_EQ(row(screen->myTableView, 0, r)->contentLabel->text(), "") << r;
  EXPECT_EQ(row(screen->myTableView, 0, 0)->contentLabel->text(), "4个") << "a number shows with its unit";
}

TEST_F(MeScreensTest, PullingTheHeaderStretchesItAndFadesTheBlur) {
  const auto screen = openMe();
  const double height = screen->bgImageViewDefaultHeight;
  // An offset of -30 means the list is pulled 30 points below its resting place. The header grows
  // by those 30 points, its picture starts 30 higher to fill the gap, and the blur falls to half.
  screen->myTableView->setContentOffset({0, -30});
  EXPECT_DOUBLE_EQ(screen->glassView->alpha(), 0.5);
  EXPECT_DOUBLE_EQ(screen->glassBgViewHeight, height + 30);
  EXPECT_DOUBLE_EQ(screen->bgImageView->frame().origin.y, -30);
  // Scrolling the other way must bring back the full blur, and not push the alpha past 1.
  screen->myTableView->setContentOffset({0, 40});
  EXPECT_DOUBLE_EQ(screen->glassView->alpha(), 1);
}

// The tab outlives a log-out: the next traveller's page starts at its top,
// while the same traveller finds the page where it was left.
TEST_F(MeScreensTest, AnotherTravellersPageStartsAtItsTop) {
  server.script("User", "hommePage", homePage("{}"));
  const auto screen = openMe();
  screen->myTableView->setContentOffset({0, 150});
  // Stands for coming back to the tab with the same traveller logged in, which must leave the
  // scroll position alone.
  screen->viewWillAppear(false);
  EXPECT_EQ(screen->myTableView->contentOffset().y, 150) << "the same traveller";

  session()->logout();
  // Replaced before the login, so that both the login reply and the later home page answer
  // describe traveller 200. The screen object itself is the one opened for traveller 100.
  user = userDic("200", "Mia");
  user.setObject("60", "money");
  ASSERT_TRUE(phoneLogin(loginReply(user)));
  server.script("User", "hommePage", homePage("{}"));
  screen->viewWillAppear(false);
  servertest::waitUntilTransportIdle(*transport);
  harness.runUntilIdle();
  EXPECT_EQ(screen->myTableView->contentOffset().y, 0);
  EXPECT_EQ(screen->nameLabel->text(), "Mia");
  EXPECT_EQ(screen->moneyLabel->text(), "60");
  EXPECT_DOUBLE_EQ(screen->glassView->alpha(), 1);
  EXPECT_TRUE(screens::matchesReference(*screen->view(), "account-MeVC-next-traveller"));
}

TEST_F(MeScreensTest, TheMileageEntryOpensTheExchangeOnlyForKmGoTypeTwo) {
  const auto screen = openMe();
  ASSERT_TRUE(uikit::TouchDriver::tap(screen->receivedKMBtn));
  // The push is animated, so the new screen is looked up only after the transition's time has
  // passed.
  harness.advance(uikit::UIViewController::kTransitionDuration);
  const auto exchange = top<KMToMoneyVC>();
  ASSERT_NE(exchange, nullptr);
  EXPECT_EQ(exchange->myKm, "1500");
  rootNav()->popToViewController(screen, false);

  for (int type : {0, 1}) {
    // Changes the logged-in user directly, with no new login or page. The tap must therefore go by
    // the value held at that moment.
    session()->loginUser()->km_go_type = type;
    ASSERT_TRUE(uikit::TouchDriver::tap(screen->receivedKMBtn));
    harness.advance(uikit::UIViewController::kTransitionDuration);
    EXPECT_EQ(topName(), "BindWeChatVC") << type;
    // Popped without animation, so the next round starts from the profile screen at once.
    rootNav()->popToViewController(screen, false);
  }
}

TEST_F(MeScreensTest, MenuRowsAndTheHeadPictureOpenTheirScreens) {
  const auto screen = openMe();
  // An ASSERT in a lambda only leaves the lambda. If a tap fails, the test goes on, and the check
  // of the top screen after each call is what stops it.
  const auto tapRow = [&](long section, long index) {
    ASSERT_TRUE(uikit::TouchDriver::tap(row(screen->myTableView, section, index)));
    harness.advance(uikit::UIViewController::kTransitionDuration);
  };
  tapRow(1, 0);
  auto list = top<appservices::StandInFocusAndFans>();
  ASSERT_NE(list, nullptr);
  // Both rows open the same kind of list and differ only in its type: 2 for the follows, 1 for the
  // fans.
  EXPECT_EQ(list->type, 2);
  EXPECT_EQ(list->uid, "100");
  rootNav()->popToViewController(screen, false);
  tapRow(1, 1);
  list = top<appservices::StandInFocusAndFans>();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->type, 1);
  rootNav()->popToViewController(screen, false);
  tapRow(0, 1);
  ASSERT_NE(top<appservices::StandInRichGuys>(), nullptr);
  EXPECT_EQ(top<appservices::StandInRichGuys>()->liverUid, "100");
  rootNav()->popToViewController(screen, false);
  tapRow(2, 1);
  EXPECT_EQ(topName(), "SettingVC");
  rootNav()->popToViewController(screen, false);
  // A row must not stay selected once the screen it opened has been popped.
  EXPECT_FALSE(screen->myTableView->indexPathForSelectedRow().has_value());

  // A big head picture of fewer than 6 characters opens nothing.
  session()->loginUser()->head_pic_big = "12345";
  // The five characters set above lie just under the limit of 6. The refresh hands the changed
  // user to the header before the tap.
  screen->refreshTheView();
  ASSERT_TRUE(uikit::TouchDriver::tap(screen->personView));
  harness.advance(1);
  EXPECT_EQ(screen->presentedViewController(), nullptr);
  session()->loginUser()->head_pic_big = pictures.url("head.png");
  screen->refreshTheView();
  ASSERT_TRUE(uikit::TouchDriver::tap(screen->personView));
  harness.advance(1);
  EXPECT_NE(std::dynamic_pointer_cast<PicViewController>(screen->presentedViewController()), nullptr)
      << "the profile screen presents the viewer";
}

// Adds the steps for the editing screens to the logged-in world of the base fixture. Screens are
// driven by taps and keyboard input, so the editors' own checks run as they do for a user.
class ProfileEditTest : public MeScreensTest {
 protected:
  std::shared_ptr<UserInfoEditVC> openEdit() {
    auto screen = std::make_shared<UserInfoEditVC>();
    // Sends uploads to the local object store, and must be set before a test starts one. With no
    // retries at this level, one try makes one form request, which the request counts below depend
    // on.
    screen->uploadSettings.upload.formAPI = store.origin() + "/";
    screen->uploadSettings.upload.retries = 0;
    screen->uploadSettings.storageBaseURL = store.origin();
    rootNav()->pushViewController(screen, false);
    screen->view()->layoutIfNeeded();
    harness.runUntilIdle();
    return screen;
  }
  // Opens the editor behind a row of section 0: index 1 is the nickname, 2 the signature. Returns
  // null if no editor came up, so callers check it. It uses EXPECT because ASSERT can't be used in
  // a function that returns a value.
  std::shared_ptr<UserNickNameEditVC> openEditor(const std::shared_ptr<UserInfoEditVC>& edit, long index) {
    EXPECT_TRUE(uikit::TouchDriver::tap(row(edit->myTableView, 0, index)));
    harness.advance(uikit::UIViewController::kTransitionDuration);
    const auto editor = top<UserNickNameEditVC>();
    if (editor) editor->view()->layoutIfNeeded();
    // The editor takes the keyboard focus only after this delay. Typing earlier would not reach
    // its text field.
    harness.advance(UserNickNameEditVC::kFocusDelay);
    return editor;
  }
  static void replaceText(const std::shared_ptr<UserNickNameEditVC>& editor, const std::string& text) {
    auto& keyboard = uikit::SimulatedKeyboard::shared();
    const bool nick = editor->type == UserNickNameEditVC::kNickNameType;
    // The length in UTF-16 units is the most deletions that can be needed: an emoji counts as two
    // units, so if one deletion removes it whole, the rest of the loop meets an empty field. Which
    // of the two fields is read depends on the editor's type.
    const std::size_t length = foundation::UTF16::length(nick ? editor->nickNameTextField->text()
                                                              : editor->signatureTextView->text());
    for (std::size_t i = 0; i < length; ++i) keyboard.deleteBackward();
    keyboard.type(text);
  }
  static peers::AppReply saved(const std::string& key, const std::string& value) {
    // Built from a new userDic and not from the fixture's user, so the function can stay static
    // and be used by a handler on the server's thread without touching the fixture.
    Value changed = userDic("100", "旅行者");
    changed.setObject(value, key);
    return peers::AppReply::envelope(1, "保存成功", Value::Dictionary{{"user", changed}});
  }
  // Saves whatever head picture address the request names. It runs on the
  // server's thread, so the test reads the address back from the server's
  // request record (savedAddress), never from a variable the handler writes.
  static peers::AppReply savedHeadPicture(const peers::AppRequest& request) {
    return saved("head_pic", request.param("head_pic"));
  }
  // The head picture address of the first save request, empty before one.
  std::string savedAddress() const {
    const auto saves = server.requestsTo("User", "editUserInfo");
    return saves.empty() ? std::string() : saves.front().param("head_pic");
  }
  static std::string repeated(const std::string& unit, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += unit;
    return text;
  }
};

TEST_F(ProfileEditTest, RowsShowTheUserAndThePassportNumberIsCopied) {
  const auto edit = openEdit();
  EXPECT_EQ(row(edit->myTableView, 0, 0)->contentLabel->text(), "100");
  EXPECT_EQ(row(edit->myTableView, 0, 1)->contentLabel->text(), "旅行者");
  EXPECT_EQ(row(edit->myTableView, 0, 2)->contentLabel->text(), "走遍世界");
  EXPECT_TRUE(row(edit->myTableView, 0, 0)->arrowImageView->isHidden());
  // The swipe back is off while the edit screen is shown. Leaving the screen must turn it on
  // again, which the test of going back during an upload checks.
  EXPECT_FALSE(rootNav()->interactivePopGestureRecognizer()->isEnabled());
  // The head picture is in the picture before it is compared.
  servertest::waitFor([&] { return edit->personHeader->headImageView->image() != nullptr; });
  harness.runUntilIdle();
  EXPECT_TRUE(screens::matchesReference(*edit->view(), "account-UserInfoEditVC"));
  ASSERT_TRUE(uikit::TouchDriver::tap(row(edit->myTableView, 0, 0)));
  EXPECT_EQ(uikit::UIPasteboard::generalPasteboard().string(), std::optional<std::string>("100"));
  EXPECT_EQ(toast(), UserInfoEditVC::kCopiedMessage);
}

TEST_F(ProfileEditTest, TheNicknameKeepsItsLimitsAndSavesThroughEditUserInfo) {
  const auto edit = openEdit();
  const auto editor = openEditor(edit, 1);
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->titleLabel->text(), "昵称");
  EXPECT_EQ(editor->nickNameTextField->text(), "旅行者");
  EXPECT_TRUE(editor->signatureBgView->isHidden());
  EXPECT_TRUE(editor->nickNameTextField->isFirstResponder());

  struct Case {
    std::string typed;
    std::string toast;  // empty: accepted
  };
  // The limit is 12. Thirteen characters are one too many, three spaces are empty once trimmed,
  // and seven emoji are refused because each takes two UTF-16 units, which makes 14.
  const std::vector<Case> refused = {{repeated("好", 13), UserNickNameEditVC::kNickNameTooLong},
                                     {"   ", UserNickNameEditVC::kNickNameEmpty},
                                     {repeated("😀", 7), UserNickNameEditVC::kNickNameTooLong}};
  for (const Case& c : refused) {
    replaceText(editor, c.typed);
    // Text that will be refused still leaves the button enabled, even when it is only spaces. The
    // refusal comes with the tap; only an empty field disables the button.
    EXPECT_TRUE(editor->saveBtn->isEnabled()) << c.typed;
    ASSERT_TRUE(uikit::TouchDriver::tap(editor->saveBtn));
    harness.runUntilIdle();
    EXPECT_EQ(toast(), c.toast) << c.typed;
    EXPECT_EQ(top<UserNickNameEditVC>(), editor);
  }
  // All three refusals were decided in the app, without asking the server.
  EXPECT_TRUE(server.requestsTo("User", "editUserInfo").empty());
  replaceText(editor, "");
  EXPECT_FALSE(editor->saveBtn->isEnabled());

  const std::string twelve = repeated("好", 12);
  server.script("User", "editUserInfo", saved("username", twelve));
  // With its three spaces the text is 15 long, over the limit, yet it must be accepted. That holds
  // only if trimming comes before the length check, and the request must carry the trimmed 12.
  replaceText(editor, "  " + twelve + " ");
  ASSERT_TRUE(uikit::TouchDriver::tap(editor->saveBtn));
  servertest::waitUntilTransportIdle(*transport);
  harness.advance(1);
  const auto sent = server.requestsTo("User", "editUserInfo");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].param("username"), twelve);
  EXPECT_EQ(sent[0].param("accesskey"), "ak-100");
  EXPECT_EQ(session()->loginUser()->username, twelve);
  EXPECT_EQ(top<UserInfoEditVC>(), edit) << "a save goes back";
  EXPECT_EQ(row(edit->myTableView, 0, 1)->contentLabel->text(), twelve) << "the rows reload on appearing";
}

// A slow save, then back before its answer: the edit screen shows the name
// the server saved once the answer lands, not the old one.
TEST_F(ProfileEditTest, ANameSavedAfterItsEditorWentShowsOnTheEditScreen) {
  const auto edit = openEdit();
  const auto editor = openEditor(edit, 1);
  ASSERT_NE(editor, nullptr);
  peers::AppReply slow = saved("username", "新名字");
  // The delay holds the answer back long enough for the editor to be left while the save is still
  // under way.
  slow.delayMs = 300;
  server.script("User", "editUserInfo", slow);
  replaceText(editor, "新名字");
  ASSERT_TRUE(uikit::TouchDriver::tap(editor->saveBtn));
  editor->goBack();
  harness.advance(uikit::UIViewController::kTransitionDuration);
  ASSERT_EQ(top<UserInfoEditVC>(), edit);
  EXPECT_EQ(row(edit->myTableView, 0, 1)->contentLabel->text(), "旅行者") << "not saved yet";
  servertest::waitUntilTransportIdle(*transport);
  harness.runUntilIdle();
  EXPECT_EQ(session()->loginUser()->username, "新名字");
  // The edit screen had already appeared with the old name, so reloading on appearing is not
  // enough here. The answer itself must update the row, although the editor that sent the request
  // is gone.
  EXPECT_EQ(row(edit->myTableView, 0, 1)->contentLabel->text(), "新名字");
}

TEST_F(ProfileEditTest, TheSignatureTakesAHundredCharacters) {
  const auto edit = openEdit();
  const auto editor = openEditor(edit, 2);
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->titleLabel->text(), "个人签名");
  EXPECT_TRUE(editor->nickNameBgView->isHidden());
  // One character over the limit of 100; the text of exactly 100 below must pass.
  replaceText(editor, repeated("字", 101));
  ASSERT_TRUE(uikit::TouchDriver::tap(editor->saveBtn));
  harness.runUntilIdle();
  EXPECT_EQ(toast(), UserNickNameEditVC::kSignatureTooLong);

  const std::string hundred = repeated("字", 100);
  server.script("User", "editUserInfo", saved("signature", hundred));
  replaceText(editor, hundred);
  ASSERT_TRUE(uikit::TouchDriver::tap(editor->saveBtn));
  servertest::waitUntilTransportIdle(*transport);
  harness.advance(1);
  // A single request shows that the refused text of 101 characters was never sent.
  ASSERT_EQ(server.requestsTo("User", "editUserInfo").size(), 1u);
  EXPECT_EQ(server.requestsTo("User", "editUserInfo")[0].param("signature"), hundred);
  EXPECT_EQ(session()->loginUser()->signature, hundred);
  EXPECT_EQ(top<UserInfoEditVC>(), edit) << "a save goes back";
  EXPECT_EQ(row(edit->myTableView, 0, 2)->contentLabel->text(), hundred) << "the editor shows the saved signature";
}

TEST_F(ProfileEditTest, AHeadPictureIsUploadedSavedAndShown) {
  const auto edit = openEdit();
  const auto image = std::make_shared<uikit::UIImage>(servicestest::twoColourImage(600, 600, 0xFF0000, 0x00FF00));
  // The address is not known beforehand, since the upload chooses its key, so the reply is made
  // from whatever the request names.
  server.setHandler("User", "editUserInfo", savedHeadPicture);
  edit->uploadHeadImage(image);
  servertest::waitFor([&] { return !savedAddress().empty(); });
  const std::string address = savedAddress();
  servertest::waitUntilTransportIdle(*transport);
  harness.runUntilIdle();
  const auto keys = store.formSaveKeys();
  ASSERT_EQ(keys.size(), 1u);
  // The saved address must be the storage base followed by the key the store received, otherwise
  // it would point at no uploaded picture.
  EXPECT_EQ(address, store.origin() + keys[0]);
  EXPECT_EQ(session()->loginUser()->head_pic, address);
  // The header holds a user object of its own to show, so it is checked apart from the logged-in
  // user.
  EXPECT_EQ(edit->personHeader->myObj->head_pic, address);
}

TEST_F(ProfileEditTest, AnUploadThatGivesUpTellsTheUserAndKeepsThePictureForAnotherTry) {
  const auto edit = openEdit();
  // With no further tries by the upload manager either, the single failed reply scripted below is
  // enough to make the upload give up and show the alert.
  edit->uploadSettings.maxRetries = 0;
  store.scriptFormReply(peers::PeerReply{500, "{}"});
  server.setHandler("User", "editUserInfo", savedHeadPicture);
  edit->uploadHeadImage(std::make_shared<uikit::UIImage>(servicestest::twoColourImage(20, 20, 0x0000FF, 0x0000FF)));
  servertest::waitFor([&] { return !uikit::ButtonAlert::visibleAlerts().empty(); });
  const auto alert = uikit::ButtonAlert::visibleAlerts().back();
  EXPECT_EQ(alert->title(), UserInfoEditVC::kHeadUploadFailedTitle);
  EXPECT_EQ(alert->message(), UserInfoEditVC::kHeadUploadFailedMessage);
  // A failed upload has no address to offer, so no save may be sent.
  EXPECT_TRUE(server.requestsTo("User", "editUserInfo").empty());

  // The test hands over no picture this time, so the retry can succeed only if the screen has kept
  // the first one.
  ASSERT_TRUE(uikit::ButtonAlert::answer(UserInfoEditVC::kRetryTitle));
  servertest::waitFor([&] { return !savedAddress().empty(); });
  const std::string address = savedAddress();
  servertest::waitUntilTransportIdle(*transport);
  harness.runUntilIdle();
  // One failed request and one from the retry. Any automatic retry would raise this number.
  EXPECT_EQ(store.formRequestCount(), 2);
  EXPECT_EQ(session()->loginUser()->head_pic, address);
  EXPECT_EQ(edit->personHeader->myObj->head_pic, address);
}

TEST_F(ProfileEditTest, GoingBackEndsARunningUploadWithoutSaving) {
  const auto edit = openEdit();
  // Keeps the upload running while the screen is left.
  store.setUploadDelayMs(300);
  edit->uploadHeadImage(std::make_shared<uikit::UIImage>(servicestest::twoColourImage(20, 20, 0xFF0000, 0xFF0000)));
  // The last view in the navigation bar's content is the button that goes back.
  ASSERT_TRUE(uikit::TouchDriver::tap(edit->navTopContentView->subviews().back()));
  harness.advance(uikit::UIViewController::kTransitionDuration);
  EXPECT_NE(top<UserInfoEditVC>(), edit);
  EXPECT_TRUE(rootNav()->interactivePopGestureRecognizer()->isEnabled());
  // The store still answers; the ended upload's answer saves nothing.
  servertest::waitFor([&] { return store.formRequestCount() > 0 && !edit->uploadImageManager->isUploading(); });
  servertest::waitUntilTransportIdle(*transport);
  harness.runUntilIdle();
  EXPECT_TRUE(server.requestsTo("User", "editUserInfo").empty());
  // The picture address from the login is still in place.
  EXPECT_EQ(session()->loginUser()->head_pic, pictures.url("head.png"));
}

}  // namespace
