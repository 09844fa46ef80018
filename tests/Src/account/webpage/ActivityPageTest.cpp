// The web activity page opened through the dispatcher, over the local
// web-page server (https with the test certificate, and plain http).
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <optional>

#include "Src/account/webpage/ActivityViewController.h"
#include "Src/account/webpage/WebBridgeSettings.h"
#include "Src/core/AppDelegate.h"
#include "Src/core/AuthorizeURL.h"
#include "Src/core/goToVC.h"
#include "Src/media/PicViewController.h"
#include "Src/ui/PopManager.h"
#include "Src/ui/PopNewView.h"
#include "platform/av/AVAudioSession.h"
#include "platform/services/webview/HTTPCookieStorage.h"
#include "platform/services/webview/WebPageView.h"
#include "platform/uikit/TouchDriver.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/ViewRenderer.h"
#include "tests/Src/core/AppServicesTestSupport.h"
#include "tests/peers/pictures/PictureServer.h"
#include "tests/peers/rest/TestCertificate.h"
#include "tests/peers/webpages/HostilePageProgram.h"
#include "tests/peers/webpages/WebPageServer.h"
#include "tests/peers/world/LocalWorld.h"
#include "tests/platform/uikit/golden/ScreenGolden.h"
#include "tests/support/Wait.h"

namespace {

// A page that notes the bridge's arrival and answers the app's calls.
constexpr const char* kPage = R"(<html><head><title>活动</title><script>
var seen = {ready: 0, shares: 0, platform: 0, shakes: 0};
function appWebViewHasReady() { seen.ready += 1; seen.platform = mirelApi.getIosDataNum(); }
function getShareDataBlank() { seen.shares += 1; }
function goMotionShake() { seen.shakes += 1; }
</script></head><body></body></html>)";

constexpr const char* kClosingPage = R"(<html><head><script>
function appWebViewHasReady() { mirelApi.jsCloseWebView(); }
</script></head><body></body></html>)";

// A page with a link to the store and one to another page.
constexpr const char* kLinksPage = R"(<html><body><p><a href="https://itunes.apple.com/cn/app/id1">下载</a></p>
<p><a href="/b">下一页</a></p></body></html>)";

// A page with three links: one whose server never answers, one that fails
// once answered, one answered late.
constexpr const char* kLeftPage = R"(<html><body><p><a href="/hanging">挂起</a></p>
<p><a href="/failing">失败</a></p><p><a href="/late">迟到</a></p></body></html>)";

// A page red from its top, and its colour drawn (RGBA).
constexpr std::uint32_t kRed = 0xff0000ffu;
constexpr const char* kRedPage =
    "<html><body style='margin:0;background:#ff0000'><div style='height:2000px'></div></body></html>";

constexpr const char* kPicturesPage = R"(<html><head><script>
function appWebViewHasReady() {
  mirelApi.goToScanPic('not a list', 0);
  mirelApi.goToScanPic(['https://pics.test/a.jpg', 'https://pics.test/b.jpg'], 1);
}
</script></head><body></body></html>)";

// A page whose buttons reach the app through the bridge: one opens the
// live room of host 2002 and writes what the bridge answered, one keeps a
// value, one reads it back into the page, one closes the page.
constexpr const char* kButtonsPage = R"page(<html><head><title>活动</title></head><body>
<p><button onclick="say('去了 ' + mirelApi.goToSomeWhere({type: 3, id: '2002'}))">看直播</button></p>
<p><button onclick="mirelApi.saveObj({city: '京都'}, 'trip')">记住</button></p>
<p><button id="read">读出</button></p>
<p><button onclick="mirelApi.jsCloseWebView()">关闭页面</button></p>
<p id="said"></p>
<script>
function say(text) { document.getElementById('said').textContent = text; }
document.getElementById('read').addEventListener('click', function () { say(mirelApi.readObj('trip').city); });
</script></body></html>)page";

// A page load starts a page program and WebKit's processes: a bulk wait
// on a busy machine.
constexpr supporttest::Limit kPageLimit = supporttest::kBulkLimit;

class ActivityPageTest : public appservices::AppServicesTest {
 protected:
  void SetUp() override {
    AppServicesTest::SetUp();
    ASSERT_TRUE(certificate.writeCertificate(harness.environment().home() + "/pages-ca.pem"));
    ASSERT_TRUE(pages.startHttps(certificate.certificate(), certificate.key()));
    ASSERT_TRUE(plainPages.start());
    for (const char* path : {"/a", "/b", "/brenvik/a"}) {
      pages.setPage(path, {kPage});
      plainPages.setPage(path, {kPage});
    }
    pages.setPage("/close", {kClosingPage});
    pages.setPage("/links", {kLinksPage});
    pages.setPage("/pictures", {kPicturesPage});
    registerScreen(ActivityViewController::kOwnSites);
    services::HTTPCookieStorage::sharedHTTPCookieStorage()->deleteAllCookies();
    launchApp();
  }

  // The bridge talks to pages on localhost; `ownSites` are the maker's sites.
  // Pages run in page processes counted by the app's budget, as the app
  // runs them, their answers awaited as long as a round trip. `program`,
  // where given, runs the pages in place of the page program.
  void registerScreen(const std::string& ownSites, std::optional<services::WebPageProgram> program = std::nullopt) {
    services::UIWebViewSettings settings;
    settings.extraCaFile = harness.environment().home() + "/pages-ca.pem";
    settings.evaluateWaitSeconds = supporttest::inSeconds(supporttest::kRoundTripLimit);
    if (program) {
      settings.pageProgram = *program;
      settings.pageProcessAhead = false;
      settings.pageCeilings.unaskedWindowSeconds = kUnaskedWindowSeconds;
    }
    ActivityViewController::registerInterfaceFile(settings, WebBridgeSettings::parse("localhost"),
                                                  WebBridgeSettings::parse(ownSites));
  }

