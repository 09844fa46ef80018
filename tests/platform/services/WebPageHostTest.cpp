// The page program on WebKitGTK (platform_services_webview_host), driven
// through its wire as the app drives it: the real program, started by the
// app's spawn on a socket pair with the app's display's environment
// (WebPageDisplay), loading pages from the local page server on 127.0.0.1.
// Real processes and real time: each wait is on the socket, with a
// generous deadline.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/services/webview/WebPageDisplay.h"
#include "platform/services/webview/WebPageProcessSpawn.h"
#include "platform/services/webview/wire/WebPageWire.h"
#include "tests/peers/rest/TestCertificate.h"
#include "tests/peers/webpages/WebPageServer.h"
#include "tests/platform/services/WebPageHostTesting.h"
#include "tests/support/Timeouts.h"

namespace services {
namespace {

using supporttest::kRoundTripLimit;

// A first load starts WebKit's web and network processes.
constexpr supporttest::Limit kHostFirstPageLimit = supporttest::kBulkLimit;
constexpr WebPageViewport kHostViewport{320, 480, 0, 0, 1};
constexpr int kHostUnreadableStatus = 2;

class WebPageHostTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    display_ = new WebPageDisplay();
    ASSERT_TRUE(display_->start()) << display_->error();
  }
  static void TearDownTestSuite() { delete std::exchange(display_, nullptr); }

  void SetUp() override {
    ASSERT_TRUE(server_.start());
    host_ = std::make_unique<PageHost>(display_->environment());
    ASSERT_TRUE(host_->started());
  }
  void TearDown() override {
    if (HasFailure() && host_) std::cerr << "the host logged:\n" << host_->said();
  }

  std::string at(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(server_.port()) + path; }
  WebPageHeader nextHeader() { return {page_, ++sequence_}; }

  // Asks for `url` (with the app's `cookies`, trusting `extraCaPem`).
  void sendLoad(const std::string& url, std::vector<std::string> cookies = {}, std::string extraCaPem = {}) {
    WebPageLoad request;
    request.url = url;
    request.viewport = kHostViewport;
    request.cookies = std::move(cookies);
    request.extraCaPem = std::move(extraCaPem);
    ++page_;
    host_->send(encodeLoad(nextHeader(), std::move(request)));
  }
  // Loads `url` as sendLoad() does and answers the reply, a page laid out
  // or a failure.
  std::optional<WebPageFrame> loadURL(const std::string& url, std::vector<std::string> cookies = {},
                                      std::string extraCaPem = {}) {
    sendLoad(url, std::move(cookies), std::move(extraCaPem));
    return host_->nextReply(kHostFirstPageLimit);
  }
  // Loads `path` of the local server: the page laid out (or nullopt).
  std::optional<WebPageLaidOut> load(const std::string& path, std::vector<std::string> cookies = {}) {
    return laidOut(loadURL(at(path), std::move(cookies)));
  }
  static std::optional<WebPageLaidOut> laidOut(const std::optional<WebPageFrame>& frame) {
    WebPageHeader header;
    return frame && frame->kind == WebPageKind::LaidOut ? decodeLaidOut(*frame, header) : std::nullopt;
  }
  // The page's answer to `script`, as text.
  std::string evaluate(const std::string& script) { return host_->evaluate(nextHeader(), script); }
  // Sends a request answered by Done and waits for it.
  bool done(const WebPageFrame& request) {
    host_->send(request);
    return host_->until(WebPageKind::Done).has_value();
  }
  // Taps the middle of the first row of the link or control reading `text`.
  void tapOn(const WebPageLaidOut& page, const std::string& text) {
    const auto& links = page.navigation->links;
    const auto link =
        std::find_if(links.begin(), links.end(), [&](const WebPageLink& candidate) { return candidate.text == text; });
    ASSERT_NE(link, links.end()) << text;
    const uikit::CGRect row = link->rows.front();
    host_->send(encodeTap(nextHeader(), {row.origin.x + row.size.width / 2, row.origin.y + row.size.height / 2}));
  }
  // The next navigation the page asks for.
  std::optional<WebPageNavigate> navigation() {
    const std::optional<WebPageFrame> frame = host_->until(WebPageKind::Navigate);
    return frame ? decodeNavigate(*frame) : std::nullopt;
  }

