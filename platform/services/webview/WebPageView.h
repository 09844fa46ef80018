#pragma once
// WebPageView: the drawn page of a web view, a scroll view over it, on the
// app's side of the page engine. It shows what the engine sends: the page's
// size (the content size, so a long page scrolls), the drawn part in view,
// and the links and controls of the drawn part, each as one titled control
// over the parts of its lines that are drawn, so a finger or the console
// reaches a link or a button by its words; a tap on one hands its address
// (empty for a control) and the centre of its first line to the link
// handler, and a tap anywhere else on the page hands its point to the tap
// handler, both in page points.
// The engine sends the links when they changed; the view keeps them and
// builds controls only for the part drawn, anew when it changes. The
// page's anchors come with the links, and a fragment scrolls the page to
// its anchor.
// It scrolls as a browser scrolls: the page is drawn in tiles, cells of a
// grid as wide as the view and as tall as it (no taller than the most
// pixels a drawn part may hold), each at its place on the page; the tiles
// drawn are kept (up to kKeptTiles, those farthest from the view dropped
// first) and move with the page, so a scroll asks only for the cells that
// come into view and a part not covered yet, and a scroll back over a page
// that has not changed asks for nothing. The part a layout's reply carries
// counts as a tile too. A page laid out anew (a picture came, the width
// changed) drops its tiles for the reply's. When the width changes it
// asks for a layout; one request of each kind at a time, a cell blank
// until its answer comes. A cell's answer is all the engine draws there,
// whatever it holds (a part capped at the most pixels a drawn part may
// hold, or none): the view asks for that cell no more until the page is
// laid out anew or its tiles are given back, so it never asks again at
// once for a part it did not get. The boxes a page fixes in the view
// (position: fixed) are no part of the tiles: a page that has them (its
// layout says so) gets a layer of its own, drawn for the view as it is
// (its size, where it is scrolled) and laid over the tiles where the view
// shows, whatever the scroll; it is asked for again only when the page is
// laid out anew, the view's size changes or it was given back, never
// kept or moved with the tiles. A page without them asks for no layer.
// The links in those boxes lie in the layer, at their place in the view.
// Only a part drawn can be touched:
// a link, or the part of one, that lies where nothing is drawn (a page not
// drawn yet, set aside, or none; a part scrolled to and not drawn yet) is
// neither tapped nor listed to the console or to accessibility. The tiles
// it keeps count together in the app's budget of drawn parts
// (WebPageTileBudget): when the budget takes them back, the view asks
// again once it is looked at (scrolled, drawn on screen or back in a
// window). Its notices are the system's words, in the app's language
// (Simplified Chinese), as every string of the platform's own.
//
// Thread safety: main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/services/webview/WebPageTileBudget.h"
#include "platform/services/webview/wire/WebPageWire.h"
#include "platform/uikit/Geometry.h"
#include "platform/uikit/UIScrollView.h"

namespace services {

class WebPageView : public uikit::UIScrollView, private WebPageTileBudget::Holder {
 public:
  // "This page cannot be shown."
  static constexpr const char* kCannotShowNotice = "无法显示此网页。";

  // The tiles one view keeps: the screen it shows, straddling two cells,
  // and the cells on either side of it.
  static constexpr std::size_t kKeptTiles = 4;

  using LinkHandler = std::function<void(const std::string& address, uikit::CGPoint point)>;
  using TapHandler = std::function<void(uikit::CGPoint point)>;
  // Asks the engine to draw a cell of the page, or the fixed layer.
  using DrawRequest = std::function<void(const WebPageDraw& draw)>;
  // Asks the engine to lay the page out anew for a viewport.
  using ViewportRequest = std::function<void(const WebPageViewport& viewport)>;

  WebPageView();
  ~WebPageView() override;

  void setTapHandlers(LinkHandler link, TapHandler tap) {
    linkHandler_ = std::move(link);
    tapHandler_ = std::move(tap);
  }
  void setRequests(DrawRequest draw, ViewportRequest layOut);
  // Shows a page as the engine laid it out, scrolled to its top; when `cut`
  // (a part was cut to hold the page within its limits) the page ends with
  // a line saying so. A page without links and anchors has none.
  void showPage(WebPageLaidOut page);
  // The page shown, laid out anew (a picture came, the width changed); its
  // links and anchors stay as they were when the reply carries none.
  void updatePage(WebPageLaidOut page);
  // A drawn part of the page shown (a cell or the fixed layer, as asked);
  // the image drawn takes its pixels.
  void showTile(WebPageTile tile);
  // Asks for the page laid out anew at the view's viewport (a tap changed
  // it), unless a layout is asked already.
  void layOutAnew();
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
  // The part of the page in view, at the screen's scale, no taller than
  // a cell (a drawn part's most pixels).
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
  class FixedLayerView;
  // A cell of the grid the page is drawn in: its column and row.
  using Cell = std::pair<int, int>;
  // The size of a cell, in points.
  struct Grid {
    double width = 0;
    double height = 0;
    bool operator==(const Grid&) const = default;
  };

  void giveBackTile() override;
  // Keeps `tile` with the tiles drawn, within the app's budget.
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
  void removeNotice();
  // Lays the notice that the page cannot be shown out at the view's size.
  void layOutNotice();
  void drawIfNeeded();
  Grid grid() const;
  static uikit::CGRect rectOf(const Cell& cell, const Grid& cells);
  // The first cell in view whose part in view no tile covers and which was
  // not answered since the page was laid out; none when all are.
  std::optional<Cell> cellToDraw() const;
  // Asks the engine to draw `cell`.
  void askToDraw(const Cell& cell);
  // Whether the page has fixed boxes and their layer is not drawn for the
  // view's size since the page was laid out.
  bool needsFixedLayer() const;
  void askForFixedLayer();
  // Before a tap: the page with fixed boxes is drawn where the view is
  // scrolled, so its program is scrolled there too.
  void placeForTap();
  // The fixed layer drawn, its rectangle in the view's points.
  void showFixedLayer(WebPageTile tile);
  void dropFixedLayer();
  // Counts the tiles and the fixed layer kept in the app's budget.
  void holdInBudget();

  std::shared_ptr<DocumentView> documentView_;
  // Over the page, where the view shows (its frame is the view's bounds).
  std::shared_ptr<FixedLayerView> fixedLayer_;
  bool fixedBoxes_ = false;  // the page laid out has fixed boxes
  // The view's size the fixed layer was answered for; none when it must
  // be asked for.
  std::optional<uikit::CGSize> fixedAnsweredFor_;
  // Where the view was scrolled when the fixed layer asked for was asked.
  std::optional<uikit::CGPoint> fixedAskedAt_;
  // Holds the link controls, so that new links replace them at once.
  uikit::UIViewPtr linksView_;
  std::vector<WebPageLink> links_;
  // The drawn parts of the page and of the fixed layer whose link controls
  // are in place; none once the links changed.
  using DrawnParts = std::pair<std::vector<uikit::CGRect>, std::vector<uikit::CGRect>>;
  std::optional<DrawnParts> linksPlacedFor_;
  // The notice that the page cannot be shown, while it is shown.
  uikit::UIViewPtr notice_;
  std::vector<WebPageAnchor> anchors_;
  // The cell whose draw was asked and not answered yet, and those answered
  // since the page was laid out: not asked for again.
  std::optional<Cell> drawAsked_;
  std::set<Cell> cellsAnswered_;
  Grid answeredGrid_;  // the cells' size when those were answered
  LinkHandler linkHandler_;
  TapHandler tapHandler_;
  DrawRequest draw_;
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