  // Pages left open keep their connections to the page servers alive; the
  // servers stop at once only after the pages have closed.
  void TearDown() override {
    rootNav()->popToRootViewControllerAnimated(false);
    harness.runUntilIdle();
    AppServicesTest::TearDown();
  }

  std::string at(const std::string& host, const std::string& path) const {
    return "https://" + host + ":" + std::to_string(pages.port()) + path;
  }

  // Opens the page through the dispatcher and waits until it has loaded.
  std::shared_ptr<ActivityViewController> open(const std::string& url, const std::string& title = "活动") {
    goToVC::sharedInstance()->goToActivityViewWithURL(url, title);
    harness.advance(uikit::UIViewController::kTransitionDuration);
    const auto page = top<ActivityViewController>();
    EXPECT_NE(page, nullptr);
    if (page) waitForLoad(page);
    return page;
  }
  // Serves the main queue until `done` holds, as long as a page may take to
  // come; fails the test past it.
  template <class Done>
  static void waitForPage(Done done) {
    ASSERT_TRUE(supporttest::waitUntil(done, kPageLimit)) << "the page did not come in time";
  }
  void waitForLoad(const std::shared_ptr<ActivityViewController>& page) {
    waitForPage([&] { return !page->myWebView || !page->myWebView->isLoading(); });
    harness.runUntilIdle();
  }
  // Opens the page and lets its screen come, without waiting for the page.
  std::shared_ptr<ActivityViewController> openLoading(const std::string& url) {
    goToVC::sharedInstance()->goToActivityViewWithURL(url, "活动");
    harness.advance(uikit::UIViewController::kTransitionDuration);
    return top<ActivityViewController>();
  }
  // Opens a page whose link "无尽" loads without end, holds every other
  // page process's place with pages in the window (`others`), and taps the
  // link: the page is set aside while its link loads in the page's own
  // process's place.
  std::shared_ptr<ActivityViewController> openWithItsLinkInItsOwnPlace(
      std::vector<std::shared_ptr<services::UIWebView>>& others) {
    registerScreen(ActivityViewController::kOwnSites);
    pages.setPage("/endless-link", {"<html><body><p><a href=\"/endless\">无尽</a></p></body></html>"});
    pages.setPage("/endless", {"<script>while (true) {}</script>"});
    const auto page = open(at("localhost", "/endless-link"));
    if (!page) return nullptr;
    services::UIWebViewSettings settings;
    settings.extraCaFile = harness.environment().home() + "/pages-ca.pem";
    settings.pageProcessAhead = false;
    // Beside the page's own, the places of the processes started ahead too.
    while (others.size() + 1 < services::WebPageProcessBudget::kMostLiveProcesses) {
      auto other = std::make_shared<services::UIWebView>(settings);
      page->view()->insertSubview(other, 0);
      other->loadRequest(at("localhost", "/a"));
      waitForPage([&] { return other->pageState() == services::WebPageState::Shown; });
      others.push_back(other);
    }
    const auto link = listedLink(page, "无尽");
    if (!link || !uikit::TouchDriver::tap(link)) return nullptr;
    waitForPage([&] {
      return page->myWebView->pageState() == services::WebPageState::SetAsideWhileLoading &&
             page->myWebView->loadStage() == services::UIWebView::LoadStage::InProcess;
    });
    return page;
  }
  // The loading sign stands in the window.
  static bool signShown() {
    const PopManager& pop = PopManager::sharedInstance();
    return pop.isShow && pop.waitView->superview() != nullptr;
  }
  // The toast over `page`'s screen says `message`.
  static bool toastSays(const std::shared_ptr<ActivityViewController>& page, const std::string& message) {
    const auto toast = PopNewView::sharedInstance();
    return toast->superview() == page->view() && toast->message == message;
  }
  // What the page noted, or null while no page is shown.
  static foundation::Value seen(const std::shared_ptr<ActivityViewController>& page) {
    const auto scripts = page->myWebView->scriptContext();
    return scripts ? scripts->evaluate("seen") : foundation::Value();
  }
  // The link (or other view) of the page showing `text`, or null.
  static uikit::UIViewPtr showing(const uikit::UIViewPtr& root, const std::string& text) {
    if (root->describedText() == text) return root;
    for (const auto& sub : root->subviews()) {
      if (auto found = showing(sub, text)) return found;
    }
    return nullptr;
  }
  // The link of `page` showing `text` once the part under it is drawn, as
  // a person reaches it; null when none comes.
  static uikit::UIViewPtr listedLink(const std::shared_ptr<ActivityViewController>& page, const std::string& text) {
    uikit::UIViewPtr found;
    supporttest::waitUntil(
        [&] {
          uikit::renderToImage(*page->myWebView, 1);
          found = showing(page->myWebView, text);
          return found != nullptr;
        },
        kPageLimit);
    return found;
  }
  // The colour of `page`'s web view near its top left, as drawn now.
  static std::uint32_t pageColour(const std::shared_ptr<ActivityViewController>& page) {
    const uikit::UIImagePtr image = uikit::renderToImage(*page->myWebView, 1);
    return image ? image->pixelAt(10, 10) : 0;
  }
  static bool hasBridge(const std::shared_ptr<ActivityViewController>& page) {
    return page->myWebView->stringByEvaluatingJavaScriptFromString("typeof mirelApi") != "undefined";
  }

  // A page program's work unasked is measured over this many seconds of
  // real time: short, so a test takes a second or two.
  static constexpr double kUnaskedWindowSeconds = 0.5;