  static WebPageDisplay* display_;
  peers::WebPageServer server_;
  std::unique_ptr<PageHost> host_;
  std::uint32_t page_ = 0;
  std::uint32_t sequence_ = 0;
};

WebPageDisplay* WebPageHostTest::display_ = nullptr;

// A page its scripts build: what the load event's handler adds is laid out
// in the reply, and what a timer it set adds is there by the next layout
// (the timer may run before the reply's layout or after it).
TEST_F(WebPageHostTest, LaysOutWhatThePageScriptsBuild) {
  server_.setPage("/",
                  {"<html><head><title>Built</title></head><body style='margin:0'><script>"
                   "onload = function () {"
                   "  const tall = document.createElement('div'); tall.style.height = '1500px';"
                   "  document.body.appendChild(tall);"
                   "  const link = document.createElement('a'); link.href = '/first'; link.textContent = 'first';"
                   "  document.body.appendChild(link);"
                   "  setTimeout(function () {"
                   "    const later = document.createElement('a'); later.href = 'later'; later.textContent = 'later';"
                   "    document.body.appendChild(later);"
                   "  }, 0);"
                   "};</script></body></html>"});
  const std::optional<WebPageLaidOut> page = load("/");
  ASSERT_TRUE(page && page->navigation);
  EXPECT_EQ(page->title, "Built");
  EXPECT_EQ(page->contentSize.width, kHostViewport.width);
  EXPECT_GE(page->contentSize.height, 1500);
  ASSERT_GE(page->navigation->links.size(), 1u);
  EXPECT_EQ(page->navigation->links[0].address, at("/first"));
  EXPECT_EQ(page->navigation->links[0].text, "first");
  EXPECT_EQ(page->navigation->links[0].rows.front().origin.y, 1500);
  EXPECT_EQ(page->tile.pixelWidth, 320);
  EXPECT_EQ(page->tile.pixelHeight, 480);

  host_->send(encodeViewportRequest(WebPageKind::Resize, nextHeader(), kHostViewport));
  const std::optional<WebPageLaidOut> later = laidOut(host_->until(WebPageKind::LaidOut));
  ASSERT_TRUE(later && later->navigation);
  ASSERT_EQ(later->navigation->links.size(), 2u);
  EXPECT_EQ(later->navigation->links[1].address, at("/later"));
}

// A script's value as the phone's web view gives it: a string as it is,
// a number or a truth as its text, anything else nothing.
TEST_F(WebPageHostTest, EvaluateAnswersTheValueAsText) {
  server_.setPage("/", {"<title>Named</title>"});
  ASSERT_TRUE(load("/"));
  const std::pair<const char*, const char*> cases[] = {
      {"document.title", "Named"},
      {"1 + 2", "3"},
      {"0.5", "0.5"},
      {"1 < 2", "true"},
      {"({a: 1})", ""},
      {"null", ""},
      {"undefined", ""},
      {"throw new Error('no')", ""},
      // The page's own dialogs are answered at once: not confirmed, no text.
      {"String(alert('hello')) + ' ' + confirm('sure?') + ' ' + prompt('name?', 'x')", "undefined false null"},
  };
  for (const auto& [script, text] : cases) EXPECT_EQ(evaluate(script), text) << script;

  // A function of the page, called with JSON arguments (an empty one is
  // undefined); a name the page has no function for does nothing.
  ASSERT_TRUE(evaluate("window.join = (a, b, c) => { document.title = a.x + b + typeof c; }; 'set'") == "set");
  ASSERT_TRUE(done(encodeCall(nextHeader(), {"join", {"{\"x\":\"one\"}", "2", ""}})));
  ASSERT_TRUE(done(encodeCall(nextHeader(), {"none", {}})));
  EXPECT_EQ(evaluate("document.title"), "one2undefined");
}

