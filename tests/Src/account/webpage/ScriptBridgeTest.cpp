#include <gtest/gtest.h>

#include "Src/account/webpage/ScriptBridgeInstaller.h"
#include "Src/account/webpage/WebBridgeSettings.h"
#include "Src/core/data/AccountDefaults.h"
#include "Src/core/data/UserDataBasic.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIWindow.h"
#include "tests/peers/rest/TestCertificate.h"
#include "tests/peers/webpages/WebPageServer.h"
#include "tests/support/Wait.h"
#include "tests/support/uikit/AppHarness.h"
#include "tests/support/uikit/WindowDelegate.h"

namespace {

// A page load starts a page program and WebKit's processes: a bulk wait
// on a busy machine.
constexpr supporttest::Limit kPageLimit = supporttest::kBulkLimit;

// A page that uses every bridge function once the app says it is ready, and
// keeps what it got in `seen`.
constexpr const char* kBridgePage = R"(<html><head><title>bridge</title><script>
var seen = {ready: false};
function appWebViewHasReady() {
  seen.ready = true;
  mirelApi.saveObj({score: 3}, 'k');
  seen.read = mirelApi.readObj('k');
  mirelApi.removeObj('k');
  seen.afterRemove = typeof mirelApi.readObj('k');
  seen.user = mirelApi.getUserInfo();
  seen.platform = mirelApi.getIosDataNum();
  seen.in11 = mirelApi.goToSomeWhere({type: 11, id: 'x'});
  seen.out12 = mirelApi.goToSomeWhere({type: 12, id: 'x'});
  seen.missing = mirelApi.goToSomeWhere();
  mirelApi.saveObj('kept', 'stay');
  mirelApi.goToShare('https://example.org/a', 't', 'i', '', 9);
  mirelApi.jsCloseWebView();
}
</script></head><body></body></html>)";

class ClosingDelegate : public JavaScriptObjDelegate {
 public:
  void javaScriptObjToCloseWebView(JavaScriptObj&) override { ++closes; }
  int closes = 0;
};

class LoadDelegate : public services::UIWebViewDelegate {
 public:
  void webViewDidFinishLoad(services::UIWebView&) override { ++ends; }
  void webViewDidFailLoadWithError(services::UIWebView&, const std::string&) override { ++ends; }
  int ends = 0;
};

class ScriptBridgeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    harness_.launch([] { return std::make_shared<supporttest::WindowDelegate>(); });
    const std::string caFile = harness_.environment().home() + "/ca.pem";
    ASSERT_TRUE(certificate_.writeCertificate(caFile));
    ASSERT_TRUE(server_.startHttps(certificate_.certificate(), certificate_.key()));
    ASSERT_TRUE(plainServer_.start());
    services::UIWebViewSettings settings;
    settings.extraCaFile = caFile;
    // The page's answers awaited as long as a round trip to its process.
    settings.evaluateWaitSeconds = supporttest::inSeconds(supporttest::kRoundTripLimit);
    webView_ = std::make_shared<services::UIWebView>(settings);
    webView_->setDelegate(loads_);
    server_.setPage("/bridge", {kBridgePage});
    plainServer_.setPage("/bridge", {kBridgePage});
  }

  std::string at(const std::string& host, const std::string& path) const {
    return "https://" + host + ":" + std::to_string(server_.port()) + path;
  }
  // Loads `url` and installs the bridge as the page screen does after a load.
  std::shared_ptr<JavaScriptObj> open(const std::string& url) {
    const int before = loads_->ends;
    webView_->loadRequest(url);
    EXPECT_TRUE(supporttest::waitUntil([&] { return loads_->ends > before; }, kPageLimit));
    auto bridge = installer_.installIfAllowed(*webView_, closer_);
    foundation::RunLoop::main().runUntilIdle();
    return bridge;
  }
  // What the page noted, or null while no page is shown.
  foundation::Value seen() {
    const auto scripts = webView_->scriptContext();
    return scripts ? scripts->evaluate("seen") : foundation::Value();
  }

  supporttest::AppHarness harness_;
  peers::TestCertificate certificate_;
  peers::WebPageServer server_;
  peers::WebPageServer plainServer_;
  std::shared_ptr<LoadDelegate> loads_ = std::make_shared<LoadDelegate>();
  std::shared_ptr<ClosingDelegate> closer_ = std::make_shared<ClosingDelegate>();
  std::shared_ptr<services::UIWebView> webView_;
  const ScriptBridgeInstaller installer_{WebBridgeSettings::parse(" localhost ,other.example")};
};