  peers::TestCertificate certificate;
  peers::WebPageServer pages;
  peers::WebPageServer plainPages;
};

// CTest runs each suite as one test within the suite time limit, and
// every page load here starts a page program (seconds each): the bridge's,
// the loading sign's, the links' and the backs' tests are suites of their
// own.
class ActivityPageBridgeTest : public ActivityPageTest {};
class ActivityPageSignTest : public ActivityPageTest {};
class ActivityPageLinkTest : public ActivityPageTest {};
class ActivityPageBackTest : public ActivityPageTest {};

TEST_F(ActivityPageBridgeTest, AnAllowedPageGetsTheBridgeFourSecondsAfterLoading) {
  const auto page = open(at("localhost", "/a"));
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->titleLabel->text(), "活动");
  EXPECT_TRUE(page->shareBtn->isHidden()) << "not one of the maker's sites";
  harness.advance(ActivityViewController::kLaterBridgeDelay - 0.1);
  EXPECT_FALSE(hasBridge(page));
  harness.advance(0.1);
  ASSERT_NE(page->bridge(), nullptr);
  EXPECT_EQ(page->context, page->myWebView->scriptContext());
  EXPECT_EQ(seen(page)["ready"].intValue(), 1);
  EXPECT_EQ(seen(page)["platform"].intValue(), 2);
}

// Only an address whose parsed host is the store's opens in the system; the
// store's name anywhere else in an address is an ordinary page.
TEST_F(ActivityPageTest, OnlyTheStoresOwnHostOpensInTheSystem) {
  const auto page = open(at("localhost", "/a"));
  ASSERT_NE(page, nullptr);
  const std::vector<std::pair<std::string, bool>> cases = {
      {"https://itunes.apple.com/cn/app/id1", true},
      {"HTTP://ITUNES.APPLE.COM/app", true},
      {"https://pages.test/?next=itunes.apple.com", false},
      {"https://itunes.apple.com.pages.test/app", false},
      {"https://itunes.apple.com@pages.test/app", false},
      {"https://pages.test/itunes.apple.com/app", false},
      {"travellive://itunes.apple.com/app", false},
  };
  auto& app = uikit::UIApplication::sharedApplication();
  for (const auto& [url, toStore] : cases) {
    const std::size_t openedBefore = app.openedURLs().size();
    const bool loads = page->webViewShouldStartLoadWithRequest(*page->myWebView, url,
                                                                services::UIWebViewNavigationType::LinkClicked);
    EXPECT_EQ(loads, !toStore) << url;
    EXPECT_EQ(app.openedURLs().size(), openedBefore + (toStore ? 1 : 0)) << url;
  }
}

TEST_F(ActivityPageBridgeTest, TheMakersSitesGetTheBridgeAtOnceAndTheShareButton) {
  registerScreen("localhost");
  const auto page = open(at("localhost", "/a"));
  ASSERT_NE(page, nullptr);
  EXPECT_FALSE(page->shareBtn->isHidden());
  EXPECT_NE(page->bridge(), nullptr);
  EXPECT_EQ(seen(page)["ready"].intValue(), 1);
  ASSERT_TRUE(uikit::TouchDriver::tap(page->shareBtn));
  waitForPage([&] { return seen(page)["shares"].intValue() == 1; });

  // Every finished load gives its page a bridge of its own and tells it so.
  const std::vector<std::pair<const char*, std::function<void()>>> loads = {
      {"another page", [&] { page->myWebView->loadRequest(at("localhost", "/b")); }},
      {"the page again", [&] { page->myWebView->reload(); }},
  };
  for (const auto& [name, load] : loads) {
    const auto earlier = page->bridge();
    load();
    waitForLoad(page);
    EXPECT_NE(page->bridge(), earlier) << name;
    EXPECT_EQ(seen(page)["ready"].intValue(), 1) << name;
  }
}

TEST_F(ActivityPageTest, ThePageKeepsSoundAudibleWithTheSilentSwitchOn) {
  auto& session = av::AVAudioSession::sharedInstance();
  session.setSilentSwitchOn(true);
  ASSERT_TRUE(session.isOutputSilenced());
  open(at("localhost", "/a"));
  EXPECT_EQ(session.category(), av::AVAudioSessionCategory::Playback);
  EXPECT_FALSE(session.isOutputSilenced());
}

TEST_F(ActivityPageBridgeTest, AShakeWhileThePageIsShownCallsThePageAndNoneAfterItClosed) {
  const auto page = open(at("localhost", "/a"));
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(page->isFirstResponder());
  uikit::UIResponder::deliverShake();
  waitForPage([&] { return seen(page)["shakes"].intValue() == 1; });
  page->goBack();
  harness.advance(uikit::UIViewController::kTransitionDuration);
  EXPECT_FALSE(page->isFirstResponder());
  uikit::UIResponder::deliverShake();
  EXPECT_EQ(uikit::UIResponder::current(), nullptr);
}

TEST_F(ActivityPageBridgeTest, PagesOnOtherHostsOrOverHttpRunWithoutTheBridge) {
  const std::vector<std::string> urls = {at("127.0.0.1", "/brenvik/a"),
                                         "http://localhost:" + std::to_string(plainPages.port()) + "/brenvik/a"};
  for (const std::string& url : urls) {
    const auto page = open(url);
    ASSERT_NE(page, nullptr);
    harness.advance(ActivityViewController::kLaterBridgeDelay);
    EXPECT_EQ(page->bridge(), nullptr) << url;
    EXPECT_FALSE(hasBridge(page)) << url;
    EXPECT_EQ(seen(page)["ready"].intValue(), 0) << url;
    page->close();
    harness.advance(uikit::UIViewController::kTransitionDuration);
  }
}