// The app's object, called synchronously by a click handler: the call
// reaches the app with its arguments, and the app's answer is what the
// member returns.
TEST_F(WebPageHostTest, TheBridgeAnswersAPageScriptWithTheAppsAnswer) {
  server_.setPage("/", {"<body style='margin:0'><button onclick=\""
                        "document.getElementById('out').textContent = app.answer('q', 2).said\">ask</button>"
                        "<p id='out'>none</p></body>"});
  const std::optional<WebPageLaidOut> page = load("/");
  ASSERT_TRUE(page && page->navigation);
  ASSERT_TRUE(done(encodeObject(nextHeader(), {"app", {"answer"}})));

  tapOn(*page, "ask");
  const std::optional<WebPageFrame> asked = host_->until(WebPageKind::BridgeCall);
  ASSERT_TRUE(asked);
  const std::optional<WebPageBridgeCall> call = decodeBridgeCall(*asked);
  ASSERT_TRUE(call);
  EXPECT_EQ(call->page, page_);
  EXPECT_EQ(call->object, "app");
  EXPECT_EQ(call->member, "answer");
  EXPECT_EQ(call->arguments, "[\"q\",2]");
  host_->send(encodeBridgeAnswer(call->call, "{\"said\":\"yes\"}"));
  ASSERT_TRUE(host_->until(WebPageKind::Done));
  EXPECT_EQ(evaluate("document.getElementById('out').textContent"), "yes");
}

// A link tapped asks the app; ignored, the page stays as it is. A link to
// a new window is told as the main frame's and opens none.
TEST_F(WebPageHostTest, ATappedLinkIsAskedAndAnIgnoredOneKeepsThePage) {
  server_.setPage("/", {"<body style='margin:0'><a href='/next'>next</a><p><a href='/other' target='_blank'>other</a>"
                        "<script>window.mark = 1;</script></body>"});
  server_.setPage("/next", {"next page"});
  const std::optional<WebPageLaidOut> page = load("/");
  ASSERT_TRUE(page && page->navigation);
  tapOn(*page, "next");
  const std::optional<WebPageNavigate> asked = navigation();
  ASSERT_TRUE(asked);
  EXPECT_EQ(asked->url, at("/next"));
  EXPECT_EQ(asked->type, WebPageNavigationType::LinkClicked);
  EXPECT_TRUE(asked->mainFrame);
  EXPECT_FALSE(asked->sameDocument);
  EXPECT_EQ(asked->method, "GET");
  host_->send(encodeDecision({asked->id, false}));
  ASSERT_TRUE(host_->until(WebPageKind::Done));
  EXPECT_EQ(evaluate("String(window.mark) + ' ' + location.pathname"), "1 /");

  tapOn(*page, "other");
  const std::optional<WebPageNavigate> window = navigation();
  ASSERT_TRUE(window);
  EXPECT_EQ(window->url, at("/other"));
  EXPECT_TRUE(window->mainFrame);
  ASSERT_TRUE(host_->until(WebPageKind::Done));
  EXPECT_EQ(evaluate("String(window.mark) + ' ' + location.pathname"), "1 /");
  EXPECT_EQ(host_->passedOf(WebPageKind::Committed).size(), 1u) << "only the page's own load committed";
}

// A link to a fragment of the page is asked as such; allowed, the page
// scrolls to it without loading again.
TEST_F(WebPageHostTest, AFragmentLinkAllowedScrollsWithoutALoad) {
  server_.setPage("/", {"<body style='margin:0'><a href='#end'>down</a><div style='height:2000px'></div>"
                        "<p id='end'>end</p><script>window.mark = 1;</script></body>"});
  const std::optional<WebPageLaidOut> page = load("/");
  ASSERT_TRUE(page && page->navigation);
  tapOn(*page, "down");
  const std::optional<WebPageNavigate> asked = navigation();
  ASSERT_TRUE(asked);
  EXPECT_EQ(asked->url, at("/#end"));
  EXPECT_TRUE(asked->sameDocument);
  host_->send(encodeDecision({asked->id, true}));
  ASSERT_TRUE(host_->until(WebPageKind::Done));
  EXPECT_EQ(evaluate("String(window.mark) + ' ' + (scrollY > 1000)"), "1 true");
  EXPECT_EQ(host_->passedOf(WebPageKind::Committed).size(), 1u);
}

