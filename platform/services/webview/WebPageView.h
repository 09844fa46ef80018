#pragma once
// WebPageView: the drawn page of a web view, a scroll view over it. It lays
// the page's HTML and CSS out with litehtml at the view's width (again when
// the width changes or a picture arrives), draws the part in view, and
// shows every link (<a href>) as a titled control over the link's text, so
// a finger or the console reaches a link by its text; a tap hands the
// link's address, resolved against the page, to the link handler.
// The content size is the page's laid-out size, so a long page scrolls.
//
// Thread safety: main thread only.

#include <functional>
#include <memory>
#include <string>

#include "platform/uikit/Geometry.h"
#include "platform/uikit/UIScrollView.h"

namespace services {

class WebPageView : public uikit::UIScrollView {
 public:
  using LinkHandler = std::function<void(const std::string& address)>;

  WebPageView();
  ~WebPageView() override;

  void setLinkHandler(LinkHandler handler) { linkHandler_ = std::move(handler); }
  // Shows the page's HTML (UTF-8) from `baseURL`, scrolled to its top;
  // when `cut` (a part was cut to hold the page within its limits), or a
  // part is left out here, the page ends with a line saying so.
  void showPage(const std::string& html, const std::string& baseURL, bool cut = false);
  void layoutSubviews() override;

 private:
  struct Page;
  class DocumentView;

  void layOut();
  void scheduleLayOut();
  void showLinks();
  // The notice below the page; answers the content's size with it.
  uikit::CGSize showCutNotice(const uikit::CGSize& pageSize);

  std::shared_ptr<Page> page_;
  std::shared_ptr<DocumentView> documentView_;
  LinkHandler linkHandler_;
  double laidOutWidth_ = -1;
  bool layOutScheduled_ = false;
};

}  // namespace services