TEST_F(ActivityPageBridgeTest, ALaterBridgeIsNotGivenToAPageOnAnotherHost) {
  const auto page = open(at("localhost", "/a"));
  ASSERT_NE(page, nullptr);
  page->myWebView->loadRequest(at("127.0.0.1", "/b"));
  waitForLoad(page);
  harness.advance(ActivityViewController::kLaterBridgeDelay);
  EXPECT_FALSE(hasBridge(page)) << "the page shown when the delay ends decides";
}

TEST_F(ActivityPageTest, BackGoesThroughTheHistoryThenClosesAndClearsCookies) {
  const auto page = open("localhost:" + std::to_string(plainPages.port()) + "/a");
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->url, "http://localhost:" + std::to_string(plainPages.port()) + "/a");
  EXPECT_TRUE(page->closeBtn.lock()->isHidden());
  EXPECT_DOUBLE_EQ(page->titleLeftSpace, ActivityViewController::kTitleSpace);

  page->myWebView->loadRequest("http://localhost:" + std::to_string(plainPages.port()) + "/b");
  waitForLoad(page);
  EXPECT_FALSE(page->closeBtn.lock()->isHidden());
  EXPECT_DOUBLE_EQ(page->titleLeftSpace, ActivityViewController::kTitleSpaceWithClose);
  services::HTTPCookieStorage::sharedHTTPCookieStorage()->setCookiesFromHeader("visit=1", page->url);

  // Another screen on top leaves the page and its cookies alone.
  rootNav()->pushViewController(std::make_shared<appservices::StandInScreen>(), false);
  rootNav()->popViewControllerAnimated(false);
  EXPECT_FALSE(services::HTTPCookieStorage::sharedHTTPCookieStorage()->cookies().empty());

  page->goBack();
  waitForLoad(page);
  EXPECT_EQ(top<ActivityViewController>(), page);
  EXPECT_EQ(page->myWebView->currentURL(), page->url);
  EXPECT_TRUE(page->closeBtn.lock()->isHidden());

  page->goBack();
  harness.advance(uikit::UIViewController::kTransitionDuration);
  EXPECT_NE(top<ActivityViewController>(), page);
  EXPECT_EQ(page->myWebView, nullptr);
  EXPECT_TRUE(services::HTTPCookieStorage::sharedHTTPCookieStorage()->cookies().empty());
}

TEST_F(ActivityPageBridgeTest, ThePageClosesItselfAndOpensThePictureViewerThroughTheBridge) {
  const auto closing = open(at("localhost", "/close"));
  ASSERT_NE(closing, nullptr);
  harness.advance(ActivityViewController::kLaterBridgeDelay);
  waitForPage([&] { return top<ActivityViewController>() != closing; });
  harness.advance(uikit::UIViewController::kTransitionDuration);

  const auto pictures = open(at("localhost", "/pictures"));
  ASSERT_NE(pictures, nullptr);
  harness.advance(ActivityViewController::kLaterBridgeDelay);
  waitForPage(
      [&] { return std::dynamic_pointer_cast<PicViewController>(pictures->presentedViewController()) != nullptr; });
  EXPECT_EQ(rootNav()->presentedViewController(), nullptr) << "the page's screen presents the viewer";
}

// The bridge as a person reaches it, tapping the page's buttons: the page's
// script hears the app's answer at once, the live room opens over the
// page, a value kept is read back into the page, and the page closes its
// screen.
TEST_F(ActivityPageBridgeTest, ThePagesButtonsReachTheAppThroughTheBridge) {
  ASSERT_TRUE(phoneLogin(loginReply(userDic("1001", "Lin"))));
  registerScreen("localhost");
  pages.setPage("/buttons", {kButtonsPage});
  const auto page = open(at("localhost", "/buttons"));
  ASSERT_NE(page, nullptr);
  const auto said = [&] {
    return page->myWebView->stringByEvaluatingJavaScriptFromString("document.getElementById('said').textContent");
  };
  const auto tap = [&](const std::string& button) {
    const uikit::UIViewPtr control = listedLink(page, button);
    return control && uikit::TouchDriver::tap(control);
  };

  ASSERT_TRUE(tap("看直播"));
  waitForPage([&] { return top<appservices::StandInViewerRoom>() != nullptr; });
  EXPECT_EQ(top<appservices::StandInViewerRoom>()->liverUid, "2002");
  EXPECT_EQ(said(), "去了 1") << "the page's script got the bridge's answer";
  harness.advance(uikit::UIViewController::kTransitionDuration);
  rootNav()->popViewControllerAnimated(false);
  ASSERT_EQ(top<ActivityViewController>(), page);

  ASSERT_TRUE(tap("记住"));
  waitForPage([&] { return page->bridge()->readObjForKey("trip")["city"].stringValue() == "京都"; });
  ASSERT_TRUE(tap("读出"));
  waitForPage([&] { return said() == "京都"; });

  ASSERT_TRUE(tap("关闭页面"));
  waitForPage([&] { return top<ActivityViewController>() != page; });
  EXPECT_EQ(page->myWebView, nullptr);
}