// A redirect of the app's load is asked; allowed, the page that loads is
// the one redirected to, and its address is told; ignored, the load fails.
TEST_F(WebPageHostTest, ARedirectIsAskedAndFollowedOnlyWhenAllowed) {
  server_.setRedirect("/from", "/to");
  server_.setPage("/to", {"<title>Arrived</title>"});
  for (const bool use : {true, false}) {
    host_->passed.clear();
    sendLoad(at("/from"));
    const std::optional<WebPageFrame> frame = host_->until(WebPageKind::Navigate, kHostFirstPageLimit);
    ASSERT_TRUE(frame);
    const std::optional<WebPageNavigate> asked = decodeNavigate(*frame);
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->url, at("/to"));
    EXPECT_EQ(asked->type, WebPageNavigationType::Redirect);
    host_->send(encodeDecision({asked->id, use}));
    const std::optional<WebPageFrame> reply = host_->nextReply();
    ASSERT_TRUE(reply);
    if (!use) {
      EXPECT_EQ(reply->kind, WebPageKind::LoadFailed);
      continue;
    }
    const std::optional<WebPageLaidOut> page = laidOut(reply);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->title, "Arrived");
    const std::vector<WebPageFrame> committed = host_->passedOf(WebPageKind::Committed);
    ASSERT_EQ(committed.size(), 1u);
    const std::optional<WebPageCommitted> address = decodeCommitted(committed[0]);
    ASSERT_TRUE(address);
    EXPECT_EQ(address->url, at("/to"));
    EXPECT_EQ(address->page, page_);
  }
}

// A page's requests to its own site: a synchronous XMLHttpRequest while
// it loads, and a fetch whose text the page hands to the app's object. The
// call may come before the page is laid out: the page waits on the app's
// answer, as the app answers while its load is under way.
TEST_F(WebPageHostTest, APageFetchesFromItsOwnSite) {
  server_.setPage("/data", {"fetched"});
  server_.setPage("/", {"<script>"
                        "const request = new XMLHttpRequest(); request.open('GET', '/data', false); request.send();"
                        "document.title = request.responseText;"
                        "onload = function () { fetch('/data').then(r => r.text()).then(t => app.got(t)); };"
                        "</script>"});
  ASSERT_TRUE(done(encodeObject(nextHeader(), {"app", {"got"}})));
  sendLoad(at("/"));
  std::optional<WebPageLaidOut> page;
  std::optional<WebPageBridgeCall> call;
  while (!(page && call)) {
    const std::optional<WebPageFrame> frame = host_->next(kHostFirstPageLimit);
    ASSERT_TRUE(frame) << "laid out: " << page.has_value() << ", called: " << call.has_value();
    if (frame->kind == WebPageKind::BridgeCall) {
      call = decodeBridgeCall(*frame);
      ASSERT_TRUE(call);
      host_->send(encodeBridgeAnswer(call->call, ""));
    } else if (frame->kind == WebPageKind::LaidOut) {
      page = laidOut(frame);
      ASSERT_TRUE(page);
    }
  }
  EXPECT_EQ(page->title, "fetched");
  EXPECT_EQ(call->arguments, "[\"fetched\"]");
}

// Cookies both ways: the app's go out with the load's requests; those the
// server and the page's script set come back to the app.
TEST_F(WebPageHostTest, CookiesGoOutWithTheLoadAndComeBackToTheApp) {
  server_.setPage("/", {"<script>document.cookie = 'scripted=2; path=/';</script>",
                        200,
                        {{"Set-Cookie", "served=1; Path=/; HttpOnly"}}});
  ASSERT_TRUE(load("/", {"fromapp=0; Domain=127.0.0.1; Path=/"}));
  const std::vector<peers::WebPageRequest> requests = server_.requests();
  ASSERT_FALSE(requests.empty());
  EXPECT_NE(requests.front().cookie.find("fromapp=0"), std::string::npos) << requests.front().cookie;

  // The cookies the page set come, whichever change they follow.
  std::vector<std::string> last;
  const auto has = [&](const std::string& cookie) {
    return std::any_of(last.begin(), last.end(), [&](const std::string& line) { return line.find(cookie) == 0; });
  };
  for (const WebPageFrame& frame : host_->passedOf(WebPageKind::Cookies)) last = decodeCookies(frame).value_or(last);
  while (!(has("served=1") && has("scripted=2"))) {
    const std::optional<WebPageFrame> frame = host_->until(WebPageKind::Cookies);
    ASSERT_TRUE(frame) << "the page's cookies never came";
    last = decodeCookies(*frame).value_or(last);
  }
  const auto served =
      std::find_if(last.begin(), last.end(), [](const std::string& line) { return line.find("served=1") == 0; });
  EXPECT_NE(served->find("HttpOnly"), std::string::npos) << *served;
}

