/*
 * Drives the share feature from both of its entrances: the sliding ShareView panel, and direct
 * calls on the registry object held in `manager`. A share starts with a tapped cell or an index,
 * passes through text cutting and default values, and ends as a message recorded by one of the
 * fake platform clients. The test then plays the platform's answer and reads the outcome from
 * `results`. Time is simulated, so every slide or transition needs harness.advance before the
 * views are checked. Payments, text messages and the cutting function are tested here as well.
 */
#include <gtest/gtest.h>

#include "Src/account/social/ShareText.h"
#include "Src/account/social/ShareTile.h"
#include "Src/account/social/ShareView.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileManager.h"
#include "platform/uikit/TouchDriver.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/ViewRenderer.h"
#include "tests/Src/account/social/SocialPlatformEnvironment.h"
#include "tests/platform/uikit/golden/ScreenGolden.h"

namespace socialtest {
namespace {

using foundation::Value;

// Needed because std::string(n, c) repeats one char, while a Chinese character takes three bytes
// in UTF-8.
std::string repeated(const std::string& piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

TEST(ShareTextTest, CutsLongTextsOnWholeCharacters) {
  // The expected values follow from counting in UTF-16 units, where 😀 counts as 2. So 43 letters
  // plus the emoji make exactly 45 and stay, while one more letter makes 46 and forces a cut at
  // 44, which would fall inside the emoji.
  const std::string a43(43, 'a');
  struct Case {
    const char* name;
    std::string text;
    std::string expected;
  };
  // A text over 45 units is cut at 44, then shortened further if that point lies inside a visible
  // character. The family is 2+1+2+1+2 = 8 units from position 40, so 44 falls within it and only
  // 40 letters remain. The flag is two pairs, 42 to 46, and the cut would leave half a flag. The
  // keycap is a digit and two marks, 43 to 46, and the cut would leave a bare digit.
  const std::vector<Case> cases{
      {"45 stays", std::string(45, 'x'), std::string(45, 'x')},
      {"46 becomes 44", std::string(46, 'x'), std::string(44, 'x')},
      {"an emoji ending at 45 stays", a43 + "😀", a43 + "😀"},
      {"an emoji across the cut goes whole", a43 + "😀b", a43},
      {"an emoji ending at the cut stays", std::string(42, 'a') + "😀bc", std::string(42, 'a') + "😀"},
      {"a joined family goes whole", std::string(40, 'a') + "👨‍👩‍👧", std::string(40, 'a')},
      {"a flag goes whole", std::string(42, 'a') + "🇨🇳", std::string(42, 'a')},
      {"a skin tone stays with its hand", std::string(42, 'a') + "👍🏽b", std::string(42, 'a')},
      {"a keycap goes whole", std::string(43, 'a') + "1️⃣", std::string(43, 'a')},
      {"Chinese is cut by characters", repeated("游", 46), repeated("游", 44)},
  };
  for (const Case& c : cases) {
    // Puts the case name into a failure message; EXPECT_EQ lets the remaining cases run.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ShareText::cut(c.text, ShareView::kMaxTextLength, ShareView::kCutLength), c.expected);
  }
}

// Fixture that gives each test a launched app with a plain parent screen on the root navigation
// and a default share picture on disk. Tests show panels over `parent` and read what the callbacks
// gathered.
class ShareTest : public SocialPlatformEnvironment {
 protected:
  // The order matters: the base set-up comes first because the picture is stored under the
  // harness's home directory, and the parent screen can be pushed only once launchApp has run and
  // rootNav() has a controller to offer.
  void SetUp() override {
    SocialPlatformEnvironment::SetUp();
    installShareImage();
    makeRegistry();
    launchApp();
    parent = std::make_shared<appservices::StandInScreen>();
    rootNav()->pushViewController(parent, false);
    harness.runUntilIdle();
  }

  // The resource picture shared when a payload has none.
  void installShareImage() {
    const std::string resources = harness.environment().home() + "/resources";
    ASSERT_TRUE(foundation::FileManager::createDirectoryAtPath(resources));
    // A real PNG is written, since the tests check that an image object or image bytes come out at
    // the far end. At 180 points it is wider than the 150 that thumbnails are reduced to.
    const auto picture = uikit::UIImage::imageWithColor(255, 120, 0, 255, {180, 180});
    const foundation::Data png = uikit::UIImagePNGRepresentation(*picture);
    ASSERT_TRUE(foundation::FileManager::writeAtomically(resources + "/" + SocialManager::kDefaultShareImageName, png));
    // Only the resource directory is changed; the info dictionary is handed back as it was.
    foundation::Bundle::setMainBundle(resources, foundation::Bundle::infoDictionary());
  }

  // Builds a new object on each call, so a test can alter its copy freely. Each text differs from
  // the others, which makes a mixed-up field show in the expectations. The link already has a
  // query, and that decides whether the panel appends "&" or "?" to it.
  static std::shared_ptr<ShareInfoObj> payload() {
    auto obj = std::make_shared<ShareInfoObj>();
    obj->shareTitle = "看我在冰岛的极光直播";
    obj->shareSinaTitle = "微博专用标题";
    obj->shareContent = "一起来看极光";
    obj->shareURL = "https://share.test/live?id=7";
    obj->shareImageUrl = "https://pics.test/cover.jpg";
    return obj;
  }

  // Shows the panel over the parent screen and lets it slide up.
  std::shared_ptr<ShareView> showPanel(const std::shared_ptr<ShareInfoObj>& obj) {
    // The two callbacks only record, so a test can tell a share result (`results`) from a tapped
    // extra button (`extraTitles`). The clock is moved by the full animation time, and the
    // returned panel is at rest in its final position.
    auto panel = ShareView::create();
    panel->setUpWithParentVC(parent, obj, [this](bool success) { results.push_back(success); },
                             [this](const std::string& title) { extraTitles.push_back(title); });
    harness.advance(ShareView::kAnimationDuration);
    return panel;
  }

  // Returns false when the row has no cell at that position or the tap is not taken. Callers wrap
  // it in ASSERT_TRUE, because the checks after it would otherwise read a message that was never
  // sent.
  bool tapEntry(const std::shared_ptr<uikit::UICollectionView>& row, long item) {
    const auto cell = row->cellForItemAtIndexPath(uikit::NSIndexPath::indexPathForItem(item, 0));
    return cell && uikit::TouchDriver::tap(cell);
  }

  // The lists below grow over all panels shown in one test and are not cleared between them, so
  // expectations name the whole history.
  std::shared_ptr<appservices::StandInScreen> parent;
  std::vector<bool> results;
  std::vector<std::string> extraTitles;
};

TEST_F(ShareTest, PanelSlidesUpWithTheFivePlatformsAndClosesOnTheMask) {
  const auto panel = showPanel(payload());
  EXPECT_EQ(panel->superview(), parent->view());
  EXPECT_DOUBLE_EQ(panel->customView->frame().size.height, ShareView::kPanelHeight);
  EXPECT_DOUBLE_EQ(panel->customView->frame().maxY(), panel->frame().size.height);
  EXPECT_DOUBLE_EQ(panel->maskView->alpha(), ShareView::kMaskShownAlpha);
  EXPECT_TRUE(panel->secondCollectionView->isHidden());
  std::vector<std::string> titles;
  // Finds each title by looking for a label among the cell's subviews, in row order. That order
  // fixes the item numbers used with tapEntry in other tests: 0 Weibo, 1 QZone, 2 QQ, 3 Moments, 4
  // WeChat chat.
  for (long item = 0; item < 5; ++item) {
    const auto cell = panel->collectionView->cellForItemAtIndexPath(uikit::NSIndexPath::indexPathForItem(item, 0));
    ASSERT_NE(cell, nullptr);
    for (const auto& sub : cell->contentView()->subviews()) {
      if (auto label = std::dynamic_pointer_cast<uikit::UILabel>(sub)) titles.push_back(label->text());
    }
  }
  EXPECT_EQ(titles, (std::vector<std::string>{"微博", "QQ空间", "QQ", "朋友圈", "微信"}));
  EXPECT_EQ(panel->collectionView->collectionViewLayout() == panel->flowlayout, true);
  EXPECT_EQ(panel->flowlayout->minimumLineSpacing(), 21);  // the 750 x 1334 screen

  // Compared while the panel is still up; the tap on the mask below takes it off the window.
  EXPECT_TRUE(screens::keyWindowMatchesReference("account-share-panel"));

  EXPECT_TRUE(uikit::TouchDriver::tap(panel->maskView));
  harness.advance(ShareView::kAnimationDuration);
  EXPECT_EQ(panel->superview(), nullptr);
  // Closing on the mask is neither success nor failure: the callback is not called at all.
  EXPECT_TRUE(results.empty());
}

// Holds the standalone button row and the panel's cells to one look. Both are built by different
// code, so the test compares title, size, picture frame and label frame pair by pair, and a change
// to one layout alone fails here.
TEST_F(ShareTest, PlatformButtonsOfOtherScreensLayOutAsThePanelsCellsAndCarryTheirShareIndex) {
  const auto panel = showPanel(payload());
  const auto row = ShareTileButton::platformRow(375, 10, 20, uikit::UIColor::whiteColor());
  ASSERT_EQ(row.size(), 5u);
  // Five buttons of 50 with four gaps of 20 take 330 of the 375 points, so the centred row starts
  // at (375 - 330) / 2 = 22.5.
  EXPECT_EQ(row[0]->frame().origin, (uikit::CGPoint{(375 - 5 * 50 - 4 * 20) / 2.0, 10}));
  for (std::size_t item = 0; item < row.size(); ++item) {
    const auto& button = row[item];
    SCOPED_TRACE(button->currentTitle());
    const auto cell =
        panel->collectionView->cellForItemAtIndexPath(uikit::NSIndexPath::indexPathForItem(static_cast<long>(item), 0));
    ASSERT_NE(cell, nullptr);
    const auto cellTitle =
        std::dynamic_pointer_cast<uikit::UILabel>(cell->contentView()->viewWithTag(ShareView::kCellTitleTag));
    EXPECT_EQ(button->currentTitle(), cellTitle->text());
    EXPECT_EQ(button->frame().size, cell->frame().size);
    // The picture and title frames are set by a layout pass, so it is forced before they are read.
    button->layoutIfNeeded();
    EXPECT_EQ(button->imageView()->frame(), cell->contentView()->viewWithTag(ShareView::kCellImageTag)->frame());
    EXPECT_EQ(button->titleLabel()->frame(), cellTitle->frame());
    EXPECT_GE(button->titleLabel()->frame().minY(), button->imageView()->frame().maxY()) << "the title below";
  }
  std::vector<long> tags;
  for (const auto& button : row) tags.push_back(button->tag());
  // Tags hold the share index constants, in the same platform order as the titles. A button
  // handler can therefore use the tag as the index of a direct share.
  EXPECT_EQ(tags, (std::vector<long>{kShareWeibo, kShareQZone, kShareQQ, kShareWeChatMoments, kShareWeChatFriend}));
  panel->hideView();
  harness.advance(ShareView::kAnimationDuration);
}

// Follows one tap per platform from the panel to the client and back. Each round shows a new
// panel, taps, checks the last recorded message, and then lets the client answer, which feeds
// `results`.
TEST_F(ShareTest, EachTargetGetsItsPayloadAndTheAnswerClosesThePanel) {
  // WeChat chat and Moments.
  for (const auto& [item, scene] : {std::pair{4L, services::WeChatScene::Session},
                                    std::pair{3L, services::WeChatScene::Timeline}}) {
    const auto obj = payload();
    const auto panel = showPanel(obj);
    ASSERT_TRUE(tapEntry(panel->collectionView, item));
    const auto& sent = clients.weChat->sentMessages().back();
    EXPECT_EQ(sent.scene, scene);
    EXPECT_EQ(sent.message.title, "看我在冰岛的极光直播");
    EXPECT_EQ(sent.message.description, "一起来看极光");
    // The link ends in "&" because it already had "?id=7"; the panel leaves it ready for further
    // parameters. A link without a query gets "?" instead, as
    // LongTitlesAreCutAtTheLengthWithAnEmojiAtTheBoundary shows.
    EXPECT_EQ(sent.message.webpageUrl, "https://share.test/live?id=7&");
    ASSERT_NE(sent.message.thumbImage, nullptr);  // the resource picture
    EXPECT_EQ(panel->superview(), parent->view());  // open while WeChat is in front
    EXPECT_TRUE(clients.weChat->answerMessage(0));
    harness.advance(ShareView::kAnimationDuration);
    EXPECT_EQ(panel->superview(), nullptr);
  }
  EXPECT_EQ(results, (std::vector<bool>{true, true}));

  // Weibo posts its own title with the link.
  auto panel = showPanel(payload());
  ASSERT_TRUE(tapEntry(panel->collectionView, 0));
  // The Weibo post is a single text: title, ">>", link, line break. The general title must not
  // appear, since the payload has a Weibo title.
  EXPECT_EQ(clients.weibo->sentMessages().back().text, "微博专用标题>>https://share.test/live?id=7&\n");
  EXPECT_TRUE(clients.weibo->sentMessages().back().imageData.has_value());
  // A failed send still answers the caller, with false.
  EXPECT_TRUE(clients.weibo->answerSend(services::WeiboPlatform::kStatusSentFail));
  harness.advance(ShareView::kAnimationDuration);
  EXPECT_EQ(results.back(), false);

  // QQ and QZone take the picture URL as preview.
  for (const auto& [item, qzone] : {std::pair{2L, false}, std::pair{1L, true}}) {
    panel = showPanel(payload());
    ASSERT_TRUE(tapEntry(panel->collectionView, item));
    const auto& sent = clients.qq->sentNews().back();
    EXPECT_EQ(sent.toQZone, qzone);
    EXPECT_EQ(sent.news.url, "https://share.test/live?id=7&");
    EXPECT_EQ(sent.news.previewImageURL, "https://pics.test/cover.jpg");
    // A usable picture URL goes alone: no image bytes are sent beside it.
    EXPECT_TRUE(sent.news.previewImageData.empty());
    EXPECT_TRUE(clients.qq->answerShare("0"));
    harness.advance(ShareView::kAnimationDuration);
  }
  // In order: two WeChat shares, the failed Weibo post, then QQ and QZone.
  EXPECT_EQ(results, (std::vector<bool>{true, true, false, true, true}));
}

TEST_F(ShareTest, LongTitlesAreCutAtTheLengthWithAnEmojiAtTheBoundary) {
  auto obj = payload();
  // 43 letters, 2 units of emoji and 1 for the last character make 46, one over the limit. The cut
  // at 44 would split the emoji, so 43 letters are left. The content has exactly 45 and stays
  // whole.
  obj->shareTitle = std::string(43, 'a') + "😀" + "尾";
  obj->shareContent = std::string(45, 'c');
  obj->shareURL = "https://share.test/live";
  // Shares without a panel and without a callback, so a null callback has to be accepted. The
  // message is read straight after the call, with no clock advance.
  ShareView::create()->setUpShareToThirdPartyWithIndex(kShareWeChatFriend, obj, nullptr);
  const auto& sent = clients.weChat->sentMessages().back().message;
  EXPECT_EQ(sent.title, std::string(43, 'a'));
  EXPECT_EQ(sent.description, std::string(45, 'c'));
  EXPECT_EQ(sent.webpageUrl, "https://share.test/live?");

  // Weibo without its own title posts the general one.
  obj = payload();
  obj->shareSinaTitle.clear();
  ShareView::create()->setUpShareToThirdPartyWithIndex(kShareWeibo, obj, nullptr);
  EXPECT_EQ(clients.weibo->sentMessages().back().text, "看我在冰岛的极光直播>>https://share.test/live?id=7&\n");
}

TEST_F(ShareTest, AMissingPlatformAppShowsTheToastAndKeepsThePanelOpen) {
  struct Case {
    long item;
    std::function<void(SocialPlatformClients&)> uninstall;
    const char* toast;
  };
  // Clients stay uninstalled for the later cases, which does no harm because each case taps a
  // platform that was still installed until its own turn.
  const std::vector<Case> cases{
      {4, [](SocialPlatformClients& c) { c.weChat->setInstalled(false); }, "你还没安装微信哟！"},
      {2, [](SocialPlatformClients& c) { c.qq->setInstalled(false); }, "你还没安装QQ哟！"},
      {0, [](SocialPlatformClients& c) { c.weibo->setInstalled(false); }, "你还没安装新浪微博哟！"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.toast);
    c.uninstall(clients);
    const auto panel = showPanel(payload());
    ASSERT_TRUE(tapEntry(panel->collectionView, c.item));
    harness.runUntilIdle();
    EXPECT_EQ(toast(), c.toast);
    EXPECT_EQ(panel->superview(), parent->view());
    // Nothing was sent, so no answer will close the panel; it is closed by hand before the next
    // case shows its own.
    panel->hideView();
    harness.advance(ShareView::kAnimationDuration);
  }
  EXPECT_TRUE(results.empty());
  EXPECT_TRUE(clients.weChat->sentMessages().empty());
}

TEST_F(ShareTest, ExtraButtonsMakeATallerPanelAndReportTheirTitle) {
  auto obj = payload();
  // Each extra button is a picture name and a title. One entry is enough to reveal the second row
  // and raise the panel to its taller height.
  obj->otherButtonsArray = {{"public_button_share_copy.png", "复制链接"}};
  const auto panel = showPanel(obj);
  EXPECT_DOUBLE_EQ(panel->customView->frame().size.height, ShareView::kPanelHeightWithExtras);
  EXPECT_FALSE(panel->secondCollectionView->isHidden());
  ASSERT_TRUE(tapEntry(panel->secondCollectionView, 0));
  harness.advance(ShareView::kAnimationDuration);
  // The title is the only thing that identifies the extra button to the caller, and the tap closes
  // the panel without waiting for a platform.
  EXPECT_EQ(extraTitles, std::vector<std::string>{"复制链接"});
  EXPECT_EQ(panel->superview(), nullptr);
}

TEST_F(ShareTest, DirectSharesOutsideTheIndexesDoNothing) {
  // Both entrances must ignore an unknown index silently: the callback stays uncalled, so a caller
  // must not wait for it.
  for (int index : {5, -1}) {
    int calls = 0;
    ShareView::create()->setUpShareToThirdPartyWithIndex(index, payload(), [&](bool) { ++calls; });
    manager->shareToPlayformWithIndex(index, "", "", "", "", nullptr, [&](bool) { ++calls; });
    EXPECT_EQ(calls, 0);
  }
  EXPECT_TRUE(clients.weChat->sentMessages().empty());
  EXPECT_TRUE(clients.qq->sentNews().empty());
  EXPECT_TRUE(clients.weibo->sentMessages().empty());
}

// Empty strings stand for "not given". The link becomes the store page, and the default
// description ends with the same address. The registry sends the link unchanged; the "&" or "?"
// ending appears only for shares that go through ShareView.
TEST_F(ShareTest, RegistryFillsDefaultsAndChoosesQQPreviews) {
  manager->shareToPlayformWithIndex(kShareWeChatMoments, "", "", "", "", nullptr, nullptr);
  const auto& sent = clients.weChat->sentMessages().back();
  const std::string store = settings.storePageURL();
  EXPECT_EQ(store, "https://itunes.apple.com/cn/app/id1061295371?mt=8");
  EXPECT_EQ(sent.scene, services::WeChatScene::Timeline);
  EXPECT_EQ(sent.message.webpageUrl, store);
  EXPECT_EQ(sent.message.title, SocialManager::kDefaultShareTitle);
  EXPECT_EQ(sent.message.description, "漫拓旅行（Rovalo）直播，App下载：" + store);

  // A picture URL of 9 characters is too short: the resource picture goes.
  manager->shareToPlayformWithIndex(kShareQQ, "u", "t", "m", "http://a9", nullptr, nullptr);
  EXPECT_FALSE(clients.qq->sentNews().back().news.previewImageData.empty());
  // Ten characters is the shortest URL that passes as a picture, so the address itself is sent and
  // the image bytes stay empty.
  manager->shareToPlayformWithIndex(kShareQQ, "u", "t", "m", "http://a10", nullptr, nullptr);
  EXPECT_TRUE(clients.qq->sentNews().back().news.previewImageData.empty());
  EXPECT_EQ(clients.qq->sentNews().back().news.previewImageURL, "http://a10");
}

// A picture wider than 150 is scaled with its proportions kept: 300 x 200 becomes 150 x 100. The
// 120-wide picture must arrive as the very same object, which the pointer comparison shows.
TEST_F(ShareTest, ThumbnailsAreReducedToThePlatformsWidth) {
  const auto wide = uikit::UIImage::imageWithColor(0, 0, 255, 255, {300, 200});
  const auto narrow = uikit::UIImage::imageWithColor(0, 0, 255, 255, {120, 90});
  manager->shareToPlayformWithIndex(kShareWeChatFriend, "u", "t", "m", "", wide, nullptr);
  EXPECT_EQ(clients.weChat->sentMessages().back().message.thumbImage->size(), (uikit::CGSize{150, 100}));
  manager->shareToPlayformWithIndex(kShareWeChatFriend, "u", "t", "m", "", narrow, nullptr);
  EXPECT_EQ(clients.weChat->sentMessages().back().message.thumbImage, narrow);
}

TEST_F(ShareTest, QQShareAnswersCountOnlyAZeroResult) {
  std::vector<bool> answers;
  // The empty text and "x" matter because a lenient number conversion turns both into 0, and they
  // would then count as success.
  for (const char* result : {"0", "-4", "", "x"}) {
    manager->shareToPlayformWithIndex(kShareQQ, "u", "t", "m", "", nullptr, [&](bool ok) { answers.push_back(ok); });
    clients.qq->answerShare(result);
  }
  EXPECT_EQ(answers, (std::vector<bool>{true, false, false, false}));
  // A refused send shows the client's reason.
  clients.qq->setSendResult(services::kQZoneNotSupportText);
  manager->shareToPlayformWithIndex(kShareQZone, "u", "t", "m", "", nullptr, nullptr);
  const auto alerts = uikit::ButtonAlert::visibleAlerts();
  ASSERT_FALSE(alerts.empty());
  EXPECT_EQ(alerts.back()->title(), "Error");
  EXPECT_EQ(alerts.back()->message(), "空间分享不支持纯文本分享，请使用图文分享");
  // Over the screen the share was asked from, not the whole app.
  EXPECT_EQ(alerts.back()->shownOver(), rootNav()->topViewController()->view());
  EXPECT_TRUE(uikit::ButtonAlert::answer("取消"));
}

// The order's retcode decides first. Anything that reaches WeChat must have "0"; with "1" the
// caller gets false at once and no request is made. The timestamp arrives as text and must be
// passed on as a number.
TEST_F(ShareTest, WeChatPaymentsPassThroughTheRegistry) {
  std::vector<bool> answers;
  manager->payWithInfo(appservices::json(R"({"retcode":"1"})"), [&](bool ok) { answers.push_back(ok); });
  EXPECT_EQ(answers, std::vector<bool>{false});
  EXPECT_TRUE(clients.weChat->payRequests().empty());
  manager->payWithInfo(appservices::json(R"({"retcode":"0","partnerid":"p","prepayid":"pp","noncestr":"n",
                                             "timestamp":"1767225600","package":"Sign=WXPay","sign":"s"})"),
                       [&](bool ok) { answers.push_back(ok); });
  ASSERT_EQ(clients.weChat->payRequests().size(), 1u);
  EXPECT_EQ(clients.weChat->payRequests()[0].prepayId, "pp");
  EXPECT_EQ(clients.weChat->payRequests()[0].timeStamp, 1767225600u);
  EXPECT_TRUE(clients.weChat->answerPay(0));
  EXPECT_EQ(answers, (std::vector<bool>{false, true}));
}

TEST_F(ShareTest, TextMessagesOpenTheComposerOrSayTheDeviceCannot) {
  clients.messages->setCanSendText(false);
  manager->showMessageView("13800000000", "标题", "正文");
  ASSERT_FALSE(uikit::ButtonAlert::visibleAlerts().empty());
  EXPECT_EQ(uikit::ButtonAlert::visibleAlerts().back()->message(), "该设备不支持短信功能");
  EXPECT_EQ(uikit::ButtonAlert::visibleAlerts().back()->shownOver(), rootNav()->topViewController()->view());
  EXPECT_TRUE(uikit::ButtonAlert::answer("确定"));

  clients.messages->setCanSendText(true);
  manager->showMessageView("13800000000", "标题", "正文");
  // The composer is presented with a transition, so the clock has to pass it before the controller
  // is checked; the same holds for its dismissal below.
  harness.advance(uikit::UIViewController::kTransitionDuration);
  const auto composer = manager->smsMessageController();
  ASSERT_NE(composer, nullptr);
  EXPECT_EQ(rootNav()->presentedViewController(), composer);
  EXPECT_EQ(composer->recipients, std::vector<std::string>{"13800000000"});
  EXPECT_EQ(composer->body, "正文");
  composer->finish(services::MessageComposeResult::Cancelled);
  harness.advance(uikit::UIViewController::kTransitionDuration);
  EXPECT_EQ(rootNav()->presentedViewController(), nullptr);
}

}  // namespace
}  // namespace socialtest