// A link tap on the page is a request the screen judges as any other: the
// store's page opens in the system, another page loads in the web view.
TEST_F(ActivityPageLinkTest, LinkTapsOnThePageKeepThePageRules) {
  const auto page = open(at("localhost", "/links"));
  ASSERT_NE(page, nullptr);
  auto& app = uikit::UIApplication::sharedApplication();
  const std::size_t openedBefore = app.openedURLs().size();
  const auto store = listedLink(page, "下载");
  ASSERT_NE(store, nullptr);
  ASSERT_TRUE(uikit::TouchDriver::tap(store));
  waitForPage([&] { return app.openedURLs().size() == openedBefore + 1; });
  EXPECT_EQ(app.openedURLs().back(), "https://itunes.apple.com/cn/app/id1");
  EXPECT_EQ(page->myWebView->currentURL(), at("localhost", "/links"));
  EXPECT_FALSE(page->myWebView->isLoading());

  const auto next = listedLink(page, "下一页");
  ASSERT_NE(next, nullptr);
  ASSERT_TRUE(uikit::TouchDriver::tap(next));
  waitForPage([&] { return page->myWebView->currentURL() == at("localhost", "/b"); });
  waitForLoad(page);
  EXPECT_FALSE(page->closeBtn.lock()->isHidden());
}

// The world's pages as a person sees them: title, text and pictures.
TEST_F(ActivityPageTest, TheWorldsPagesShowTheirTitleTextAndPictures) {
  peers::PictureServer pictures;
  ASSERT_TRUE(pictures.start());
  std::string error;
  const auto world = peers::LocalWorld::load(peers::LocalWorld::defaultFolder(), pictures.origin(), "key", error);
  ASSERT_NE(world, nullptr) << error;
  ASSERT_TRUE(world->addPicturesTo(pictures, peers::LocalWorld::defaultPictureFolder(), error)) << error;
  world->addPagesTo(pages);
  struct Case {
    const char* page;
    const char* title;
    std::vector<const char*> pictures;
  };
  const Case cases[] = {
      {"activity.html", "冬季旅行季", {"carousel-winter.png", "cover-venice.png"}},
      {"replay-kyoto.html", "京都红叶 精彩回放", {"cover-kyoto.png"}},
      {"replay-aurora.html", "特罗姆瑟的极光 精彩回放", {"cover-aurora.png"}},
  };
  for (const Case& c : cases) {
    // The load ends once the page's pictures have come.
    const auto page = open(at("localhost", std::string(peers::LocalWorld::kPagePrefix) + c.page), c.title);
    ASSERT_NE(page, nullptr) << c.page;
    for (const char* name : c.pictures) EXPECT_EQ(pictures.requestCount(name), 1) << name;
    const std::string stem = c.page;
    EXPECT_TRUE(screens::keyWindowMatchesReference("webpage-" + stem.substr(0, stem.find('.')))) << c.page;
    page->close();
    harness.advance(uikit::UIViewController::kTransitionDuration);
  }
}

// The world's agreement and about pages: a section link scrolls the page
// to its section and loads nothing, so no wait view and no empty page;
// back returns to the page's top, still on the page.
TEST_F(ActivityPageTest, TheWorldsSectionLinksScrollWithinThePage) {
  std::string error;
  const auto world = peers::LocalWorld::load(peers::LocalWorld::defaultFolder(), "http://127.0.0.1:1", "key", error);
  ASSERT_NE(world, nullptr) << error;
  world->addPagesTo(pages);
  for (const auto& [path, body] : world->bucketPages()) pages.setPage(path, {body});
  struct Case {
    const char* page;
    const char* title;
    const char* link;
    const char* fragment;
  };
  const Case cases[] = {
      {"/common/user_agreement1.html", "用户协议", "二、余额和礼物", "money"},
      {"/", "关于我们", "联系旅行直播", "contact"},
  };
  for (const Case& c : cases) {
    const std::string url = at("localhost", c.page);
    const auto page = open(url, c.title);
    ASSERT_NE(page, nullptr) << c.page;
    const std::size_t requests = pages.requests().size();
    const auto webView = page->myWebView;
    const auto link = listedLink(page, c.link);
    ASSERT_NE(link, nullptr) << c.page;
    const uikit::CGRect linkFrame = link->frame();
    ASSERT_TRUE(uikit::TouchDriver::tap(link)) << c.page;
    waitForPage([&] { return webView->currentURL() == url + "#" + c.fragment; });
    EXPECT_EQ(pages.requests().size(), requests) << c.page;
    EXPECT_FALSE(webView->isLoading()) << c.page;
    EXPECT_FALSE(PopManager::sharedInstance().isShow) << c.page;
    // Its links above the section are no longer drawn, and so not reached.
    EXPECT_EQ(webView->pageState(), services::WebPageState::Shown) << "the page stays shown: " << c.page;
    EXPECT_GT(webView->scrollView()->contentOffset().y, linkFrame.maxY()) << c.page;
    page->goBack();
    harness.runUntilIdle();
    EXPECT_EQ(top<ActivityViewController>(), page) << c.page;
    EXPECT_EQ(webView->currentURL(), url);
    EXPECT_EQ(webView->scrollView()->contentOffset().y, 0) << c.page;
    EXPECT_EQ(pages.requests().size(), requests) << c.page;
    page->close();
    harness.advance(uikit::UIViewController::kTransitionDuration);
  }
}

// Each page screen owns its loading sign: a covered screen's load that ends
// never takes the sign of the screen on top, still loading.
TEST_F(ActivityPageSignTest, ACoveredPagesLoadEndingLeavesTheSignOfThePageOnTop) {
  pages.holdPage("/a");
  pages.holdPage("/b");
  const auto covered = openLoading(at("localhost", "/a"));
  const auto onTop = openLoading(at("localhost", "/b"));
  ASSERT_NE(covered, nullptr);
  ASSERT_NE(onTop, nullptr);
  ASSERT_NE(covered, onTop);
  harness.advance(5);
  pages.releasePage("/a");
  waitForLoad(covered);
  harness.advance(7);
  EXPECT_EQ(top<ActivityViewController>(), onTop);
  EXPECT_TRUE(signShown()) << "12 s on, the page on top still loads";
  pages.releasePage("/b");
  waitForLoad(onTop);
  EXPECT_FALSE(PopManager::sharedInstance().isShow);
}