// A drawn cell holds the page's pixels where the page put them: a red
// block on white, the cell scrolled and at two pixels a point.
TEST_F(WebPageHostTest, ADrawnCellHasThePagesPixels) {
  server_.setPage("/", {"<body style='margin:0;background:white'><div style='height:100px'></div>"
                        "<div style='width:50px;height:50px;background:red'></div>"
                        "<div style='height:2000px'></div></body>"});
  ASSERT_TRUE(load("/"));
  host_->send(encodeDraw(nextHeader(), {{320, 480, 0, 50, 2}, WebPageLayer::Page}));
  const std::optional<WebPageFrame> frame = host_->until(WebPageKind::Drawn);
  ASSERT_TRUE(frame);
  WebPageHeader header;
  const std::optional<WebPageTile> tile = decodeDrawn(*frame, header);
  ASSERT_TRUE(tile);
  EXPECT_EQ(tile->rect, uikit::CGRectMake(0, 50, 320, 480));
  ASSERT_EQ(tile->pixelWidth, 640);
  const auto pixel = [&](double x, double y) {
    const std::size_t at = (static_cast<std::size_t>((y - 50) * 2) * 640 + static_cast<std::size_t>(x * 2)) * 4;
    return std::vector<int>(tile->rgba.begin() + static_cast<std::ptrdiff_t>(at),
                            tile->rgba.begin() + static_cast<std::ptrdiff_t>(at) + 4);
  };
  EXPECT_EQ(pixel(25, 125), (std::vector<int>{255, 0, 0, 255})) << "inside the block";
  EXPECT_EQ(pixel(100, 125), (std::vector<int>{255, 255, 255, 255})) << "beside it";
}

// Boxes fixed in the view are drawn apart: a cell of the page leaves them
// out, the fixed layer holds only them, on nothing. Their links stay where
// the view is.
TEST_F(WebPageHostTest, FixedBoxesAreDrawnInALayerOfTheirOwn) {
  server_.setPage("/", {"<body style='margin:0;background:white'>"
                        "<div style='position:fixed;top:0;left:0;width:100%;height:40px;background:red'>"
                        "<a href='/top'>top</a></div><div style='height:3000px;background:blue'></div></body>"});
  const std::optional<WebPageLaidOut> page = load("/");
  ASSERT_TRUE(page && page->navigation);
  EXPECT_TRUE(page->fixedLayer);
  ASSERT_EQ(page->navigation->links.size(), 1u);
  EXPECT_TRUE(page->navigation->links[0].fixed);
  EXPECT_LT(page->navigation->links[0].rows.front().origin.y, 40);

  const auto drawn = [&](WebPageLayer layer) {
    host_->send(encodeDraw(nextHeader(), {{320, 480, 0, 500, 1}, layer}));
    const std::optional<WebPageFrame> frame = host_->until(WebPageKind::Drawn);
    WebPageHeader header;
    return frame ? decodeDrawn(*frame, header) : std::nullopt;
  };
  const auto pixel = [](const WebPageTile& tile, int x, int y) {
    const auto at = static_cast<std::ptrdiff_t>((y * tile.pixelWidth + x) * 4);
    return std::vector<int>(tile.rgba.begin() + at, tile.rgba.begin() + at + 4);
  };
  const std::optional<WebPageTile> cell = drawn(WebPageLayer::Page);
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->rect.origin.y, 500);
  EXPECT_EQ(pixel(*cell, 10, 10), (std::vector<int>{0, 0, 255, 255})) << "the page under the fixed box";
  const std::optional<WebPageTile> fixed = drawn(WebPageLayer::Fixed);
  ASSERT_TRUE(fixed);
  EXPECT_EQ(pixel(*fixed, 200, 10), (std::vector<int>{255, 0, 0, 255})) << "the fixed box";
  EXPECT_EQ(pixel(*fixed, 10, 100)[3], 0) << "nothing under it";
  // The page is drawn again as it was.
  EXPECT_EQ(pixel(*drawn(WebPageLayer::Page), 10, 10), (std::vector<int>{0, 0, 255, 255}));
}

