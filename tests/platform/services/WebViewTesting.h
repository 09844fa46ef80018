#pragma once
// What the web view's tests share: a delegate that records what it hears,
// and reads of what a web view shows.
//
// Thread safety: main thread only.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/services/webview/UIWebView.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/ViewRenderer.h"

namespace services {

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

inline constexpr std::uint32_t kRed = 0xff0000ffu;
inline constexpr std::uint32_t kBlue = 0x0000ffffu;

}  // namespace services