// Another app opens a link as the app starts, while the home's first list
// request shows the app's own wait view: that request's end leaves the
// page's sign, shown until the page comes.
TEST_F(ActivityPageSignTest, APageOpenedAtLaunchShowsItsSignUntilItComes) {
  server.script("Live", "getList", peers::AppReply::envelope(1, "", foundation::Value::makeDictionary()));
  bool listed = false;
  const auto home = std::make_shared<ScreenRequests>();
  AuthorizeURL::sharedInstance().startWithM(
      "Live", "getList", foundation::Value::makeDictionary(), true, false, false, true,
      [&](auto&&...) { listed = true; }, home);
  pages.holdPage("/a");
  ASSERT_TRUE(uikit::UIApplication::sharedApplication().openURL(
      std::string(AppDelegate::kURLScheme) + "2=" + at("localhost", "/a"), "com.apple.mobilesafari",
      foundation::Value()));
  servertest::waitFor([&] { return listed; });
  harness.advance(3);
  const auto page = top<ActivityViewController>();
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(page->myWebView->isLoading());
  EXPECT_TRUE(signShown()) << "3 s after launch, the page still loads";
  pages.releasePage("/a");
  waitForLoad(page);
  EXPECT_FALSE(PopManager::sharedInstance().isShow);
}

// A page screen covered long enough gives its page process up; back on
// top it loads its page again and shows its sign until the page comes, the
// closing of the screen it came back from notwithstanding.
TEST_F(ActivityPageSignTest, APageThatReloadsOnTheWayBackShowsItsSignUntilItComes) {
  registerScreen(ActivityViewController::kOwnSites);
  const auto back = open(at("localhost", "/a"));
  const auto over = open(at("localhost", "/b"));
  ASSERT_NE(back, nullptr);
  ASSERT_NE(over, nullptr);
  harness.advance(services::WebPageProcessBudget::kHiddenProcessSeconds + 1);
  ASSERT_EQ(back->myWebView->pageState(), services::WebPageState::SetAside);
  pages.holdPage("/a");
  over->goBack();
  EXPECT_TRUE(signShown()) << "as the way back starts";
  harness.advance(3);
  EXPECT_EQ(top<ActivityViewController>(), back);
  EXPECT_TRUE(signShown()) << "3 s after the back, the page still loads";
  pages.releasePage("/a");
  waitForLoad(back);
  EXPECT_FALSE(PopManager::sharedInstance().isShow);
  EXPECT_EQ(back->myWebView->pageState(), services::WebPageState::Shown);
}

// A link that cannot be loaded is told over the page that stays; a first
// page that cannot be loaded has the web view's own notice instead.
TEST_F(ActivityPageSignTest, ALinkThatFailsIsToldOverThePageThatStays) {
  // Nothing listens on a stopped server's port (WebKit follows no link to a
  // restricted port such as 1 at all).
  peers::WebPageServer stopped;
  ASSERT_TRUE(stopped.start());
  const std::string refused = "http://127.0.0.1:" + std::to_string(stopped.port()) + "/gone";
  stopped.stop();
  pages.setPage("/refused-link", {"<html><body><p><a href=\"" + refused + "\">别处</a></p></body></html>"});
  const auto page = open(at("localhost", "/refused-link"));
  ASSERT_NE(page, nullptr);
  const auto link = listedLink(page, "别处");
  ASSERT_NE(link, nullptr);
  ASSERT_TRUE(uikit::TouchDriver::tap(link));
  waitForPage([] { return signShown(); });
  waitForLoad(page);
  EXPECT_TRUE(toastSays(page, ActivityViewController::kLinkFailedMessage));
  EXPECT_EQ(page->myWebView->currentURL(), at("localhost", "/refused-link")) << "the page stays";
  EXPECT_FALSE(PopManager::sharedInstance().isShow);
  page->close();
  harness.advance(10);

  const auto first = open(refused);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->myWebView->pageState(), services::WebPageState::CannotShow);
  EXPECT_FALSE(toastSays(first, ActivityViewController::kLinkFailedMessage)) << "the notice tells";
  EXPECT_FALSE(PopManager::sharedInstance().isShow);
}

// A load's end as the web view tells it: a stopped load, which the view
// tells as cancelled, ends the sign without a word, and a covered page's
// failure (driven here directly) leaves the shared toast to the screen on
// top; neither leaves the sign on.
TEST_F(ActivityPageSignTest, ACancelledLoadOrACoveredPagesFailureEndsTheSignWithoutAToast) {
  const auto page = open(at("localhost", "/a"));
  ASSERT_NE(page, nullptr);
  PopNewView::sharedInstance()->dismissFromSuperView();
  pages.holdPage("/b");
  page->myWebView->loadRequest(at("localhost", "/b"));
  EXPECT_TRUE(signShown());
  page->myWebView->stopLoading();
  pages.releasePage("/b");
  harness.advance(10);
  EXPECT_FALSE(PopManager::sharedInstance().isShow) << "no sign 10 s after the stop";
  EXPECT_FALSE(toastSays(page, ActivityViewController::kLinkFailedMessage));

  page->webViewDidStartLoad(*page->myWebView);
  rootNav()->pushViewController(std::make_shared<appservices::StandInScreen>(), false);
  harness.advance(1);
  EXPECT_FALSE(PopManager::sharedInstance().isShow) << "the covered page's sign waits unseen";
  page->webViewDidFailLoadWithError(*page->myWebView, "no complete reply within 60 s");
  rootNav()->popViewControllerAnimated(false);
  harness.advance(1);
  EXPECT_FALSE(toastSays(page, ActivityViewController::kLinkFailedMessage));
  EXPECT_FALSE(PopManager::sharedInstance().isShow) << "the failure gave the sign back";
}