// Typing goes to the field a tap focused, a character at a time (a
// backspace takes one back), and a return submits its form, which the app
// is asked about.
TEST_F(WebPageHostTest, TypingGoesToTheTappedFieldAndReturnSubmitsItsForm) {
  server_.setPage("/", {"<body style='margin:0'><form action='/sent'>"
                        "<input name='q' aria-label='query' style='width:200px;height:40px'></form></body>"});
  const std::optional<WebPageLaidOut> page = load("/");
  ASSERT_TRUE(page && page->navigation);
  tapOn(*page, "query");
  ASSERT_TRUE(host_->until(WebPageKind::Done));
  ASSERT_TRUE(done(encodeTextMessage(WebPageKind::Type, nextHeader(), "ab\bc")));
  EXPECT_EQ(evaluate("document.querySelector('input').value"), "ac");
  host_->send(encodeTextMessage(WebPageKind::Type, nextHeader(), "\n"));
  const std::optional<WebPageNavigate> asked = navigation();
  ASSERT_TRUE(asked);
  EXPECT_EQ(asked->type, WebPageNavigationType::FormSubmitted);
  EXPECT_EQ(asked->url, at("/sent?q=ac"));
}

// A tap's Done says whether the tap left the focus where typing goes: a
// field of a text kind, a text area or an element the page made editable,
// not a check box, a field that cannot be changed or plain text.
TEST_F(WebPageHostTest, ATapsDoneSaysWhetherTheFocusTakesTyping) {
  const std::string block = " style='display:block;margin:0;border:0;padding:0;width:200px;height:40px'";
  server_.setPage("/", {"<body style='margin:0'><input" + block + "><input type=checkbox" + block + "><textarea" +
                        block + "></textarea><input readonly" + block + "><div contenteditable" + block +
                        ">note</div><p" + block + ">plain words</p></body>"});
  ASSERT_TRUE(load("/"));
  // Each tap in the middle of a block, in the page's order; each that
  // leaves the focus where typing goes is followed by one that does not.
  const std::pair<const char*, bool> blocks[] = {{"text field", true}, {"check box", false},
                                                 {"text area", true},  {"read-only field", false},
                                                 {"editable", true},   {"plain text", false}};
  double middle = 20;
  for (const auto& [what, editing] : blocks) {
    host_->send(encodeTap(nextHeader(), {100, middle}));
    const std::optional<WebPageFrame> reply = host_->until(WebPageKind::Done);
    ASSERT_TRUE(reply) << what;
    WebPageHeader header;
    EXPECT_EQ(decodeTapDone(*reply, header), std::optional<bool>(editing)) << what;
    middle += 40;
  }
}

