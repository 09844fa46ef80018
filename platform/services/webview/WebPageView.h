#pragma once
// WebPageView: the drawn page of a web view, a scroll view over it, on the
// app's side of the page engine. It shows what the engine sends: the page's
// size (the content size, so a long page scrolls), the drawn part in view,
// and every link as one titled control over the link's lines, so a finger
// or the console reaches a link by its text; a tap hands the link's address
// to the link handler. When the part in view is not drawn yet, or the width
// changes, it asks (one request of each kind at a time) and shows the part
// blank until the answer comes.
//
// Thread safety: main thread only.

#include <functional>
#include <memory>
#include <string>

#include "platform/services/webview/WebPageWire.h"
#include "platform/uikit/Geometry.h"
#include "platform/uikit/UIScrollView.h"

namespace services {

class WebPageView : public uikit::UIScrollView {
 public:
  static constexpr const char* kCutNotice = "The rest of this page is too large to show.";
  static constexpr const char* kCannotShowNotice = "This page cannot be shown.";

  using LinkHandler = std::function<void(const std::string& address)>;
  // Asks the engine to draw, or to lay the page out anew, for a viewport.
  using ViewportRequest = std::function<void(const WebPageViewport& viewport)>;

  WebPageView();
  ~WebPageView() override;

  void setLinkHandler(LinkHandler handler) { linkHandler_ = std::move(handler); }
  void setRequests(ViewportRequest draw, ViewportRequest layOut);
  // Shows a page as the engine laid it out, scrolled to its top; when `cut`
  // (a part was cut to hold the page within its limits) the page ends with
  // a line saying so.
  void showPage(const WebPageLaidOut& page);
  // The page shown, laid out anew (a picture came, the width changed).
  void updatePage(const WebPageLaidOut& page);
  // A drawn part of the page shown.
  void showTile(WebPageTile tile);
  // In place of a page: the short notice that it cannot be shown.
  void showCannotShow();
  // The part of the page in view, at the screen's scale.
  WebPageViewport viewport() const;
  // Off screen (false) the view holds no drawn part: it drops the one it
  // has and neither keeps nor asks for another until it is on screen again
  // (true), when it asks for the part in view. On screen at first.
  void holdTiles(bool hold);

  void layoutSubviews() override;

 protected:
  void contentOffsetDidChange() override;

 private:
  class DocumentView;

  void lay(const WebPageLaidOut& page);
  void showLinks(const WebPageLaidOut& page);
  // The notice below the page; answers the content's size with it.
  uikit::CGSize showCutNotice(const uikit::CGSize& pageSize);
  void drawIfNeeded();

  std::shared_ptr<DocumentView> documentView_;
  LinkHandler linkHandler_;
  ViewportRequest draw_;
  ViewportRequest layOut_;
  bool shown_ = false;
  bool drawing_ = false;
  bool layingOut_ = false;
  bool holdsTiles_ = true;
  double laidOutWidth_ = -1;
};

}  // namespace services