// A page screen covered while a link of its page loads comes back as the
// page the person left, whatever the link does meanwhile (never answers,
// fails, answers late): covered 25 s by another page screen, 12 s after the
// back its links are listed again, with no notice, and no toast for a link
// that ended while the screen was covered.
TEST_F(ActivityPageLinkTest, ACoveredPageComesBackAsItWasLeftWhateverItsLinkDoes) {
  constexpr double kCoveredSeconds = 25;
  constexpr double kAnsweredAfterSeconds = 15;
  constexpr double kAfterTheBackSeconds = 12;
  registerScreen(ActivityViewController::kOwnSites);
  pages.setPage("/left", {kLeftPage});
  pages.setRedirect("/failing", "file:///etc/hosts");
  pages.setPage("/late", {kPage});
  struct Case {
    const char* link;
    const char* path;
    bool answered;  // kAnsweredAfterSeconds into the cover
  };
  const Case cases[] = {{"挂起", "/hanging", false}, {"失败", "/failing", true}, {"迟到", "/late", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    pages.holdPage(c.path);
    const auto left = open(at("localhost", "/left"));
    ASSERT_NE(left, nullptr);
    const uikit::UIViewPtr link = listedLink(left, c.link);
    ASSERT_NE(link, nullptr);
    ASSERT_TRUE(uikit::TouchDriver::tap(link));
    waitForPage([] { return signShown(); });
    const auto over = open(at("localhost", "/a"));
    ASSERT_NE(over, left);
    harness.advance(kAnsweredAfterSeconds);
    if (c.answered) pages.releasePage(c.path);
    harness.advance(kCoveredSeconds - kAnsweredAfterSeconds);
    over->goBack();
    harness.advance(uikit::UIViewController::kTransitionDuration);
    ASSERT_EQ(top<ActivityViewController>(), left);
    waitForLoad(left);
    harness.advance(kAfterTheBackSeconds);
    EXPECT_NE(listedLink(left, c.link), nullptr) << "its links are listed again";
    EXPECT_EQ(left->myWebView->currentURL(), at("localhost", "/left"));
    EXPECT_EQ(showing(left->myWebView, services::WebPageView::kCannotShowNotice), nullptr);
    EXPECT_FALSE(toastSays(left, ActivityViewController::kLinkFailedMessage));
    EXPECT_FALSE(signShown());
    pages.releasePage(c.path);
    left->close();
    harness.advance(uikit::UIViewController::kTransitionDuration);
  }
}

// On screen, a page whose link took its own page process's place (every
// other place held by pages in the window) comes back as the page the
// person left when the link fails, under the toast that tells the link
// failed, with no notice.
TEST_F(ActivityPageSignTest, ALinkThatFailsOverItsPageSetAsideIsToldAndThePageComesBack) {
  std::vector<std::shared_ptr<services::UIWebView>> others;
  const auto page = openWithItsLinkInItsOwnPlace(others);
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(::kill(page->myWebView->pageProcessId(), SIGKILL), 0);
  waitForPage([&] { return toastSays(page, ActivityViewController::kLinkFailedMessage); });
  waitForLoad(page);
  EXPECT_NE(listedLink(page, "无尽"), nullptr) << "the page left is back";
  EXPECT_EQ(page->myWebView->currentURL(), at("localhost", "/endless-link"));
  EXPECT_EQ(showing(page->myWebView, services::WebPageView::kCannotShowNotice), nullptr);
  for (const auto& other : others) other->removeFromSuperview();
}

// A page set aside on screen while its link loads in the page's own
// process's place, covered a moment and back: the link is cancelled
// silently (no toast, looked for while it would show) and the page left
// loads afresh under its sign.
TEST_F(ActivityPageLinkTest, ABackCancelsTheLinkOverThePageSetAsideWithoutAToast) {
  std::vector<std::shared_ptr<services::UIWebView>> others;
  const auto page = openWithItsLinkInItsOwnPlace(others);
  ASSERT_NE(page, nullptr);
  PopNewView::sharedInstance()->dismissFromSuperView();
  rootNav()->pushViewController(std::make_shared<appservices::StandInScreen>(), false);
  harness.advance(1);
  rootNav()->popViewControllerAnimated(false);
  EXPECT_FALSE(toastSays(page, ActivityViewController::kLinkFailedMessage)) << "as the back ends";
  harness.advance(1);
  EXPECT_FALSE(toastSays(page, ActivityViewController::kLinkFailedMessage)) << "a second on";
  EXPECT_EQ(page->myWebView->pageState(), services::WebPageState::SetAsideWhileReloading);
  EXPECT_TRUE(signShown());
  waitForLoad(page);
  EXPECT_NE(listedLink(page, "无尽"), nullptr) << "the page left is back";
  for (const auto& other : others) other->removeFromSuperview();
}

// A page on screen whose page process works unasked is never left blank:
// ended, it shows the sign and loads afresh at once; ended so again, it
// shows the notice, still there 15 s on, with no toast either time.
TEST_F(ActivityPageSignTest, APageOnScreenWhoseProcessIsEndedForWorkingUnaskedShowsTheSignThenTheNotice) {
  constexpr double kLaterSeconds = 15;
  registerScreen(ActivityViewController::kOwnSites,
                 peers::hostilePageProgram(peers::HostilePageBehaviour::SpinsOnceAnswered));
  const auto page = open(at("localhost", "/a"));
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(page->myWebView->pageState(), services::WebPageState::Shown);
  waitForPage([&] { return page->myWebView->pageState() != services::WebPageState::Shown; });
  EXPECT_TRUE(page->myWebView->isLoading()) << "ended, it loads afresh at once";
  EXPECT_TRUE(signShown());
  waitForPage([&] { return showing(page->myWebView, services::WebPageView::kCannotShowNotice) != nullptr; });
  harness.advance(kLaterSeconds);
  EXPECT_NE(showing(page->myWebView, services::WebPageView::kCannotShowNotice), nullptr) << "15 s on";
  EXPECT_EQ(page->myWebView->pageState(), services::WebPageState::CannotShow);
  EXPECT_FALSE(page->myWebView->isLoading()) << "not loaded afresh in a loop";
  EXPECT_FALSE(signShown());
  EXPECT_FALSE(toastSays(page, ActivityViewController::kLinkFailedMessage));
}

// The frame right after a back to a page screen: the page as it was last
// drawn, kept until the page draws again, where its page is still shown;
// the sign where it was set aside and loads afresh. Never a blank frame.
TEST_F(ActivityPageBackTest, TheFrameAfterABackShowsThePageAsItWasOrTheSign) {
  registerScreen(ActivityViewController::kOwnSites);
  pages.setPage("/red", {kRedPage});
  const auto page = open(at("localhost", "/red"));
  ASSERT_NE(page, nullptr);
  waitForPage([&] { return pageColour(page) == kRed; });
  struct Case {
    const char* name;
    double coveredSeconds;
    bool reloads;
  };
  const Case cases[] = {
      {"covered briefly", 3, false},
      {"covered past the hidden delay", services::WebPageProcessBudget::kHiddenProcessSeconds + 5, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto over = open(at("localhost", "/a"));
    ASSERT_NE(over, page);
    harness.advance(c.coveredSeconds);
    over->goBack();
    const bool drawn = pageColour(page) == kRed;
    EXPECT_TRUE(drawn || signShown()) << "the frame as the back starts";
    EXPECT_EQ(drawn, !c.reloads) << "the page as it was last drawn";
    harness.advance(uikit::UIViewController::kTransitionDuration);
    ASSERT_EQ(top<ActivityViewController>(), page);
    EXPECT_TRUE(pageColour(page) == kRed || signShown()) << "the frame once back";
    waitForLoad(page);
    waitForPage([&] { return pageColour(page) == kRed; });
  }
}

// At scale 3 the drawn part of a page screen is about 8 MB: the screens a
// person goes back through keep their drawings all the same, so each back
// through eight page screens shows the page as it was at once where its
// page is still shown (the budget's places but the top page's and the one
// started ahead keep covered pages shown), and the sign where its process
// was given up to make room; never a blank frame.
TEST_F(ActivityPageBackTest, EachBackThroughEightPageScreensAtScale3ShowsThePageAsItWas) {
  constexpr int kScreens = 8;
  uikit::UIScreen::mainScreen().setScale(3);
  pages.setPage("/red", {kRedPage});
  std::vector<std::shared_ptr<ActivityViewController>> screens;
  for (int i = 0; i < kScreens; ++i) {
    screens.push_back(open(at("localhost", "/red")));
    ASSERT_NE(screens.back(), nullptr);
    waitForPage([&] { return pageColour(screens.back()) == kRed; });
  }
  int drawnBacks = 0;
  for (int i = kScreens - 1; i > 0; --i) {
    SCOPED_TRACE("back to screen " + std::to_string(i));
    const auto& back = screens[static_cast<std::size_t>(i - 1)];
    const bool shown = back->myWebView->pageState() == services::WebPageState::Shown;
    screens[static_cast<std::size_t>(i)]->goBack();
    if (shown) {
      EXPECT_EQ(pageColour(back), kRed) << "the page as it was, as the back starts";
    } else {
      EXPECT_TRUE(signShown()) << "the sign of the page loading afresh, as the back starts";
    }
    drawnBacks += shown ? 1 : 0;
    harness.advance(uikit::UIViewController::kTransitionDuration);
    ASSERT_EQ(top<ActivityViewController>(), back);
  }
  EXPECT_GE(drawnBacks, services::WebPageProcessBudget::kMostLiveProcesses - 2);
}

TEST(ActivityPageAddresses, AddressesAreCompletedAndTheMakersSitesKnown) {
  EXPECT_EQ(ActivityViewController::completedURL("www.example.org/a"), "http://www.example.org/a");
  EXPECT_EQ(ActivityViewController::completedURL("https://x.org"), "https://x.org");
  EXPECT_EQ(ActivityViewController::completedURL("http://x.org"), "http://x.org");
}

// The maker's sites are matched on the parsed host.
TEST(ActivityPageAddresses, OwnSitesAreTheMakersHostsAndTheirSubDomainsOnly) {
  const ActivityViewController page(services::UIWebViewSettings{}, WebBridgeSettings::parse("localhost"),
                                    WebBridgeSettings::parse(ActivityViewController::kOwnSites));
  const std::vector<std::pair<std::string, bool>> cases = {
      {"https://m.tolmaris.com/a", true},
      {"https://www.brenvik.com/", true},
      {"http://brenvik.com:8080/x?y=1", true},
      {"https://BRENVIK.COM/", true},
      {"https://example.org/", false},
      {"https://evil.com/?x=brenvik.com", false},
      {"https://evil.com/brenvik", false},
      {"https://brenvik.com.evil.com/", false},
      {"https://notbrenvik.com/", false},
      {"https://brenvik.com@evil.com/", false},
      {"tl-app://brenvik.com/", false},
      {"file:///tmp/brenvik.com", false},
      {"brenvik", false},
  };
  for (const auto& [url, own] : cases) EXPECT_EQ(page.isOwnSite(url), own) << url;
}

}  // namespace
