#pragma once
// WebPageLayout: one page laid out with litehtml and drawn, in the page
// engine. It lays the page's HTML and CSS out at a width (again when the
// width changes or a picture arrives), draws any part of it into pixels,
// and lists the links it shows (<a href>): each link once, with the text a
// person reads and the rectangles of its lines (every box it draws: a link
// laid out as a block is tappable over its whole box), so the web view can
// put one control over it; and its anchors, the named places a link's fragment
// scrolls to. Tables nested too deep and floats past their limit are
// left out (WebPageLimits); the page then counts as cut. Text runs in the
// direction its elements give it (WebPageTextDirection), each line in the
// bidirectional algorithm's order (WebPageLineOrder); a page with no text
// that may run right to left keeps litehtml's order, which is that order.
// The boxes fixed in the view (position: fixed) are drawn apart from the
// page, as a layer of their own for where the view is scrolled, and their
// links are placed in the view, not on the page.
//
// Thread safety: one thread (the page engine's).

#include <litehtml.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/services/webview/engine/WebPageContainer.h"
#include "platform/services/webview/engine/WebPageTextDirection.h"
#include "platform/services/webview/engine/WebPageWire.h"

namespace services {

class WebPageLayout {
 public:
  WebPageLayout(const std::string& html, const std::string& baseURL, WebPageContainer::PictureRequest requestPicture);
  ~WebPageLayout();
  WebPageLayout(const WebPageLayout&) = delete;
  WebPageLayout& operator=(const WebPageLayout&) = delete;

  // Lays the page out for `viewport` (again only when its width changed or
  // `force`); answers the page's size.
  uikit::CGSize layOut(const WebPageViewport& viewport, bool force = false);
  // Whether litehtml's layout left a costly box out.
  bool leftOut() const { return leftOut_; }
  // A picture asked for has come; true when the page must lay out again.
  bool pictureArrived(const std::string& url, const uikit::UIImagePtr& image);
  // The links as laid out last.
  std::vector<WebPageLink> links() const;
  // The box the first element of id `id` draws, as laid out last: its
  // border box, or for an inline element the union of its lines; none
  // when no element has that id.
  std::optional<uikit::CGRect> boxOf(const std::string& id) const;
  // The anchors as laid out last: the ids first, in document order, then
  // the names of <a name> not taken by an id; each name once, those of at
  // most kMostAnchors elements (an element with an id and a name counts
  // once), names longer than kMostAnchorNameBytes left out.
  std::vector<WebPageAnchor> anchors() const;
  // Whether the page as laid out last has boxes fixed in the view.
  bool hasFixedBoxes() const { return !fixedBoxes_.empty(); }
  // The part of the page in `viewport`, drawn at its scale (empty outside
  // the page and the view's size from its top): the page without its fixed
  // boxes, or only those (`layer`), placed in the view scrolled to
  // `viewport`'s top left, on a clear ground.
  WebPageTile draw(const WebPageViewport& viewport, WebPageLayer layer = WebPageLayer::Page) const;

 private:
  void drawWithoutFixedBoxes(uikit::CGContext& context, const litehtml::position& clip) const;
  // The fixed boxes, for the view scrolled to `scrolled`.
  void drawFixedBoxes(uikit::CGContext& context, uikit::CGPoint scrolled, const litehtml::position& clip) const;

  // Destroyed in reverse: the document gives its fonts back to the container.
  litehtml::context context_;
  std::unique_ptr<WebPageContainer> container_;
  litehtml::document::ptr document_;
  WebPageTextDirection directions_;
  bool leftOut_ = false;
  // Whether any of its text may run right to left (its letters, or an
  // element's direction): only then are its lines put in the order the
  // bidirectional algorithm shows them (WebPageLineOrder).
  bool mayRunRightToLeft_ = false;
  double laidOutWidth_ = -1;
  uikit::CGSize size_{};
  // The outermost boxes fixed in the view as laid out last, in the order
  // they are drawn (by z-index, then in document order).
  std::vector<litehtml::element::ptr> fixedBoxes_;
};

}  // namespace services