// A load fails with a reply of its own: nothing listens, the port is one
// browsers refuse, or the server's certificate is not one the load trusts;
// a certificate the load's extra authorities verify is trusted. The app's
// address goes ahead unasked however it is written.
TEST_F(WebPageHostTest, ALoadFailsUnlessItsServerIsReachedAndTrusted) {
  server_.setPage("/", {"<title>Plain</title>"});
  const peers::TestCertificate trusted;
  const peers::TestCertificate other;
  peers::WebPageServer secure;
  ASSERT_TRUE(secure.startHttps(trusted.certificate(), trusted.key()));
  secure.setPage("/", {"<title>Secure</title>"});
  const std::string secureURL = "https://127.0.0.1:" + std::to_string(secure.port()) + "/";
  peers::WebPageServer gone;
  ASSERT_TRUE(gone.start());
  const std::string goneURL = "http://127.0.0.1:" + std::to_string(gone.port()) + "/";
  gone.stop();
  struct Case {
    std::string url;
    std::string extraCaPem;
    std::string title;  // empty: the load fails
  };
  const Case cases[] = {
      {goneURL, "", ""},
      {"http://127.0.0.1:1/", "", ""},
      {secureURL, "", ""},
      {secureURL, other.pem(), ""},
      {secureURL, trusted.pem(), "Secure"},
      {"HTTP://127.0.0.1:" + std::to_string(server_.port()), "", "Plain"},
  };
  for (const Case& tried : cases) {
    const std::optional<WebPageFrame> reply = loadURL(tried.url, {}, tried.extraCaPem);
    ASSERT_TRUE(reply) << tried.url;
    WebPageHeader header;
    if (!tried.title.empty()) {
      const std::optional<WebPageLaidOut> page = decodeLaidOut(*reply, header);
      ASSERT_TRUE(page) << tried.url;
      EXPECT_EQ(page->title, tried.title);
    } else {
      const std::optional<std::string> error = decodeTextMessage(*reply, header, WebPageWireLimits::kMostErrorBytes);
      EXPECT_EQ(reply->kind, WebPageKind::LoadFailed) << tried.url;
      EXPECT_TRUE(error && !error->empty()) << tried.url;
    }
    EXPECT_EQ(header.page, page_);
  }
  EXPECT_TRUE(host_->passedOf(WebPageKind::Navigate).empty());
}

// The host ends as soon as the app closes its socket, and with status 2 at
// a frame it cannot read.
TEST_F(WebPageHostTest, EndsWithItsSocketAndAtAFrameItCannotRead) {
  ASSERT_TRUE(done(WebPageWriter(WebPageKind::WarmUp).header(nextHeader()).take()));
  host_->closeSocket();
  ReapedPageProgram reaped = host_->end();
  ASSERT_TRUE(reaped.exited);
  EXPECT_TRUE(WIFEXITED(reaped.status) && WEXITSTATUS(reaped.status) == 0) << pageProcessEnding(reaped.status);

  host_ = std::make_unique<PageHost>(display_->environment());
  host_->send(WebPageWriter(WebPageKind::Load).header(nextHeader()).text("short").take());
  reaped = host_->end();
  ASSERT_TRUE(reaped.exited);
  EXPECT_TRUE(WIFEXITED(reaped.status) && WEXITSTATUS(reaped.status) == kHostUnreadableStatus)
      << pageProcessEnding(reaped.status);
}

// The web processes WebKit started for host `host`: its descendants that
// run WebKit's web process program, but for their own children.
std::vector<pid_t> webProcessesOf(pid_t host) {
  const std::map<pid_t, HostDescendant> processes = descendantsOf(host);
  std::vector<pid_t> web;
  for (const auto& [pid, process] : processes) {
    const auto parent = processes.find(process.parent);
    if (process.web && (parent == processes.end() || !parent->second.web)) web.push_back(pid);
  }
  return web;
}

// The host runs one web process whatever its pages do: a page of another
// site, and one whose opener and embedder policies would have WebKit give
// it a process of its own, load in the process the first page loaded in.
TEST_F(WebPageHostTest, PagesOfEverySiteLoadInItsOneWebProcess) {
  server_.setPage("/", {"<p>first</p>"});
  server_.setPage("/isolated",
                  {"<p>isolated</p>",
                   200,
                   {{"Cross-Origin-Opener-Policy", "same-origin"}, {"Cross-Origin-Embedder-Policy", "require-corp"}}});
  ASSERT_TRUE(load("/"));
  const std::vector<pid_t> first = webProcessesOf(host_->pid());
  ASSERT_EQ(first.size(), 1u);
  const std::string otherSite = "http://localhost:" + std::to_string(server_.port());
  for (const std::string& path : {"/", "/isolated"}) {
    ASSERT_TRUE(laidOut(loadURL(otherSite + path))) << path;
    EXPECT_EQ(webProcessesOf(host_->pid()), first) << path;
  }
}

}  // namespace
}  // namespace services
