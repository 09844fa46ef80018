#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Unicode.h"
#include "platform/services/webview/HTTPCookieStorage.h"
#include "platform/services/webview/UIWebView.h"
#include "platform/services/webview/WebHostAllowList.h"
#include "platform/services/webview/WebPageTileBudget.h"
#include "platform/services/webview/WebPageView.h"
#include "platform/services/webview/wire/WebPageWire.h"
#include "platform/uikit/SimulatedKeyboard.h"
#include "platform/uikit/TouchDriver.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UIWindow.h"
#include "platform/uikit/ViewRenderer.h"
#include "tests/peers/pictures/HostilePictures.h"
#include "tests/peers/pictures/PictureServer.h"
#include "tests/peers/rest/TestCertificate.h"
#include "tests/peers/webpages/HostilePages.h"
#include "tests/peers/webpages/LinkPages.h"
#include "tests/peers/webpages/WebPageServer.h"
#include "tests/platform/services/WebPageHostTesting.h"
#include "tests/platform/services/WebViewTesting.h"
#include "tests/support/ProcessMemory.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/Wait.h"

namespace services {
namespace {

TEST(WebHostAllowListTest, AllowsHttpsOnListedHostsAndTheirSubDomains) {
  const WebHostAllowList list({"Example.org"});
  const std::vector<std::pair<std::string, bool>> cases = {
      {"https://example.org/a", true},       {"https://a.b.example.org:8443/", true},
      {"http://example.org/", false},        {"https://badexample.org/", false},
      {"https://example.org.evil.com/", false}, {"https://EXAMPLE.ORG/", true},
      {"not a url", false},                  {"https://user@evil.com/?example.org", false},
  };
  for (const auto& [url, allowed] : cases) EXPECT_EQ(list.allows(url), allowed) << url;
}

TEST(HTTPCookieStorageTest, SendsCookiesToTheirHostsOnly) {
  HTTPCookieStorage storage;
  storage.setCookiesFromHeader("a=1; Path=/\nb=2; Domain=.example.org; Secure\nc=3; Domain=other.com",
                               "https://www.example.org/");
  EXPECT_EQ(storage.cookieHeaderForURL("https://www.example.org/x"), "a=1; b=2");
  EXPECT_EQ(storage.cookieHeaderForURL("https://m.example.org/"), "b=2");
  EXPECT_EQ(storage.cookieHeaderForURL("http://m.example.org/"), "");
  EXPECT_EQ(storage.cookieHeaderForURL("https://other.com/"), "");
  storage.setCookiesFromHeader("a=9", "https://www.example.org/");
  EXPECT_EQ(storage.cookieHeaderForURL("https://www.example.org/"), "b=2; a=9");
  storage.deleteAllCookies();
  EXPECT_TRUE(storage.cookies().empty());
}

class UIWebViewTest : public WebViewFixture {
 protected:
  void SetUp() override {
    WebViewFixture::SetUp();
    webView_ = std::make_shared<UIWebView>(settings());
    webView_->setDelegate(delegate_);
  }

  // A web view whose pages run in the page process.
  void usePageProcess(UIWebViewSettings settings) {
    settings.pageChannel = nullptr;
    useView(settings, 100);
  }

