#pragma once
// WebPageView: the drawn page of a web view, a scroll view over it, on the
// app's side of the page engine. It shows what the engine sends: the page's
// size (the content size, so a long page scrolls), the drawn part in view,
// and the links of the drawn part, each as one titled control over the
// parts of its lines that are drawn, so a finger or the console reaches a
// link by its text; a tap hands the link's address to the link handler.
// The engine sends the links when they changed; the view keeps them and
// builds controls only for the part drawn, anew when it changes. The
// page's anchors come with the links, and a fragment scrolls the page to
// its anchor.
// When the part in view is not drawn yet, or the width changes, it asks
// (one request of each kind at a time) and shows the part blank until the
// answer comes. A draw's answer is all the engine draws there, whatever it
// holds (a part capped at the most pixels a drawn part may hold, or none):
// the view asks no more for that viewport until it is scrolled, resized or
// the page is laid out anew, so it never asks again at once for a part it
// did not get. Only a part drawn can be touched: a link, or the part
// of one, that lies where nothing is drawn (a page not drawn yet, set
// aside, or none; a part scrolled to and not drawn yet) is neither tapped
// nor listed to the console or to accessibility. The drawn part it keeps counts in the app's budget of drawn
// parts (WebPageTileBudget): when the budget takes it back, the view asks
// for it again once it is looked at (scrolled, drawn on screen or back in a
// window). Its notices are the system's words, in the app's language
// (Simplified Chinese), as every string of the platform's own.
//
// Thread safety: main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/services/webview/WebPageTileBudget.h"
#include "platform/services/webview/engine/WebPageWire.h"
#include "platform/uikit/Geometry.h"
#include "platform/uikit/UIScrollView.h"

namespace services {

class WebPageView : public uikit::UIScrollView, private WebPageTileBudget::Holder {
 public:
  // "Part of this page was too large and was left out."
  static constexpr const char* kCutNotice = "此网页的部分内容过大，已略去。";
  // "This page cannot be shown."
  static constexpr const char* kCannotShowNotice = "无法显示此网页。";

  using LinkHandler = std::function<void(const std::string& address)>;
  // Asks the engine to draw, or to lay the page out anew, for a viewport.
  using ViewportRequest = std::function<void(const WebPageViewport& viewport)>;

  WebPageView();
  ~WebPageView() override;

  void setLinkHandler(LinkHandler handler) { linkHandler_ = std::move(handler); }
  void setRequests(ViewportRequest draw, ViewportRequest layOut);
  // Shows a page as the engine laid it out, scrolled to its top; when `cut`
  // (a part was cut to hold the page within its limits) the page ends with
  // a line saying so. A page without links and anchors has none.
  void showPage(WebPageLaidOut page);
  // The page shown, laid out anew (a picture came, the width changed); its
  // links and anchors stay as they were when the reply carries none.
  void updatePage(WebPageLaidOut page);
  // A drawn part of the page shown; the image drawn takes its pixels.
  void showTile(WebPageTile tile);
  // A draw or layout it asked for ended without one (the engine no longer
  // holds the page): it may ask again.
  void requestEnded();
  // Scrolls the page shown to the anchor `fragment` names (as written, or
  // else with its %XX escapes decoded), its top left as near the view's as
  // the page allows; to the page's top when none is named so.
  void scrollToFragment(const std::string& fragment);
  // In place of a page: the short notice that it cannot be shown, laid out
  // at the view's width whenever it is laid out. Over a page set aside, the
  // notice shows where the view is scrolled and the page stays set aside:
  // looked at again, it asks to draw.
  void showCannotShow();
  // Whether the notice that the page cannot be shown is shown (over a page
  // set aside too).
  bool showsCannotShow() const;
  // The page's process was given up: the view keeps its place (its size,
  // where it is scrolled) blank, with no links or anchors, and asks to
  // draw it once looked at again (scrolled, or back on screen).
  void setAside();
  // The part of the page in view, at the screen's scale.
  WebPageViewport viewport() const;
  // Off screen (false) the view keeps the part drawn last (within the
  // app's budget) and asks for none until it is on screen again (true):
  // then the part kept shows at once, as the page was, until the page draws
  // again, and the view asks for the part in view where that part does not
  // cover it. On screen at first.
  void holdTiles(bool hold);

  void layoutSubviews() override;
  // Drawn on screen: its drawn part counts as seen, or, given back, is
  // asked for again.
  void drawRect(const uikit::CGRect& rect) override;

 protected:
  void contentOffsetDidChange() override;

 private:
  class DocumentView;

  void giveBackTile() override;
  // Keeps `tile` as the drawn part, within the app's budget.
  void keepTile(WebPageTile tile);
  void dropTile();
  // Looked at: a part given back may be asked for again.
  void lookedAt();
  void lay(WebPageLaidOut page);
  // Keeps new links and anchors in place of the old ones; placeLinks()
  // then puts their controls in.
  void showNavigation(WebPageNavigation navigation);
  // Puts in the controls of the links over the part drawn, unless they
  // are there for that part already.
  void placeLinks();
  // The notice below the page; answers the content's size with it.
  uikit::CGSize showCutNotice(const uikit::CGSize& pageSize);
  void removeNotices();
  // Lays the notice that the page cannot be shown out at the view's size.
  void layOutNotice();
  void drawIfNeeded();
  // Asks the engine to draw the part in view.
  void askToDraw();

  std::shared_ptr<DocumentView> documentView_;
  // Holds the link controls, so that new links replace them at once.
  uikit::UIViewPtr linksView_;
  std::vector<WebPageLink> links_;
  // The drawn part whose link controls linksView_ holds; none once the
  // links changed.
  std::optional<uikit::CGRect> linksPlacedFor_;
  std::vector<uikit::UIViewPtr> notices_;
  std::vector<WebPageAnchor> anchors_;
  // The viewport of the draw asked and not answered yet, and the one whose
  // draw was answered last: not asked for again.
  std::optional<WebPageViewport> drawAsked_;
  std::optional<WebPageViewport> drawAnswered_;
  LinkHandler linkHandler_;
  ViewportRequest draw_;
  ViewportRequest layOut_;
  enum class Mode { Blank, Page, SetAside, Notice };
  Mode mode_ = Mode::Blank;
  bool lookedAgain_ = false;  // set aside: looked at since it last asked
  bool drawing_ = false;
  bool layingOut_ = false;
  bool holdsTiles_ = true;
  bool gaveBackTile_ = false;  // the budget took the drawn part: asked for once looked at
  double laidOutWidth_ = -1;
};

}  // namespace services