TEST_F(ScriptBridgeTest, APageOnAnAllowedHostUsesEveryBridgeFunction) {
  ASSERT_TRUE(open(at("localhost", "/bridge")));
  const foundation::Value page = seen();
  EXPECT_TRUE(page["ready"].boolValue());
  EXPECT_EQ(page["read"]["score"].intValue(), 3);
  EXPECT_EQ(page["afterRemove"].stringValue(), "undefined");
  EXPECT_TRUE(page["user"].isDictionary());
  EXPECT_TRUE(page["user"].dictionaryValue().empty());
  EXPECT_EQ(page["platform"].intValue(), 2);
  EXPECT_EQ(page["in11"].intValue(), 1);
  EXPECT_EQ(page["out12"].intValue(), 0);
  EXPECT_EQ(page["missing"].intValue(), 0);
  EXPECT_EQ(closer_->closes, 1);
  // Stored values are kept per user (nobody is logged in here) and page host.
  EXPECT_EQ(UserDataBasic::getObjectForKey("WebViewToLocalKeyPrefix__localhost_stay").stringValue(), "kept");
}

TEST_F(ScriptBridgeTest, StoredValuesAreKeptPerUserAndPageHostAndLogOutRemovesThemAll) {
  JavaScriptObj first("localhost", "100");
  first.saveObj(foundation::Value("token-of-100"), "session");
  const JavaScriptObj sameUserSameHost("localhost", "100");
  EXPECT_EQ(sameUserSameHost.readObjForKey("session").stringValue(), "token-of-100");
  for (const JavaScriptObj& other : {JavaScriptObj("localhost", "200"), JavaScriptObj("localhost", ""),
                                     JavaScriptObj("other.example", "100")}) {
    EXPECT_TRUE(other.readObjForKey("session").isNull());
  }
  UserDataBasic::setObject(foundation::Value("not a page's"), "unrelated");
  EXPECT_TRUE(AccountDefaults::removeAll());
  EXPECT_TRUE(sameUserSameHost.readObjForKey("session").isNull());
  EXPECT_EQ(UserDataBasic::getObjectForKey("unrelated").stringValue(), "not a page's");
}

// A page keeps small values only: one past the value limit, or one that
// takes the page's values past the page limit, is refused and changes
// nothing; replacing a value counts it once; another page has its own room.
TEST_F(ScriptBridgeTest, SavedValuesPastTheirSizeLimitsAreRefusedAndChangeNothing) {
  const auto text = [](std::size_t bytes) { return foundation::Value(std::string(bytes, 'v')); };
  // The key "k" and the quotes around the text take three bytes.
  const std::size_t fits = JavaScriptObj::kMaxSavedValueBytes - 3;
  JavaScriptObj page("localhost", "100");
  EXPECT_TRUE(page.saveObj(text(fits), "k"));
  EXPECT_FALSE(page.saveObj(text(fits + 1), "k"));
  EXPECT_EQ(page.readObjForKey("k").stringValue().size(), fits);
  EXPECT_TRUE(page.saveObj(text(fits), "k")) << "a replaced value counts once";
  const std::size_t perPage = JavaScriptObj::kMaxSavedBytesPerPage / JavaScriptObj::kMaxSavedValueBytes;
  for (std::size_t i = 1; i < perPage; ++i) EXPECT_TRUE(page.saveObj(text(fits), std::string(1, 'a' + i))) << i;
  EXPECT_FALSE(page.saveObj(foundation::Value("x"), "more"));
  EXPECT_TRUE(page.readObjForKey("more").isNull());
  EXPECT_TRUE(JavaScriptObj("other.example", "100").saveObj(text(fits), "k"));

  // The page's own call hears the refusal.
  ASSERT_TRUE(open(at("localhost", "/bridge")));
  EXPECT_EQ(webView_->stringByEvaluatingJavaScriptFromString(
                "String(mirelApi.saveObj(new Array(70000).join('v'), 'big')) + ',' + "
                "String(mirelApi.saveObj('small', 'k'))"),
            "false,undefined");
}

TEST_F(ScriptBridgeTest, PagesOffTheListOverHttpOrRedirectedAwayGetNoBridge) {
  server_.setRedirect("/away", at("127.0.0.1", "/bridge"));
  const std::vector<std::string> pages = {
      at("127.0.0.1", "/bridge"),
      "http://localhost:" + std::to_string(plainServer_.port()) + "/bridge",
      at("localhost", "/away"),
  };
  for (const std::string& url : pages) {
    EXPECT_FALSE(open(url)) << url;
    EXPECT_FALSE(seen()["ready"].boolValue()) << url;
    EXPECT_EQ(webView_->stringByEvaluatingJavaScriptFromString("typeof mirelApi"), "undefined") << url;
  }
  EXPECT_EQ(closer_->closes, 0);
}

TEST_F(ScriptBridgeTest, ABridgeOfAnEarlierPageDoesNotReachTheNextPage) {
  ASSERT_TRUE(open(at("localhost", "/bridge")));
  EXPECT_FALSE(open(at("127.0.0.1", "/bridge")));
  EXPECT_EQ(webView_->stringByEvaluatingJavaScriptFromString("typeof mirelApi"), "undefined");
}

}  // namespace