  // The settings of the tests' web views: the page host, trusting the
  // local server, its scripts' values and its draws awaited as long as a
  // round trip (a draw of a large view among other pages' hosts on two
  // busy cores may take seconds).
  UIWebViewSettings settings() const {
    UIWebViewSettings settings;
    settings.extraCaFile = caFile_;
    settings.evaluateWaitSeconds = supporttest::inSeconds(supporttest::kRoundTripLimit);
    settings.pageCeilings.drawSeconds = supporttest::inSeconds(supporttest::kRoundTripLimit);
    return settings;
  }
};

// The costliest cases of the same fixture, as suites of their own so each
// runs beside the others: drawn parts and their budget, and links, sections
// and the history.
class UIWebViewDrawnPartsTest : public UIWebViewTest {};
class UIWebViewLinksTest : public UIWebViewTest {};
class UIWebViewHostileTest : public UIWebViewTest {};

TEST_F(UIWebViewTest, OnlyHttpAndHttpsAreLoadedFirstOrAfterARedirect) {
  // A local page whose script would run if the view loaded it.
  const std::string localPage = env_.home() + "/local.html";
  {
    std::FILE* file = std::fopen(localPage.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fputs("<title>local</title><script>var local = 1;</script>", file);
    std::fclose(file);
  }
  server_.setRedirect("/to-file", "file://" + localPage);
  server_.setRedirect("/to-app", "travellive://open?x=1");
  server_.setPage("/fine", {"<title>fine</title>"});
  const std::vector<std::string> refused = {"file://" + localPage, "data:text/html,<script>var local=1;</script>",
                                            "ftp://127.0.0.1/", at("localhost", "/to-file"),
                                            at("localhost", "/to-app")};
  // WebKit drops a redirect to a local file without a word: that load ends
  // at its ceiling, here a short one.
  UIWebViewSettings shortLoads = settings();
  shortLoads.pageCeilings.loadSeconds = 3;
  useView(shortLoads, 100);
  for (const std::string& url : refused) {
    delegate_->failures.clear();
    waitForLoad([&] { webView_->loadRequest(url); }, supporttest::kBulkLimit);
    EXPECT_EQ(delegate_->failures.size(), 1u) << url;
    EXPECT_FALSE(webView_->isLoading()) << url;
    EXPECT_NE(webView_->pageTitle(), "local") << url;
    EXPECT_EQ(webView_->stringByEvaluatingJavaScriptFromString("typeof local"), webView_->scriptContext() ? "undefined" : "")
        << url;
  }
  useView(settings(), 100);
  waitForLoad([&] { webView_->loadRequest(at("localhost", "/fine")); });
  EXPECT_EQ(webView_->pageTitle(), "fine");
}

// A page's scripts read none of the person's files: a fetch, a request and
// a frame of a file:// address get nothing of it, and a move of the page
// to one leaves the page where it is. Once its view is gone, nothing the
// page started runs on: the page program and every process WebKit started
// for it end.
TEST_F(UIWebViewTest, APageReadsNoLocalFileAndEndsWithItsView) {
  constexpr const char* kSecret = "the person's own words";
  const std::string secretFile = env_.home() + "/secret.txt";
  {
    std::FILE* file = std::fopen(secretFile.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fputs(kSecret, file);
    std::fclose(file);
  }
  const std::string local = "file://" + secretFile;
  server_.setPage("/reader", {"<title>reader</title><iframe id='frame' src='" + local + "'></iframe><script>"
                              "var got = [];"
                              "fetch('" + local + "').then(function (r) { return r.text(); })"
                              ".then(function (t) { got.push(t); }, function () { got.push('no fetch'); });"
                              "try { var x = new XMLHttpRequest(); x.open('GET', '" + local + "', false); x.send();"
                              " got.push(x.responseText); } catch (e) { got.push('no request'); }</script>"});
  waitForLoad([&] { webView_->loadRequest(at("localhost", "/reader")); });
  ASSERT_EQ(webView_->pageTitle(), "reader");
  EXPECT_TRUE(supporttest::waitUntil(
      [&] { return webView_->stringByEvaluatingJavaScriptFromString("got.length") == "2"; },
      supporttest::kRoundTripLimit));
  const std::string got = webView_->stringByEvaluatingJavaScriptFromString(
      "got.join('|') + '|' + (function () { try { var d = document.getElementById('frame').contentDocument;"
      " return d && d.body ? d.body.textContent : 'no frame'; } catch (e) { return 'no frame'; } })()");
  EXPECT_FALSE(got.empty());
  EXPECT_EQ(got.find(kSecret), std::string::npos) << got;
  webView_->stringByEvaluatingJavaScriptFromString("location.href = '" + local + "'; 0");
  EXPECT_EQ(webView_->stringByEvaluatingJavaScriptFromString("document.title"), "reader");
  EXPECT_EQ(webView_->currentURL(), at("localhost", "/reader"));

  const pid_t host = webView_->pageProcessId();
  const std::map<pid_t, HostDescendant> started = descendantsOf(host);
  EXPECT_TRUE(std::any_of(started.begin(), started.end(), [](const auto& process) { return process.second.web; }))
      << "the page ran in a web process of WebKit's";
  webView_.reset();
  EXPECT_TRUE(processEndsWithin(host, supporttest::kRoundTripLimit));
  for (const auto& [pid, process] : started) EXPECT_TRUE(processEndsWithin(pid, supporttest::kRoundTripLimit)) << pid;
}

TEST_F(UIWebViewTest, RunsThePageScriptsInOrderAndKeepsTheTitle) {
  server_.setPage("/page", {"<html><head><title>活动</title><script>var order = ['a'];</script></head>"
                            "<body><script type='text/javascript'>order.push('b'); function hello() { order.push('c'); }"
                            "</script><script type='text/template'>order.push('x');</script>"
                            "<script src='/elsewhere.js'>order.push('y');</script></body></html>"});
  waitForLoad([&] { webView_->loadRequest(at("localhost", "/page")); });
  EXPECT_EQ(delegate_->started, 1);
  EXPECT_EQ(webView_->pageTitle(), "活动");
  EXPECT_EQ(webView_->currentURL(), at("localhost", "/page"));
  ASSERT_NE(webView_->scriptContext(), nullptr);
  ASSERT_TRUE(webView_->scriptContext()->callFunction("hello"));
  EXPECT_EQ(webView_->stringByEvaluatingJavaScriptFromString("order.join('')"), "abc");
}


TEST_F(UIWebViewTest, DrawsThePageWithWhatItsScriptsWroteWhileItLoaded) {
  server_.setPage("/written", {"<html><body style='margin:0'><div style='background:#ff0000;height:20px'></div>"
                               "<script>document.write(\"<div style='background:#0000ff;height:\" + (10 * 3) +"
                               " \"px'></div>\"); function later() { document.write('<p>late</p>'); }</script>"
                               "<div style='height:400px'></div></body></html>"});
  webView_->setFrame(uikit::CGRectMake(0, 0, 100, 200));
  waitForLoad([&] { webView_->loadRequest(at("localhost", "/written")); });
  ASSERT_EQ(delegate_->finished, 1);
  EXPECT_EQ(colourAt(*webView_, 50, 10), kRed);
  EXPECT_EQ(colourAt(*webView_, 50, 35), kBlue);
  // The page is longer than the view: it scrolls.
  const auto scroller = webView_->scrollView();
  EXPECT_EQ(scroller->contentSize().height, 450);
  scroller->setContentOffset({0, 15});
  EXPECT_EQ(colourAt(*webView_, 50, 10), kBlue);
  // A write after the load changes nothing drawn.
  ASSERT_NE(webView_->scriptContext(), nullptr);
  ASSERT_TRUE(webView_->scriptContext()->callFunction("later"));
  EXPECT_EQ(scroller->contentSize().height, 450);
}

// A tap that puts the page's focus in a text field makes the web view first
// responder and shows the keyboard, whose keys type into the field (the
// delete key takes a character back); a tap on plain text puts the
// keyboard away, and return in the field submits its form, a navigation
// the delegate is asked about whose address carries what was typed.
TEST_F(UIWebViewTest, ATappedTextFieldTakesTheKeyboardAndReturnSubmitsItsForm) {
  server_.setPage("/form", {"<body style='margin:0'><p style='margin:0;height:60px'>plain words</p>"
                            "<form action='/sent'><input name='q' aria-label='query'"
                            " style='display:block;width:200px;height:40px'></form></body>"});
  server_.setPage("/sent", {"<title>sent</title>"});
  const auto window = std::make_shared<uikit::UIWindow>(uikit::CGRectMake(0, 0, 320, 480));
  window->addSubview(webView_);
  window->setHidden(false);  // on screen, where a touch reaches it
  webView_->setFrame(uikit::CGRectMake(0, 0, 320, 480));
  waitForLoad([&] { webView_->loadRequest(at("localhost", "/form")); });
  uikit::SimulatedKeyboard& keyboard = uikit::SimulatedKeyboard::shared();
  const auto typing = [&] { return keyboard.isVisible() && webView_->isFirstResponder(); };

  ASSERT_TRUE(tapAndSettle(drawnLink("query")));
  ASSERT_TRUE(typing());
  ASSERT_TRUE(keyboard.type("abc"));
  ASSERT_TRUE(keyboard.deleteBackward());
  ASSERT_TRUE(keyboard.type("d"));
  EXPECT_EQ(webView_->stringByEvaluatingJavaScriptFromString("document.querySelector('input').value"), "abd");
  // A paste longer than one request is typed whole, in order: the pieces
  // are cut between characters.
  std::string paste;
  while (paste.size() <= WebPageWireLimits::kMostTypedBytes) paste += "旅";
  webView_->insertText(paste);
  const auto value = [&] {
    return webView_->stringByEvaluatingJavaScriptFromString("document.querySelector('input').value");
  };
  ASSERT_TRUE(supporttest::waitUntil([&] { return value() == "abd" + paste; }, supporttest::kRoundTripLimit)) << value();
  webView_->stringByEvaluatingJavaScriptFromString("document.querySelector('input').value = 'abd'");

  ASSERT_TRUE(tapAndSettle(webView_->scrollView(), uikit::CGPoint{20, 20}));
  EXPECT_FALSE(keyboard.isVisible());
  EXPECT_FALSE(webView_->isFirstResponder());
  EXPECT_FALSE(keyboard.type("x")) << "no field takes typing";

  ASSERT_TRUE(tapAndSettle(drawnLink("query")));
  ASSERT_TRUE(typing());
  waitForLoad([&] { keyboard.pressReturn(); });
  ASSERT_FALSE(delegate_->asked.empty());
  EXPECT_EQ(delegate_->asked.back(),
            std::make_pair(at("localhost", "/sent?q=abd"), UIWebViewNavigationType::FormSubmitted));
  EXPECT_EQ(webView_->currentURL(), at("localhost", "/sent?q=abd"));
  EXPECT_EQ(webView_->pageTitle(), "sent");
  EXPECT_FALSE(keyboard.isVisible()) << "the field went with its page";
}

// A link tap is a request like any other: the delegate is asked, and a
// refused address is never fetched.
TEST_F(UIWebViewLinksTest, ATapOnALinkGoesThroughTheDelegate) {
  server_.setPage("/links", {"<html><body><p>活动说明 <a href='https://evil.test/prize'>领奖</a></p>"
                             "<p><a href='/next'>下一页</a></p></body></html>"});
  server_.setPage("/next", {"<title>next</title>"});
  delegate_->refuseHost = "evil.test";
  webView_->setFrame(uikit::CGRectMake(0, 0, 320, 480));
  waitForLoad([&] { webView_->loadRequest(at("localhost", "/links")); });
  const auto prize = viewShowing(webView_, "领奖");
  ASSERT_NE(prize, nullptr);
  ASSERT_TRUE(tapAndSettle(prize));
  ASSERT_EQ(delegate_->asked.back(), std::make_pair(std::string("https://evil.test/prize"),
                                                    UIWebViewNavigationType::LinkClicked));
  EXPECT_FALSE(webView_->isLoading());
  EXPECT_EQ(delegate_->started, 1);
  EXPECT_EQ(webView_->currentURL(), at("localhost", "/links"));

  const auto next = viewShowing(webView_, "下一页");
  ASSERT_NE(next, nullptr);
  // The link's control lies over its text, below the first line.
  EXPECT_GT(next->frame().minY(), prize->frame().maxY());
  waitForLoad([&] { uikit::TouchDriver::tap(next); });
  EXPECT_EQ(delegate_->asked.back(), std::make_pair(at("localhost", "/next"), UIWebViewNavigationType::LinkClicked));
  EXPECT_EQ(webView_->pageTitle(), "next");
  EXPECT_EQ(viewShowing(webView_, "下一页"), nullptr);
}

// A section link tapped on a page scrolled to `from`: where it scrolls to.
struct SectionLinkCase {
  const char* link;
  std::string fragment;
  double from;  // where the page is scrolled to, the link in view
  double to;
};

// A section link of the page shown (#name, or the page's own address with a
// fragment) scrolls it to the element of that id or <a name>, or to the top
// for an empty or unknown one, as near as the page's end allows, and loads
// nothing: the delegate is asked, the history takes the address, and back
// through those entries scrolls too. A reload loads.
TEST_F(UIWebViewLinksTest, ASectionLinkScrollsWithinThePageWithoutALoad) {
  const std::string page = at("localhost", "/sections");
  const auto block = [](const std::string& attributes, int height) {
    return "<div " + attributes + " style='height:" + std::to_string(height) + "px'></div>";
  };
  server_.setPage("/sections",
                  {"<html><body style='margin:0'><p style='margin:0;height:20px'><a href='#money'>money</a> "
                   "<a href='#%E4%BD%99%E9%A2%9D'>encoded</a> <a href='" + page + "#old'>own</a> "
                   "<a href='#end'>end</a></p>" + block("", 320) + block("id='money'", 20) + block("", 100) +
                   "<a name='old' style='display:block;height:20px'></a>" + block("id='余额'", 20) +
                   block("id='money'", 20) + block("", 1000) + block("id='end'", 10) +
                   "<p style='margin:0;height:20px'><a href='#'>top</a> <a href='#nowhere'>nowhere</a></p>"
                   "</body></html>"});
  webView_->setFrame(uikit::CGRectMake(0, 0, 320, 100));
  waitForLoad([&] { webView_->loadRequest(page); });
  const auto scroller = webView_->scrollView();
  const double bottom = scroller->contentSize().height - 100;
  ASSERT_EQ(bottom, 1450);
  using Case = SectionLinkCase;
  const Case cases[] = {
      {"money", "money", 0, 340},  {"encoded", "%E4%BD%99%E9%A2%9D", 0, 480}, {"own", "old", 0, 460},
      {"end", "end", 0, bottom},   {"top", "", bottom, 0},                  {"nowhere", "nowhere", bottom, 0},
  };
  for (const Case& c : cases) {
    scroller->setContentOffset({0, c.from});
    const auto link = drawnLink(c.link);
    ASSERT_NE(link, nullptr) << c.link;
    ASSERT_TRUE(tapAndSettle(link)) << c.link;
    EXPECT_EQ(delegate_->asked.back(), std::make_pair(page + "#" + c.fragment, UIWebViewNavigationType::LinkClicked));
    EXPECT_EQ(scroller->contentOffset().y, c.to) << c.link;
    EXPECT_EQ(webView_->currentURL(), page + "#" + c.fragment);
    EXPECT_FALSE(webView_->isLoading()) << c.link;
  }
  for (auto entry = std::rbegin(cases) + 1; entry != std::rend(cases); ++entry) {
    webView_->goBack();
    EXPECT_EQ(delegate_->asked.back(),
              std::make_pair(page + "#" + entry->fragment, UIWebViewNavigationType::BackForward));
    EXPECT_EQ(scroller->contentOffset().y, entry->to) << entry->link;
  }
  scroller->setContentOffset({0, bottom});
  webView_->goBack();
  EXPECT_EQ(webView_->currentURL(), page);
  EXPECT_EQ(scroller->contentOffset().y, 0);
  EXPECT_FALSE(webView_->canGoBack());
  foundation::RunLoop::main().runUntilIdle();
  EXPECT_EQ(server_.requests().size(), 1u);
  EXPECT_EQ(delegate_->started, 1);
  EXPECT_EQ(delegate_->finished, 1);
  EXPECT_NE(drawnLink("money"), nullptr) << "the page stays shown, drawn where it is scrolled to";

  waitForLoad([&] { webView_->reload(); });
  EXPECT_EQ(server_.requests().size(), 2u);
}

// An address with a fragment of a page not shown loads the page and scrolls
// to the fragment; so does going back to it from another page.
TEST_F(UIWebViewLinksTest, APageLoadedWithAFragmentScrollsToIt) {
  server_.setPage("/long", {"<body style='margin:0'><div style='height:300px'></div><h1 id='here' "
                            "style='margin:0;height:20px'>here</h1><div style='height:1000px'></div></body>"});
  server_.setPage("/other", {"<title>other</title>"});
  webView_->setFrame(uikit::CGRectMake(0, 0, 100, 100));
  waitForLoad([&] { webView_->loadRequest(at("localhost", "/long#here")); });
  EXPECT_EQ(webView_->scrollView()->contentOffset().y, 300);
  EXPECT_EQ(webView_->currentURL(), at("localhost", "/long#here"));
  waitForLoad([&] { webView_->loadRequest(at("localhost", "/long")); });
  EXPECT_EQ(webView_->scrollView()->contentOffset().y, 0) << "the same address without a fragment loads";
  waitForLoad([&] { webView_->loadRequest(at("localhost", "/other")); });
  waitForLoad([&] { webView_->goBack(); });
  waitForLoad([&] { webView_->goBack(); });
  EXPECT_EQ(webView_->currentURL(), at("localhost", "/long#here"));
  EXPECT_EQ(webView_->scrollView()->contentOffset().y, 300);
  EXPECT_EQ(server_.requests().size(), 5u);
}

// A section link reaches every anchor the page drew, past the 4,000th too,
// here and from the page process; back returns to each place.
TEST_F(UIWebViewLinksTest, ASectionLinkReachesEveryAnchorThePageDrew) {
  constexpr int kAnchors = 5000;
  constexpr double kLinksHeight = 20;
  constexpr double kAnchorHeight = 10;
  constexpr double kTailHeight = 1000;
  const auto height = [](double points) { return "height:" + std::to_string(static_cast<int>(points)) + "px"; };
  std::string html = "<html><body style='margin:0'><p style='margin:0;" + height(kLinksHeight) +
                     "'><a href='#a4999'>far</a> <a href='#a3999'>near</a> <a href='#a%34%39%39%38'>encoded</a></p>";
  for (int i = 0; i < kAnchors; ++i)
    html += "<div id='a" + std::to_string(i) + "' style='" + height(kAnchorHeight) + "'></div>";
  html += "<div style='" + height(kTailHeight) + "'></div><p style='margin:0;" + height(kLinksHeight) +
          "'><a href='#nowhere'>nowhere</a></p></body></html>";
  server_.setPage("/anchors", {html});
  const std::string page = at("localhost", "/anchors");
  const auto placeOf = [&](int anchor) { return kLinksHeight + kAnchorHeight * anchor; };
  const double bottom = kLinksHeight * 2 + kAnchorHeight * kAnchors + kTailHeight - 100;
  using Case = SectionLinkCase;
  const Case cases[] = {
      {"far", "a4999", 0, placeOf(4999)},
      {"near", "a3999", 0, placeOf(3999)},
      {"encoded", "a%34%39%39%38", 0, placeOf(4998)},
      {"nowhere", "nowhere", bottom, 0},
  };
  for (const bool inPageProcess : {false, true}) {
    if (inPageProcess) usePageProcess(settings());
    webView_->setFrame(uikit::CGRectMake(0, 0, 100, 100));
    waitForLoad([&] { webView_->loadRequest(page); });
    const auto scroller = webView_->scrollView();
    ASSERT_EQ(scroller->contentSize().height - 100, bottom);
    const std::string where = inPageProcess ? " in the page process" : "";
    for (const Case& c : cases) {
      scroller->setContentOffset({0, c.from});
      ASSERT_TRUE(tapAndSettle(drawnLink(c.link))) << c.link;
      EXPECT_EQ(scroller->contentOffset().y, c.to) << c.link << where;
      EXPECT_EQ(webView_->currentURL(), page + "#" + c.fragment);
    }
    for (auto entry = std::rbegin(cases) + 1; entry != std::rend(cases); ++entry) {
      webView_->goBack();
      EXPECT_EQ(scroller->contentOffset().y, entry->to) << entry->link << where;
    }
    webView_->goBack();
    EXPECT_EQ(scroller->contentOffset().y, 0);
    EXPECT_FALSE(webView_->canGoBack());
  }
  EXPECT_EQ(server_.requests().size(), 2u) << "section links load nothing";
}

// The web views on screen hold at most the app's budget of drawn parts
// together: a view whose part went draws it again once it is drawn on
// screen or scrolled.
TEST_F(UIWebViewDrawnPartsTest, ViewsOnScreenHoldAtMostTheBudgetOfDrawnParts) {
  server_.setPage("/red", {"<html><body style='margin:0'><div style='background:#ff0000;height:4000px'></div>"
                           "</body></html>"});
  // A view this many points square is drawn in a part of half the budget
  // at the screen's scale of 2.
  constexpr double kSide = 1024;
  const WebPageTileBudget& budget = WebPageTileBudget::shared();
  const auto window = std::make_shared<uikit::UIWindow>(uikit::CGRectMake(0, 0, kSide, kSide));
  std::vector<std::shared_ptr<UIWebView>> views;
  for (int i = 0; i < 3; ++i) {
    useView(settings(), kSide);
    window->addSubview(webView_);
    views.push_back(webView_);
    waitForLoad([&] { webView_->loadRequest(at("localhost", "/red")); });
    // Its part drawn (after its load's end) and seen, so the views are seen
    // in the order they loaded whenever their parts come.
    EXPECT_TRUE(supporttest::waitUntil([&] { return colourAt(*webView_, 10, 10) == kRed; })) << i;
    EXPECT_LE(budget.heldBytes(), WebPageTileBudget::mostTileBytes()) << i;
  }
  EXPECT_EQ(budget.heldBytes(), WebPageTileBudget::mostTileBytes());
  EXPECT_NE(colourAt(*views[0], 10, 10), kRed) << "the first view's part went";
  EXPECT_TRUE(supporttest::waitUntil([&] { return colourAt(*views[0], 10, 10) == kRed; }));
  EXPECT_EQ(budget.heldBytes(), WebPageTileBudget::mostTileBytes());
  views[1]->scrollView()->setContentOffset({0, 100});
  EXPECT_TRUE(supporttest::waitUntil([&] { return colourAt(*views[1], 10, 10) == kRed; }));
  EXPECT_EQ(budget.heldBytes(), WebPageTileBudget::mostTileBytes());
}

// The page host's process, counting the draws the view asks of it.
class DrawCountingChannel final : public WebPageChannel {
 public:
  explicit DrawCountingChannel(int& draws) : draws_(draws), engine_(WebPageCeilings{}) {}
  void setHandlers(Received received, Ended ended) override {
    engine_.setHandlers(std::move(received), std::move(ended));
  }
  void send(WebPageFrame frame) override {
    if (frame.kind == WebPageKind::Draw) ++draws_;
    engine_.send(std::move(frame));
  }
  std::optional<WebPageFrame> request(WebPageFrame frame, std::uint32_t sequence, double seconds) override {
    return engine_.request(std::move(frame), sequence, seconds);
  }
  bool ended() const override { return engine_.ended(); }
  void end(const std::string& reason) override { engine_.end(reason); }
  int processId() const override { return engine_.processId(); }
  std::int64_t peakMemoryBytes() const override { return engine_.peakMemoryBytes(); }

 private:
  int& draws_;
  WebPageProcess engine_;
};

// A view larger than a drawn part may hold (1024 x 1366 points at scale 2,
// 5.6 million pixels) is drawn in cells no taller than a part, down to
// 1024 points: the layout's part, then the cell below it. The view asks
// once for each cell coming into view, never again for one drawn, so an
// honest page costs its engine nothing while nobody scrolls, nor when it
// is scrolled over what is drawn.
TEST_F(UIWebViewDrawnPartsTest, AViewLargerThanAPartIsDrawnInCellsEachAskedForOnce) {
  constexpr double kViewWidth = 1024;
  constexpr double kViewHeight = 1366;
  constexpr double kCappedHeight = 1024;
  static_assert(kViewWidth * kViewHeight * 4 > WebPageWireLimits::kMostTilePixels);
  static_assert(kViewWidth * kCappedHeight * 4 == WebPageWireLimits::kMostTilePixels);
  ASSERT_EQ(uikit::UIScreen::mainScreen().scale(), 2);
  server_.setPage("/red", {"<html><body style='margin:0'><div style='background:#ff0000;height:4000px'></div>"
                           "</body></html>"});
  int draws = 0;
  UIWebViewSettings settings = this->settings();
  settings.pageChannel = [&draws] { return std::make_unique<DrawCountingChannel>(draws); };
  useView(settings, kViewWidth);
  webView_->setFrame(uikit::CGRectMake(0, 0, kViewWidth, kViewHeight));
  const auto window = std::make_shared<uikit::UIWindow>(uikit::CGRectMake(0, 0, kViewWidth, kViewHeight));
  window->addSubview(webView_);
  // The view asks as it is laid out, scrolled or answered, at once: what it
  // asked is counted as soon as the main queue has served the answers.
  waitForLoad([&] { webView_->loadRequest(at("localhost", "/red")); });
  window->layoutIfNeeded();
  uikit::UIImagePtr drawn;
  ASSERT_TRUE(supporttest::waitUntil(
      [&] {
        drawn = uikit::renderToImage(*webView_, 1);
        return drawn && drawn->pixelAt(10, static_cast<int>(kCappedHeight) + 10) == kRed;
      },
      supporttest::kRoundTripLimit))
      << "drawn below the cap";
  EXPECT_EQ(drawn->pixelAt(10, static_cast<int>(kCappedHeight) - 10), kRed);
  EXPECT_EQ(draws, 1) << "the cell below the layout's part";
  const int afterLoad = draws;
  env_.advance(20);
  foundation::RunLoop::main().runUntilIdle();
  EXPECT_EQ(draws, afterLoad);

  webView_->scrollView()->setContentOffset({0, 100});
  EXPECT_EQ(draws, afterLoad) << "scrolled over what is drawn";
  webView_->scrollView()->setContentOffset({0, kCappedHeight});
  EXPECT_EQ(draws, afterLoad + 1) << "the cell coming into view, once";
  webView_->scrollView()->setContentOffset({0, kCappedHeight + 10});
  EXPECT_EQ(draws, afterLoad + 1) << "asked once";
}

// Six views on screen at once, each with a page process of its own (all
// the budget's), are each drawn with their own page, none blank; drawn on
// screen again and again, once every page answered what it was asked, they
// stay so: no view takes another's drawn part in turn.
TEST_F(UIWebViewDrawnPartsTest, SixViewsOnScreenAreAllDrawn) {
  constexpr int kViews = WebPageProcessBudget::kMostLiveProcesses;
  constexpr int kColumns = 2;
  constexpr int kRows = kViews / kColumns;
  constexpr int kTimesDrawn = 3;
  const char* const colours[kViews] = {"ff0000", "00ff00", "0000ff", "ffff00", "00ffff", "ff00ff"};
  const uikit::CGRect screen = uikit::UIScreen::mainScreen().bounds();
  const double width = screen.size.width / kColumns;
  const double height = screen.size.height / kRows;
  const auto window = std::make_shared<uikit::UIWindow>(screen);
  std::vector<std::shared_ptr<UIWebView>> views;
  for (int i = 0; i < kViews; ++i) {
    const std::string path = "/colour-" + std::to_string(i);
    server_.setPage(path, {std::string("<html><body style='margin:0'><div style='background:#") + colours[i] +
                           ";height:2000px'></div></body></html>"});
    useView(settings(), width);
    webView_->setFrame(uikit::CGRectMake((i % kColumns) * width, (i / kColumns) * height, width, height));
    window->addSubview(webView_);
    views.push_back(webView_);
    waitForLoad([&] { webView_->loadRequest(at("localhost", path)); });
  }
  // The views whose middle does not show their page's colour.
  const auto wrongViews = [&] {
    const uikit::UIImagePtr shown = uikit::renderToImage(*window, 1);
    std::string wrong;
    for (int i = 0; i < kViews; ++i) {
      const auto colour = static_cast<std::uint32_t>(std::stoul(std::string(colours[i]) + "ff", nullptr, 16));
      const int x = static_cast<int>(((i % kColumns) + 0.5) * width);
      const int y = static_cast<int>(((i / kColumns) + 0.5) * height);
      if (!shown || shown->pixelAt(x, y) != colour) wrong += std::to_string(i) + " ";
    }
    return wrong;
  };
  std::string blank;
  EXPECT_TRUE(supporttest::waitUntil([&] { return (blank = wrongViews()).empty(); }, supporttest::kRoundTripLimit))
      << "blank: " << blank;
  for (int again = 0; again < kTimesDrawn; ++again) {
    // Each page answers a script after any drawing asked before it.
    for (const auto& view : views) view->stringByEvaluatingJavaScriptFromString("0");
    foundation::RunLoop::main().runUntilIdle();
    EXPECT_EQ(wrongViews(), "") << "drawn again " << again;
  }
  for (const auto& view : views) EXPECT_NE(view->pageProcessId(), 0);
  EXPECT_LE(WebPageTileBudget::shared().heldBytes(), WebPageTileBudget::mostTileBytes());
}

// A bar a page fixes at the bottom of the view is a layer of its own over
// the page's cells, drawn by the page program: scrolled anywhere (across
// cells, halfway between two, and back) it shows once, at the view's
// bottom, with the page's stripes moving under it, and its link takes a
// tap where it shows.
TEST_F(UIWebViewDrawnPartsTest, ABarFixedInTheViewStaysAtItsBottomWhateverTheScroll) {
  constexpr int kSide = 100;
  constexpr int kStripe = 50;
  constexpr int kBarTop = 80;
  constexpr std::uint32_t kGreen = 0x00ff00ffu;
  std::string stripes;
  for (int i = 0; i < 20; ++i) {
    stripes += std::string("<div style='height:") + std::to_string(kStripe) + "px;background:" +
               (i % 2 == 0 ? "#ff0000" : "#0000ff") + "'></div>";
  }
  server_.setPage("/fixed-bar", {"<html><body style='margin:0'>" + stripes +
                                 "<div style='position:fixed;left:0;right:0;bottom:0;height:20px;background:#00ff00'>"
                                 "<a href='/next' style='display:block;height:20px;color:#00ff00'>next</a></div>"
                                 "</body></html>"});
  usePageProcess(settings());
  webView_->setFrame(uikit::CGRectMake(0, 0, kSide, kSide));
  waitForLoad([&] { webView_->loadRequest(at("localhost", "/fixed-bar")); });
  const auto scroller = webView_->scrollView();
  // What the view shows down its middle, scrolled to `offset`: the page's
  // stripes above the bar, the bar below, and nothing green but the bar.
  const auto wrongAt = [&](double offset) -> std::string {
    const uikit::UIImagePtr shown = uikit::renderToImage(*webView_, 1);
    if (!shown) return "nothing drawn";
    for (int y = 0; y < kSide; ++y) {
      const int row = (static_cast<int>(offset) + y) / kStripe;
      const std::uint32_t expected = y >= kBarTop ? kGreen : (row % 2 == 0 ? kRed : kBlue);
      if (shown->pixelAt(kSide / 2, y) != expected) {
        return "row " + std::to_string(y) + " shows " + std::to_string(shown->pixelAt(kSide / 2, y));
      }
    }
    return "";
  };
  for (const double offset : {0.0, 150.0, 330.0, 900.0, 450.0, 50.0, 0.0}) {
    scroller->setContentOffset({0, offset});
    std::string wrong;
    supporttest::waitUntil([&] { return (wrong = wrongAt(offset)).empty(); }, supporttest::kRoundTripLimit);
    EXPECT_EQ(wrong, "") << "scrolled to " << offset;
  }
  scroller->setContentOffset({0, 450});
  ASSERT_TRUE(supporttest::waitUntil([&] { return wrongAt(450).empty(); }, supporttest::kRoundTripLimit));
  const std::size_t asked = delegate_->asked.size();
  tapAndSettle(webView_, uikit::CGPoint{kSide / 2.0, kBarTop + 10});
  ASSERT_EQ(delegate_->asked.size(), asked + 1) << "the bar's link takes the tap";
  EXPECT_EQ(delegate_->asked.back().first, at("localhost", "/next"));
}

// Pictures come from the web only; one that fails keeps its box empty and
// the page goes on.
TEST_F(UIWebViewTest, DrawsThePagesWebPicturesAndLeavesOthersOut) {
  peers::PictureServer pictures;
  ASSERT_TRUE(pictures.start());
  pictures.addPicture("broken.png", pictures.bytesOf("red.png"), "image/png");
  pictures.setBadBytes("broken.png", true);
  const std::string localPicture = env_.home() + "/local.png";
  {
    std::FILE* file = std::fopen(localPicture.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(pictures.bytesOf("red.png").data(), 1, pictures.bytesOf("red.png").size(), file);
    std::fclose(file);
  }
  server_.setPage("/pictures", {"<html><body style='margin:0'><img src='file://" + localPicture + "'>"
                                "<img src='" + pictures.url("broken.png") + "'><img style='display:block' src='" +
                                pictures.url("red.png") + "'></body></html>"});
  webView_->setFrame(uikit::CGRectMake(0, 0, 100, 100));
  waitForLoad([&] { webView_->loadRequest(at("localhost", "/pictures")); });
  EXPECT_EQ(pictures.requestCount("broken.png"), 1);
  // The red picture, 64 x 48, alone is drawn: the local one is not.
  int redRows = 0;
  ASSERT_TRUE(supporttest::waitUntil(
      [&] {
        const uikit::UIImagePtr drawn = uikit::renderToImage(*webView_, 1);
        redRows = 0;
        for (int y = 0; drawn && y < 100; ++y) redRows += drawn->pixelAt(30, y) == kRed ? 1 : 0;
        return redRows > 0;
      },
      supporttest::kRoundTripLimit));
  EXPECT_EQ(redRows, 48);
}

// The tests' table of hostile pages (deep nests and tables, floods of
// elements, floats, rules and words, the flex pages among them) goes
// through the page host like any page, six at a time (every place of the
// budget), each in a view of its own: each first load ends, with the page
// shown or the notice that it cannot be shown, within its ceiling from the
// time its process starts (a busy machine's start of WebKit besides), and
// the app goes on to the next.
TEST_F(UIWebViewHostileTest, EveryHostilePageEndsShownOrWithTheNotice) {
  constexpr std::size_t kShortWordsBytes = 8 * 1024 * 1024;
  constexpr std::size_t kAtOnce = WebPageProcessBudget::kMostLiveProcesses;
  std::vector<peers::HostilePage> pages = peers::markupPages();
  for (auto more : {peers::slowLayoutPages(), peers::pageProcessPages()}) {
    pages.insert(pages.end(), more.begin(), more.end());
  }
  pages.push_back({"short-words", peers::shortWordsPage(kShortWordsBytes)});
  const double mostSeconds = WebPageCeilings::kDefaultLoadSeconds + supporttest::inSeconds(supporttest::kRoundTripLimit);
  struct Loading {
    std::string name;
    std::shared_ptr<UIWebView> view;
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
  };
  for (std::size_t first = 0; first < pages.size(); first += kAtOnce) {
    std::vector<Loading> loads;
    const auto started = std::chrono::steady_clock::now();
    for (std::size_t i = first; i < std::min(first + kAtOnce, pages.size()); ++i) {
      const peers::HostilePage& page = pages[i];
      server_.setPage("/" + page.name, {page.html});
      Loading& load = loads.emplace_back(Loading{page.name, std::make_shared<UIWebView>(settings())});
      load.view->setDelegate(load.delegate);
      load.view->setFrame(uikit::CGRectMake(0, 0, 320, 480));
      load.view->loadRequest(at("localhost", "/" + page.name));
    }
    const auto ended = [](const Loading& load) { return load.delegate->ended() > 0 && !load.view->isLoading(); };
    EXPECT_TRUE(
        supporttest::waitUntil([&] { return std::all_of(loads.begin(), loads.end(), ended); }, supporttest::kBulkLimit));
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
    for (const Loading& load : loads) {
      EXPECT_EQ(load.delegate->ended(), 1) << load.name;
      EXPECT_FALSE(load.view->isLoading()) << load.name;
      EXPECT_NE(load.view->scriptContext() != nullptr, load.view->showsCannotShowNotice()) << load.name;
    }
    EXPECT_LT(took.count(), mostSeconds) << "from " << loads.front().name;
  }
}

// A page near the integer limit, scrolled that far, draws, and the link
// drawn there gets its control; a link placed past where the page can be
// scrolled is never drawn and gets none.
TEST_F(UIWebViewTest, APageAtTheIntegerLimitLoadsAndDraws) {
  server_.setPage("/far", {"<a href='/far' style='position:absolute;top:2147483600px;left:2147483600px'>far away</a>"
                           "<div style='margin-top:2147483000px;height:2147483000px'><a href='/low'>low</a></div>"});
  webView_->setFrame(uikit::CGRectMake(0, 0, 100, 100));
  waitForLoad([&] { webView_->loadRequest(at("localhost", "/far")); });
  ASSERT_EQ(delegate_->finished, 1);
  const auto scroller = webView_->scrollView();
  scroller->setContentOffset({0, std::max(0.0, scroller->contentSize().height - 100)});
  EXPECT_NE(uikit::renderToImage(*webView_, 1), nullptr);
  EXPECT_NE(drawnLink("low"), nullptr);
  EXPECT_EQ(viewShowing(webView_, "far away"), nullptr);
}

TEST_F(UIWebViewLinksTest, AsksTheDelegateAtEveryRedirectHop) {
  server_.setRedirect("/start", at("127.0.0.1", "/middle"));
  server_.setRedirect("/middle", "/end");
  server_.setPage("/end", {"<title>end</title>"});
  waitForLoad([&] { webView_->loadRequest(at("localhost", "/start")); });
  ASSERT_EQ(delegate_->asked.size(), 3u);
  EXPECT_EQ(delegate_->asked[1], std::make_pair(at("127.0.0.1", "/middle"), UIWebViewNavigationType::Redirect));
  EXPECT_EQ(delegate_->asked[2], std::make_pair(at("127.0.0.1", "/end"), UIWebViewNavigationType::Redirect));
  EXPECT_EQ(webView_->currentURL(), at("127.0.0.1", "/end"));
  EXPECT_EQ(webView_->pageTitle(), "end");

  delegate_->refuseHost = "127.0.0.1";
  waitForLoad([&] { webView_->loadRequest(at("localhost", "/start")); });
  ASSERT_EQ(delegate_->failures.size(), 1u);
  EXPECT_EQ(webView_->currentURL(), at("127.0.0.1", "/end"));
}

TEST_F(UIWebViewTest, KeepsAndSendsCookiesOfThePages) {
  server_.setPage("/login", {"<p>in</p>", 200, {{"Set-Cookie", "session=abc"}, {"Set-Cookie", "lang=zh"}}});
  server_.setPage("/next", {"<p>next</p>"});
  waitForLoad([&] { webView_->loadRequest(at("localhost", "/login")); });
  waitForLoad([&] { webView_->loadRequest(at("localhost", "/next")); });
  waitForLoad([&] { webView_->loadRequest(at("127.0.0.1", "/next")); });
  const auto requests = server_.requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[1].cookie, "session=abc; lang=zh");
  EXPECT_EQ(requests[2].cookie, "");
}

TEST_F(UIWebViewLinksTest, GoesBackThroughTheHistory) {
  server_.setPage("/one", {"<title>one</title>"});
  server_.setPage("/two", {"<title>two</title>"});
  EXPECT_FALSE(webView_->canGoBack());
  waitForLoad([&] { webView_->loadRequest(at("localhost", "/one")); });
  EXPECT_FALSE(webView_->canGoBack());
  waitForLoad([&] { webView_->loadRequest(at("localhost", "/two")); });
  ASSERT_TRUE(webView_->canGoBack());
  waitForLoad([&] { webView_->goBack(); });
  EXPECT_EQ(webView_->pageTitle(), "one");
  EXPECT_FALSE(webView_->canGoBack());
  EXPECT_EQ(delegate_->asked.back().second, UIWebViewNavigationType::BackForward);
}

TEST_F(UIWebViewTest, AnUnreachablePageFailsAndAStoppedLoadReportsNothing) {
  waitForLoad([&] { webView_->loadRequest("https://127.0.0.1:1/"); });
  EXPECT_EQ(delegate_->failures.size(), 1u);
  EXPECT_FALSE(webView_->isLoading());

  server_.setPage("/late", {"<title>late</title>"});
  webView_->loadRequest(at("localhost", "/late"));
  webView_->stopLoading();
  // The stopped load's process is ended with it: nothing of it reaches the
  // view.
  foundation::RunLoop::main().runUntilIdle();
  EXPECT_EQ(delegate_->finished, 0);
  EXPECT_EQ(webView_->pageTitle(), "");
}

// The page runs in a process of its own: the page is drawn and its link,
// drawn across many lines, is one control that takes a tap on any line.
TEST_F(UIWebViewTest, APageRunsInItsOwnProcessAndALinkOverManyLinesIsOneControl) {
  usePageProcess(settings());
  // Tall enough that the link's first ten lines are drawn.
  webView_->setFrame(uikit::CGRectMake(0, 0, 100, 400));
  std::string words;
  for (int i = 0; i < 300; ++i) words += "w ";
  server_.setPage("/process", {"<html><body style='margin:0'><div style='background:#ff0000;height:20px'></div>"
                               "<div style='width:1px'><a href='/next'>" + words + "</a></div></body></html>"});
  server_.setPage("/next", {"<title>next</title>"});
  waitForLoad([&] { webView_->loadRequest(at("localhost", "/process")); });
  ASSERT_EQ(delegate_->finished, 1);
  EXPECT_EQ(colourAt(*webView_, 50, 10), kRed);
  const std::string text = cutText(std::string(words.begin(), words.end() - 1), WebPageWireLimits::kMostLinkTextBytes);
  EXPECT_EQ(countShowing(webView_, text), 1);
  const auto link = viewShowing(webView_, text);
  ASSERT_NE(link, nullptr);
  // A point on the link's tenth line, far below its first.
  const uikit::CGPoint tenthLine{link->frame().size.width / 2, link->frame().size.height * 9.5};
  EXPECT_TRUE(link->pointInside(tenthLine));
  waitForLoad([&] { uikit::TouchDriver::tap(link); });
  EXPECT_EQ(webView_->pageTitle(), "next");
}

// A page process past its time ceiling is ended: the view says the page
// cannot be shown, the delegate hears a failure, and the next page loads in
// a new process.
TEST_F(UIWebViewTest, APageProcessPastItsTimeCeilingEndsAndTheNextPageLoads) {
  server_.setPage("/spin", {"<script>while (true) {}</script>"});
  server_.setPage("/fine", {"<title>fine</title>"});
  UIWebViewSettings slow = settings();
  // The ceiling counts from the request, the page process's start among it:
  // as long as a round trip may take, so the next page, in a page program
  // started on a busy machine, loads within it.
  slow.pageCeilings.loadSeconds = supporttest::inSeconds(supporttest::kRoundTripLimit);
  // The time ceiling, not the allowance over the process's life nor the
  // bound on work past the load's own share, ends it: a round trip is
  // longer than a load's burst in the slower builds, and a page spinning a
  // core spends its load's share of the processor as its time runs out.
  slow.pageCeilings.lifeBurstSeconds = 2 * slow.pageCeilings.loadSeconds;
  slow.pageCeilings.unaskedWindowSeconds = 2 * slow.pageCeilings.loadSeconds;
  struct Case {
    const char* path;
    UIWebViewSettings settings;
    std::string failure;
  };
  const Case cases[] = {
      {"/spin", slow, WebPageCeilings::tookLonger(slow.pageCeilings.loadSeconds)},
  };
  for (const Case& c : cases) {
    usePageProcess(c.settings);
    delegate_->failures.clear();
    waitForLoad([&] { webView_->loadRequest(at("localhost", c.path)); }, supporttest::kBulkLimit);
    ASSERT_EQ(delegate_->failures.size(), 1u) << c.path;
    EXPECT_EQ(delegate_->failures[0], c.failure);
    EXPECT_NE(viewShowing(webView_, WebPageView::kCannotShowNotice), nullptr) << c.path;
    EXPECT_FALSE(webView_->isLoading());
    waitForLoad([&] { webView_->loadRequest(at("localhost", "/fine")); });
    EXPECT_EQ(webView_->pageTitle(), "fine") << c.path;
    EXPECT_EQ(viewShowing(webView_, WebPageView::kCannotShowNotice), nullptr) << c.path;
  }
}

// A page shown on screen whose process is ended from outside, however (a
// kill, an abort, a request to end; a crash ends a sanitized build with
// its report, which a test must not make), loads afresh at once, never
// showing the notice on the way; its process ended so again before the
// person asks for a page, it shows the notice and is not loaded again.
TEST_F(UIWebViewTest, APageProcessEndedFromOutsideLoadsAfreshOnceThenShowsTheNotice) {
  usePageProcess(settings());
  const auto window = std::make_shared<uikit::UIWindow>(uikit::CGRectMake(0, 0, 100, 100));
  window->addSubview(webView_);
  server_.setPage("/fine", {"<title>fine</title><p>x</p>"});
  const auto endTheProcess = [&](int signal) {
    const int process = webView_->pageProcessId();
    ASSERT_GT(process, 0);
    ASSERT_NE(process, getpid());
    ASSERT_EQ(kill(process, signal), 0);
  };
  for (const int signal : {SIGKILL, SIGABRT, SIGTERM}) {
    SCOPED_TRACE(signal);
    waitForLoad([&] { webView_->loadRequest(at("localhost", "/fine")); });
    const int started = delegate_->started;
    bool notice = false;
    waitForLoad([&] {
      endTheProcess(signal);
      EXPECT_TRUE(supporttest::waitUntil(
          [&] {
            notice = notice || viewShowing(webView_, WebPageView::kCannotShowNotice) != nullptr;
            return delegate_->started == started + 1;
          },
          supporttest::kRoundTripLimit))
          << "it loads afresh at once";
    });
    EXPECT_FALSE(notice);
    EXPECT_EQ(webView_->pageState(), WebPageState::Shown);
    EXPECT_EQ(webView_->pageTitle(), "fine");

    endTheProcess(signal);
    EXPECT_TRUE(supporttest::waitUntil([&] { return viewShowing(webView_, WebPageView::kCannotShowNotice) != nullptr; },
                                       supporttest::kRoundTripLimit));
    foundation::RunLoop::main().runUntilIdle();
    EXPECT_EQ(webView_->pageState(), WebPageState::CannotShow);
    EXPECT_EQ(webView_->scriptContext(), nullptr);
    EXPECT_EQ(delegate_->started, started + 1) << "not loaded afresh in a loop";
  }
}

// The bridge crosses both ways: the app calls the page's functions, and the
// page's scripts call the object the app set, each call a main-queue task
// whose answer goes back. A page busy past the short deadline answers
// nothing, at once.
TEST_F(UIWebViewTest, TheScriptBridgeCrossesToThePageProcessBothWays) {
  UIWebViewSettings patient = settings();
  patient.evaluateWaitSeconds = std::chrono::duration<double>(supporttest::kRoundTripLimit).count();
  usePageProcess(patient);
  server_.setPage("/bridge", {"<script>var got = [];"
                              "function useApi(n) { for (var i = 0; i < n; i++) got.push(api.echo({i: i})); }"
                              "function spin() { var t = Date.now(); while (Date.now() - t < 1000) {} }</script>"});
  waitForLoad([&] { webView_->loadRequest(at("localhost", "/bridge")); });
  const auto scripts = webView_->scriptContext();
  ASSERT_NE(scripts, nullptr);
  std::vector<foundation::Value> seen;
  scripts->setObject("api", {{"echo", [&](const std::vector<foundation::Value>& arguments) {
                               seen.push_back(arguments.at(0));
                               return foundation::Value(foundation::Value::Dictionary{
                                   {"n", arguments.at(0)["i"].intValue() * 2}});
                             }}});
  ASSERT_TRUE(scripts->callFunction("useApi", {3}));
  EXPECT_TRUE(supporttest::waitUntil([&] { return seen.size() == 3; }, supporttest::kRoundTripLimit));
  EXPECT_EQ(webView_->stringByEvaluatingJavaScriptFromString("JSON.stringify(got)"),
            "[{\"n\":0},{\"n\":2},{\"n\":4}]");

  UIWebViewSettings brief = settings();
  brief.evaluateWaitSeconds = UIWebViewSettings::kDefaultEvaluateWaitSeconds;
  usePageProcess(brief);
  waitForLoad([&] { webView_->loadRequest(at("localhost", "/bridge")); });
  ASSERT_NE(webView_->scriptContext(), nullptr);
  ASSERT_TRUE(webView_->scriptContext()->callFunction("spin"));
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(webView_->stringByEvaluatingJavaScriptFromString("typeof spin"), "");
  EXPECT_LT(std::chrono::steady_clock::now() - started, supporttest::kLocalEventLimit);
}

// Frames from the page are read as hostile: a short frame, a count or a text
// past its limit, drawn pixels that do not match their part, all fail.
TEST(WebPageWireTest, MalformedFramesFromThePageFailToRead) {
  WebPageLaidOut page;
  page.title = "t";
  page.navigation.emplace().links.push_back({"https://a.test/", "a", {uikit::CGRectMake(0, 0, 10, 10)}});
  page.navigation->anchors.push_back({"top", {0, 0}});
  page.tile = {uikit::CGRectMake(0, 0, 2, 1), 1, 2, 1, std::vector<std::uint8_t>(8, 0xff)};
  const WebPageFrame good = encodeLaidOut({1, 2}, page);
  WebPageHeader header;
  ASSERT_TRUE(decodeLaidOut(good, header).has_value());
  EXPECT_EQ(header.sequence, 2u);
  WebPageLaidOut wrongPixels = page;
  wrongPixels.tile.pixelWidth = 4000;
  WebPageLaidOut tooManyRows = page;
  tooManyRows.navigation->links[0].rows.resize(WebPageWireLimits::kMostLinkRows + 1);
  WebPageLaidOut longText = page;
  longText.navigation->links[0].text = std::string(WebPageWireLimits::kMostLinkTextBytes + 1, 'x');
  WebPageLaidOut tooManyAnchors = page;
  tooManyAnchors.navigation->anchors.resize(WebPageWireLimits::kMostAnchorNames + 1);
  WebPageLaidOut longAnchor = page;
  longAnchor.navigation->anchors[0].name = std::string(WebPageWireLimits::kMostAnchorNameBytes + 1, 'x');
  WebPageFrame shortFrame = good;
  shortFrame.fields.pop_back();
  WebPageFrame longFrame = good;
  longFrame.fields += 'x';
  const std::pair<const char*, WebPageFrame> bad[] = {
      {"pixels not matching the part", encodeLaidOut({1, 2}, wrongPixels)},
      {"too many rows", encodeLaidOut({1, 2}, tooManyRows)},
      {"link text too long", encodeLaidOut({1, 2}, longText)},
      {"too many anchors", encodeLaidOut({1, 2}, tooManyAnchors)},
      {"anchor name too long", encodeLaidOut({1, 2}, longAnchor)},
      {"short", shortFrame},
      {"left over", longFrame},
      {"another kind", WebPageFrame{WebPageKind::Drawn, good.fields}},
  };
  for (const auto& [name, frame] : bad) EXPECT_FALSE(decodeLaidOut(frame, header).has_value()) << name;

  WebPageFrameReader reader(16);
  const std::string bytes = frameBytes(WebPageFrame{WebPageKind::Done, std::string(20, 'x')});
  reader.add(bytes.data(), bytes.size());
  EXPECT_FALSE(reader.next().has_value());
  EXPECT_TRUE(reader.broken()) << "a frame past the limit breaks the stream";

  // A length that can never make a frame breaks the stream once its four
  // bytes are in, with no byte after them.
  // Four bytes, least significant first.
  for (const char length : {0, 17}) {
    WebPageFrameReader heads(16);
    const std::string head{length, 0, 0, 0};
    EXPECT_FALSE(heads.add(head.data(), head.size())) << length;
    EXPECT_TRUE(heads.broken()) << length;
  }
}

}  // namespace
}  // namespace services
