#pragma once
// What the web view's tests share: a delegate that records what it hears,
// reads of what a web view shows, the app's log read as a collector reads
// it, and a fixture serving pages over HTTPS from the local page server.
//
// Thread safety: main thread only.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "platform/services/webview/HTTPCookieStorage.h"
#include "platform/services/webview/UIWebView.h"
#include "platform/uikit/TouchDriver.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/ViewRenderer.h"
#include "tests/peers/rest/TestCertificate.h"
#include "tests/peers/webpages/WebPageServer.h"
#include "tests/support/SlowlyReadAppLog.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/Wait.h"

namespace services {

using supporttest::SlowlyReadAppLog;

class RecordingDelegate : public UIWebViewDelegate {
 public:
  bool webViewShouldStartLoadWithRequest(UIWebView&, const std::string& url, UIWebViewNavigationType type) override {
    asked.emplace_back(url, type);
    return refuseHost.empty() || url.find(refuseHost) == std::string::npos;
  }
  void webViewDidStartLoad(UIWebView&) override { ++started; }
  void webViewDidFinishLoad(UIWebView&) override { ++finished; }
  void webViewDidFailLoadWithError(UIWebView&, const std::string& error) override { failures.push_back(error); }

  int ended() const { return finished + static_cast<int>(failures.size()); }
  // The loads that failed as cancelled, and those that failed otherwise.
  int cancelled() const {
    return static_cast<int>(std::count(failures.begin(), failures.end(), UIWebViewDelegate::kLoadCancelledError));
  }
  int failed() const { return static_cast<int>(failures.size()) - cancelled(); }

  std::vector<std::pair<std::string, UIWebViewNavigationType>> asked;
  std::string refuseHost;
  int started = 0;
  int finished = 0;
  std::vector<std::string> failures;
};

// The page's colour at a point of the web view, drawn at one pixel a point.
inline std::uint32_t colourAt(uikit::UIView& view, int x, int y) {
  const uikit::UIImagePtr image = uikit::renderToImage(view, 1);
  return image ? image->pixelAt(x, y) : 0;
}

// The view in the tree showing `text`, or null.
inline uikit::UIViewPtr viewShowing(const uikit::UIViewPtr& root, const std::string& text) {
  if (root->describedText() == text) return root;
  for (const auto& sub : root->subviews()) {
    if (auto found = viewShowing(sub, text)) return found;
  }
  return nullptr;
}

// The views in the tree that describe themselves as `text`.
inline int countShowing(const uikit::UIViewPtr& root, const std::string& text) {
  int count = root->describedText() == text ? 1 : 0;
  for (const auto& sub : root->subviews()) count += countShowing(sub, text);
  return count;
}

// The views in the tree that describe themselves as `text` and that a
// person, the console or accessibility reach: neither they nor a view
// above them hidden.
inline int countReachable(const uikit::UIViewPtr& root, const std::string& text) {
  if (root->isHidden()) return 0;
  int count = root->describedText() == text ? 1 : 0;
  for (const auto& sub : root->subviews()) count += countReachable(sub, text);
  return count;
}

// Waits until process `pid` (not necessarily a child) has ended: true when
// it ended within `limit`.
inline bool processEndsWithin(pid_t pid, supporttest::Limit limit) {
  const int handle = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  if (handle < 0) return errno == ESRCH;
  pollfd ended{handle, POLLIN, 0};
  const bool done = poll(&ended, 1, supporttest::inMilliseconds(limit)) == 1;
  close(handle);
  return done;
}

inline constexpr std::int64_t kMebibyte = 1 << 20;
inline constexpr std::uint32_t kRed = 0xff0000ffu;
inline constexpr std::uint32_t kBlue = 0x0000ffffu;

// The local page server on HTTPS, a recording delegate and the view under
// test; the shared cookies cleared before and after.
class WebViewFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    caFile_ = env_.home() + "/ca.pem";
    ASSERT_TRUE(certificate_.writeCertificate(caFile_));
    ASSERT_TRUE(server_.startHttps(certificate_.certificate(), certificate_.key()));
    HTTPCookieStorage::sharedHTTPCookieStorage()->deleteAllCookies();
  }
  void TearDown() override { HTTPCookieStorage::sharedHTTPCookieStorage()->deleteAllCookies(); }

  // A new view under test, `side` points square.
  void useView(const UIWebViewSettings& settings, double side) {
    webView_ = std::make_shared<UIWebView>(settings);
    webView_->setDelegate(delegate_);
    webView_->setFrame(uikit::CGRectMake(0, 0, side, side));
  }
  // A new view under test on white, trusting the local server, `side`
  // points square: a page as a browser shows it, to set beside its figures.
  void useWhiteView(double side) {
    UIWebViewSettings settings;
    settings.extraCaFile = caFile_;
    useView(settings, side);
    webView_->setBackgroundColor(uikit::UIColor::whiteColor());
  }
  std::string at(const std::string& host, const std::string& path) const {
    return "https://" + host + ":" + std::to_string(server_.port()) + path;
  }
  // Loads (or goes back) and serves the main queue until the load ends.
  // A load it replaces ends first, as cancelled: the wait is for the last.
  // A load in a new page program starts WebKit's processes too: a bulk
  // wait on a busy machine.
  void waitForLoad(const std::function<void()>& go, supporttest::Limit limit = supporttest::kBulkLimit) {
    const int before = delegate_->ended();
    go();
    EXPECT_TRUE(supporttest::waitUntil(
        [&] { return delegate_->ended() > before && !(webView_ && webView_->isLoading()); }, limit));
  }

  // Taps `view` (at `point` of it, else at its centre), then serves the
  // main queue until the page handled the tap and the app heard what it
  // asked for: the page handles the view's requests in order and asks for
  // the navigation a tap makes before it answers a script sent after it
  // (the view's settings wait a round trip for a script's value). Answers
  // whether the tap landed on the view.
  bool tapAndSettle(const uikit::UIViewPtr& view, std::optional<uikit::CGPoint> point = std::nullopt) {
    if (!view) return false;
    const bool landed = point ? uikit::TouchDriver::tap(view, *point) : uikit::TouchDriver::tap(view);
    webView_->stringByEvaluatingJavaScriptFromString("0");
    foundation::RunLoop::main().runUntilIdle();
    return landed;
  }

  // Draws the part of the page in view, as a screen does, and serves the
  // main queue until a control showing `text` is there (null if none comes
  // within the round-trip limit): a link is reached only where the part
  // under it is drawn.
  uikit::UIViewPtr drawnLink(const std::string& text) {
    uikit::UIViewPtr found;
    supporttest::waitUntil(
        [&] {
          uikit::renderToImage(*webView_, 1);
          found = viewShowing(webView_, text);
          return found != nullptr;
        },
        supporttest::kRoundTripLimit);
    return found;
  }

  supporttest::TestEnvironment env_;
  peers::TestCertificate certificate_;
  std::string caFile_;
  peers::WebPageServer server_;
  std::shared_ptr<RecordingDelegate> delegate_ = std::make_shared<RecordingDelegate>();
  std::shared_ptr<UIWebView> webView_;
};

}  // namespace services
