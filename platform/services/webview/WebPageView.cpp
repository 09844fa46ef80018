#include "platform/services/webview/WebPageView.h"

#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include "platform/foundation/DispatchQueue.h"
#include "platform/services/webview/wire/WebURL.h"
#include "platform/uikit/UIControl.h"
#include "platform/uikit/UIGraphics.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITapGestureRecognizer.h"

namespace services {
namespace {

// The notice that a page cannot be shown: one line of small gray text.
constexpr double kNoticeHeight = 32;
constexpr double kNoticeFontSize = 13;
constexpr double kNoticeGray = 0.4;

// The part of `row` within `drawn`, if any.
std::optional<uikit::CGRect> clipped(const uikit::CGRect& row, const uikit::CGRect& drawn) {
  const double left = std::max(row.minX(), drawn.minX());
  const double top = std::max(row.minY(), drawn.minY());
  const double right = std::min(row.maxX(), drawn.maxX());
  const double bottom = std::min(row.maxY(), drawn.maxY());
  if (right <= left || bottom <= top) return std::nullopt;
  return uikit::CGRectMake(left, top, right - left, bottom - top);
}

// The parts of a link's lines that lie within the parts `drawn`.
std::vector<uikit::CGRect> drawnRows(const WebPageLink& link, const std::vector<uikit::CGRect>& drawn) {
  std::vector<uikit::CGRect> rows;
  for (const uikit::CGRect& row : link.rows) {
    for (const uikit::CGRect& tile : drawn) {
      if (const std::optional<uikit::CGRect> part = clipped(row, tile)) rows.push_back(*part);
    }
  }
  return rows;
}

// One link of the page over the parts of its lines that are drawn: the
// control a tap and the console's "tap TITLE" find. Its frame is the first
// of those parts; a touch on any of them is inside it.
class WebLinkControl final : public uikit::UIControl {
 public:
  WebLinkControl(const WebPageLink& link, std::vector<uikit::CGRect> rows)
      : address_(link.address),
        title_(link.text),
        centre_{link.rows.front().midX(), link.rows.front().midY()},
        fixed_(link.fixed),
        rows_(std::move(rows)) {
    setFrame(rows_.front());
    const uikit::CGPoint origin = rows_.front().origin;
    for (uikit::CGRect& row : rows_) row.origin = {row.minX() - origin.x, row.minY() - origin.y};
  }
  const std::string& address() const { return address_; }
  // The centre of its first line, in page points (in the view's when fixed).
  uikit::CGPoint centre() const { return centre_; }
  bool fixed() const { return fixed_; }
  std::string describedText() const override { return title_; }
  bool pointInside(uikit::CGPoint point) const override {
    return std::any_of(rows_.begin(), rows_.end(),
                       [&](const uikit::CGRect& row) { return row.containsPoint(point); });
  }

 private:
  std::string address_;
  std::string title_;
  uikit::CGPoint centre_;
  bool fixed_;
  std::vector<uikit::CGRect> rows_;  // in the control's space
};

// What of `pieces` lies outside `cut`.
std::vector<uikit::CGRect> without(const std::vector<uikit::CGRect>& pieces, const uikit::CGRect& cut) {
  std::vector<uikit::CGRect> left;
  for (const uikit::CGRect& piece : pieces) {
    const std::optional<uikit::CGRect> inside = clipped(piece, cut);
    if (!inside) {
      left.push_back(piece);
      continue;
    }
    // The bands above and below the cut, then beside it.
    const auto keep = [&](double x, double y, double width, double height) {
      if (width > 0 && height > 0) left.push_back(uikit::CGRectMake(x, y, width, height));
    };
    keep(piece.minX(), piece.minY(), piece.size.width, inside->minY() - piece.minY());
    keep(piece.minX(), inside->maxY(), piece.size.width, piece.maxY() - inside->maxY());
    keep(piece.minX(), inside->minY(), inside->minX() - piece.minX(), inside->size.height);
    keep(inside->maxX(), inside->minY(), piece.maxX() - inside->maxX(), inside->size.height);
  }
  return left;
}

// Whether `drawn` holds all of `shown` that lies on the page (`page`).
bool covers(const uikit::CGRect& drawn, const uikit::CGRect& shown, const uikit::CGRect& page) {
  const double left = std::max(shown.minX(), page.minX());
  const double top = std::max(shown.minY(), page.minY());
  const double right = std::min(shown.maxX(), page.maxX());
  const double bottom = std::min(shown.maxY(), page.maxY());
  // The engine draws whole points: a part of a point at an edge is no gap.
  constexpr double kPoint = 1;
  if (right - left < kPoint || bottom - top < kPoint) return true;
  return drawn.minX() <= left && drawn.minY() <= top && drawn.maxX() >= right - kPoint &&
         drawn.maxY() >= bottom - kPoint;
}

}  // namespace

// The page's content: draws the drawn parts of the page, each where it lies
// on the page (the latest over the others); the link controls lie on it.
class WebPageView::DocumentView final : public uikit::UIView {
 public:
  struct Part {
    uikit::CGRect rect;
    uikit::UIImagePtr image;
    std::size_t bytes;
  };

  // Keeps `tile`, if it holds pixels, over the parts kept.
  void addTile(WebPageTile tile) {
    if (tile.pixelWidth <= 0) return;
    const std::size_t bytes = tile.rgba.size();
    auto image = std::make_shared<uikit::UIImage>(tile.pixelWidth, tile.pixelHeight, std::move(tile.rgba), tile.scale);
    parts_.push_back({tile.rect, std::move(image), bytes});
  }
  void clearTiles() { parts_.clear(); }
  bool holdsTile() const { return !parts_.empty(); }
  // Drops the parts farthest from `shown` until at most `most` are kept;
  // answers where the parts dropped lay.
  std::vector<uikit::CGRect> keepNear(const uikit::CGRect& shown, std::size_t most) {
    std::vector<uikit::CGRect> dropped;
    while (parts_.size() > most) {
      const auto farthest = std::max_element(parts_.begin(), parts_.end(), [&](const Part& a, const Part& b) {
        return distance(a.rect, shown) < distance(b.rect, shown);
      });
      dropped.push_back(farthest->rect);
      parts_.erase(farthest);
    }
    return dropped;
  }
  std::size_t bytes() const {
    std::size_t sum = 0;
    for (const Part& part : parts_) sum += part.bytes;
    return sum;
  }
  // The parts of the page drawn.
  std::vector<uikit::CGRect> drawnRects() const {
    std::vector<uikit::CGRect> rects;
    for (const Part& part : parts_) rects.push_back(part.rect);
    return rects;
  }

  // Each part is drawn only where no later part lies: text drawn twice
  // over itself would blend its edges darker.
  void drawRect(const uikit::CGRect&) override {
    uikit::CGContext* context = uikit::UIGraphicsGetCurrentContext();
    if (!context) return;
    for (std::size_t i = 0; i < parts_.size(); ++i) {
      std::vector<uikit::CGRect> uncovered{parts_[i].rect};
      for (std::size_t later = i + 1; later < parts_.size(); ++later) uncovered = without(uncovered, parts_[later].rect);
      for (const uikit::CGRect& piece : uncovered) {
        context->saveGState();
        context->clipToRect(piece);
        context->drawImage(*parts_[i].image, parts_[i].rect);
        context->restoreGState();
      }
    }
  }

 private:
  // How far apart two rectangles' centres lie, in points.
  static double distance(const uikit::CGRect& a, const uikit::CGRect& b) {
    return std::hypot(a.midX() - b.midX(), a.midY() - b.midY());
  }

  std::vector<Part> parts_;
};

// The boxes fixed in the view, drawn for it as it is, over the page's
// tiles; the controls of their links lie on it. Touches elsewhere reach the
// page below.
class WebPageView::FixedLayerView final : public uikit::UIView {
 public:
  FixedLayerView() { setBackgroundColor(uikit::UIColor::clearColor()); }

  // `tile`, if it holds pixels, its rectangle in the view's points.
  void show(WebPageTile tile) {
    clear();
    if (tile.pixelWidth <= 0) return;
    bytes_ = tile.rgba.size();
    image_ = std::make_shared<uikit::UIImage>(tile.pixelWidth, tile.pixelHeight, std::move(tile.rgba), tile.scale);
    rect_ = tile.rect;
  }
  void clear() {
    image_.reset();
    bytes_ = 0;
  }
  std::size_t bytes() const { return bytes_; }
  // Where it is drawn, in the view's points; none when it is not.
  std::vector<uikit::CGRect> drawnRects() const {
    return image_ ? std::vector<uikit::CGRect>{rect_} : std::vector<uikit::CGRect>{};
  }
  void setLinks(uikit::UIViewPtr links) {
    if (links_) links_->removeFromSuperview();
    links_ = std::move(links);
    links_->setFrame(bounds());
    addSubview(links_);
  }

  void layoutSubviews() override {
    if (links_) links_->setFrame(bounds());
  }

  void drawRect(const uikit::CGRect&) override {
    uikit::CGContext* context = uikit::UIGraphicsGetCurrentContext();
    if (context && image_) context->drawImage(*image_, rect_);
  }
  std::shared_ptr<uikit::UIView> hitTest(uikit::CGPoint point) override {
    std::shared_ptr<uikit::UIView> hit = UIView::hitTest(point);
    return hit.get() == this || hit == links_ ? nullptr : hit;
  }

 private:
  uikit::UIImagePtr image_;
  uikit::CGRect rect_{};
  std::size_t bytes_ = 0;
  uikit::UIViewPtr links_;
};

WebPageView::WebPageView()
    : documentView_(std::make_shared<DocumentView>()),
      fixedLayer_(std::make_shared<FixedLayerView>()),
      linksView_(std::make_shared<uikit::UIView>()) {
  documentView_->setBackgroundColor(uikit::UIColor::clearColor());
  addSubview(documentView_);
  addSubview(fixedLayer_);
  documentView_->addSubview(linksView_);
  // A tap on the page where no link or control lies is the page's too.
  auto tap = std::make_shared<uikit::UITapGestureRecognizer>();
  tap->addTarget(this, whileAlive([this](uikit::UIGestureRecognizer& recognizer) {
                   if (mode_ != Mode::Page || !tapHandler_) return;
                   const uikit::CGPoint point = recognizer.locationInView(documentView_.get());
                   placeForTap();
                   tapHandler_(point);
                 }));
  documentView_->addGestureRecognizer(tap);
}

WebPageView::~WebPageView() = default;

void WebPageView::setRequests(DrawRequest draw, ViewportRequest layOut) {
  draw_ = std::move(draw);
  layOut_ = std::move(layOut);
}

WebPageViewport WebPageView::viewport() const {
  const uikit::CGRect b = bounds();
  // No taller than a cell: the page program draws its view whole.
  return {b.size.width, std::min(b.size.height, grid().height), b.origin.x, b.origin.y,
          uikit::UIScreen::mainScreen().scale()};
}

void WebPageView::showPage(WebPageLaidOut page) {
  mode_ = Mode::Page;
  requestEnded();
  if (!page.navigation) page.navigation.emplace();
  lay(std::move(page));
  setContentOffset({0, 0});
}

void WebPageView::updatePage(WebPageLaidOut page) {
  layingOut_ = false;
  if (mode_ == Mode::Page) lay(std::move(page));
}

void WebPageView::lay(WebPageLaidOut page) {
  laidOutWidth_ = bounds().size.width;
  documentView_->setFrame({{0, 0}, page.contentSize});
  if (page.navigation) showNavigation(std::move(*page.navigation));
  // Laid out anew, the parts drawn before are the old page's: the reply's
  // own part takes their place. Off screen, a layout without a drawing
  // keeps the last ones for the way back.
  fixedBoxes_ = page.fixedLayer;
  if (holdsTiles_ || page.tile.pixelWidth > 0) {
    cellsAnswered_.clear();
    documentView_->clearTiles();
    dropFixedLayer();
    keepTile(std::move(page.tile));
  }
  placeLinks();
  linksView_->setFrame({{0, 0}, page.contentSize});
  removeNotice();
  setContentSize(page.contentSize);
  setNeedsLayout();
}

void WebPageView::showTile(WebPageTile tile) {
  drawing_ = false;
  if (const std::optional<uikit::CGPoint> at = std::exchange(fixedAskedAt_, std::nullopt)) {
    fixedAnsweredFor_ = bounds().size;
    if (mode_ != Mode::Page) return;
    // From the page's points to the view's, as it was scrolled when asked.
    tile.rect.origin = {tile.rect.minX() - at->x, tile.rect.minY() - at->y};
    showFixedLayer(std::move(tile));
    drawIfNeeded();
    return;
  }
  if (const std::optional<Cell> asked = std::exchange(drawAsked_, std::nullopt); asked && grid() == answeredGrid_) {
    cellsAnswered_.insert(*asked);
  }
  if (mode_ != Mode::Page) return;
  keepTile(std::move(tile));
  drawIfNeeded();
}

void WebPageView::keepTile(WebPageTile tile) {
  gaveBackTile_ = false;
  const bool held = documentView_->holdsTile();
  documentView_->addTile(std::move(tile));
  // A cell whose tile went may be asked for again.
  for (const uikit::CGRect& dropped : documentView_->keepNear(bounds(), kKeptTiles)) {
    const Grid cells = grid();
    std::erase_if(cellsAnswered_, [&](const Cell& cell) { return clipped(rectOf(cell, cells), dropped).has_value(); });
  }
  if (documentView_->holdsTile()) {
    holdInBudget();
  } else if (held) {
    WebPageTileBudget::shared().released(*this);
  }
  placeLinks();
}

void WebPageView::holdInBudget() {
  // The budget may take other views' parts back, never this one.
  WebPageTileBudget::shared().hold(std::shared_ptr<WebPageTileBudget::Holder>(shared_from_this(), this),
                                   documentView_->bytes() + fixedLayer_->bytes());
}

bool WebPageView::needsFixedLayer() const {
  const uikit::CGSize size = bounds().size;
  return fixedBoxes_ && size.width > 0 && size.height > 0 && fixedAnsweredFor_ != size;
}

void WebPageView::askForFixedLayer() {
  drawing_ = true;
  fixedAskedAt_ = contentOffset();
  draw_({viewport(), WebPageLayer::Fixed});
}

void WebPageView::showFixedLayer(WebPageTile tile) {
  fixedLayer_->show(std::move(tile));
  if (documentView_->holdsTile()) holdInBudget();
  placeLinks();
}

void WebPageView::dropFixedLayer() {
  fixedLayer_->clear();
  fixedAnsweredFor_.reset();
}

void WebPageView::dropTile() {
  cellsAnswered_.clear();
  dropFixedLayer();
  if (!documentView_->holdsTile()) return;
  documentView_->clearTiles();
  WebPageTileBudget::shared().released(*this);
  placeLinks();
}

void WebPageView::giveBackTile() {
  documentView_->clearTiles();
  dropFixedLayer();
  gaveBackTile_ = true;
  cellsAnswered_.clear();
  placeLinks();
}

void WebPageView::lookedAt() {
  if (!std::exchange(gaveBackTile_, false)) return;
  drawIfNeeded();
}

void WebPageView::drawRect(const uikit::CGRect& rect) {
  UIScrollView::drawRect(rect);
  if (documentView_->holdsTile()) {
    WebPageTileBudget::shared().seen(*this);
    return;
  }
  if (!gaveBackTile_) return;
  // Asked for after the screen is drawn: the request may start a load,
  // which the delegate hears.
  foundation::DispatchQueue::main()->async(whileAlive([this] { lookedAt(); }));
}

void WebPageView::holdTiles(bool hold) {
  holdsTiles_ = hold;
  if (hold) {
    gaveBackTile_ = false;
    lookedAgain_ = true;
    drawIfNeeded();
  } else {
    // The drawn part stays, within the app's budget, so the frame after a
    // back shows the page as it was. The frames it came in were made on the
    // page channels' reading threads, whose memory arenas keep what is
    // freed: a screen left hands it back to the system, or every view once
    // shown would keep a few megabytes after it.
    malloc_trim(0);
  }
}

void WebPageView::placeForTap() {
  // The fixed layer drawn anew where the view is scrolled puts the page
  // there in its program too, so a tap on a fixed box lands on it.
  if (fixedBoxes_ && !drawing_ && draw_) askForFixedLayer();
}

void WebPageView::layOutAnew() {
  if (mode_ != Mode::Page || layingOut_ || !layOut_) return;
  layingOut_ = true;
  layOut_(viewport());
}

void WebPageView::requestEnded() {
  drawing_ = false;
  layingOut_ = false;
  drawAsked_.reset();
  fixedAskedAt_.reset();
}

WebPageView::Grid WebPageView::grid() const {
  const uikit::CGSize size = bounds().size;
  const double scale = uikit::UIScreen::mainScreen().scale();
  // No taller than the most pixels the engine draws in one part, so a
  // cell's answer covers it.
  const double mostHeight =
      std::floor(static_cast<double>(WebPageWireLimits::kMostTilePixels) / (size.width * scale * scale));
  return {size.width, std::max(1.0, std::min(size.height, mostHeight))};
}

void WebPageView::scrollToFragment(const std::string& fragment) {
  const auto named = [this](const std::string& name) {
    return std::find_if(anchors_.begin(), anchors_.end(), [&](const WebPageAnchor& a) { return a.name == name; });
  };
  auto anchor = named(fragment);
  if (anchor == anchors_.end()) anchor = named(percentDecoded(fragment));
  setContentOffset(anchor == anchors_.end() ? uikit::CGPoint{0, 0} : clampedOffset(anchor->origin));
}

void WebPageView::showCannotShow() {
  // A page set aside keeps its place under the notice and asks to draw when
  // looked at again, not at once: a load of it that failed is not tried
  // again until the person looks again.
  const bool setAside = mode_ == Mode::SetAside;
  if (!setAside) mode_ = Mode::Notice;
  lookedAgain_ = false;
  requestEnded();
  showNavigation({});
  removeNotice();
  dropTile();
  placeLinks();
  auto notice = std::make_shared<uikit::UILabel>();
  notice->setText(kCannotShowNotice);
  notice->setFont(uikit::UIFont::systemFontOfSize(kNoticeFontSize));
  notice->setTextColor(uikit::UIColor::colorWithWhite(kNoticeGray, 1));
  notice->setTextAlignment(uikit::NSTextAlignment::Center);
  documentView_->addSubview(notice);
  notice_ = notice;
  layOutNotice();
  if (!setAside) setContentOffset({0, 0});
}

bool WebPageView::showsCannotShow() const {
  return mode_ == Mode::Notice || (mode_ == Mode::SetAside && notice_ != nullptr);
}

void WebPageView::layOutNotice() {
  // A view not laid out yet (a load failing before its screen's first
  // layout) has no size: the notice takes the one it gets later.
  const uikit::CGSize size = bounds().size;
  if (mode_ == Mode::SetAside) {
    // Over the page's place, where the view is scrolled.
    notice_->setFrame({contentOffset(), {size.width, kNoticeHeight}});
    return;
  }
  documentView_->setFrame({{0, 0}, size});
  notice_->setFrame(uikit::CGRectMake(0, 0, size.width, kNoticeHeight));
  setContentSize(size);
}

void WebPageView::setAside() {
  mode_ = Mode::SetAside;
  requestEnded();
  lookedAgain_ = true;
  showNavigation({});
  removeNotice();
  dropTile();
  placeLinks();
}

void WebPageView::layoutSubviews() {
  UIScrollView::layoutSubviews();
  fixedLayer_->setFrame(bounds());
  if (mode_ == Mode::Notice || (mode_ == Mode::SetAside && notice_ != nullptr)) layOutNotice();
  if (mode_ == Mode::SetAside) drawIfNeeded();
  if (mode_ != Mode::Page) return;
  if (bounds().size.width != laidOutWidth_ && bounds().size.width > 0 && !layingOut_ && layOut_) {
    layingOut_ = true;
    layOut_(viewport());
    return;
  }
  drawIfNeeded();
}

void WebPageView::contentOffsetDidChange() {
  UIScrollView::contentOffsetDidChange();
  // The fixed layer stays where the view shows; the page moves under it.
  fixedLayer_->setFrame(bounds());
  gaveBackTile_ = false;
  lookedAgain_ = true;
  drawIfNeeded();
}

void WebPageView::drawIfNeeded() {
  if (!holdsTiles_ || drawing_ || !draw_) return;
  // A page set aside asks once each time it is looked at: a load of it
  // that failed is not tried again until the person looks again.
  if (mode_ == Mode::SetAside && std::exchange(lookedAgain_, false)) {
    drawing_ = true;
    draw_({viewport(), WebPageLayer::Page});
    return;
  }
  if (mode_ != Mode::Page || gaveBackTile_ || layingOut_) return;
  // Cells of another size (the view's height changed) name other places:
  // the tiles drawn stay, the cells answered go.
  if (const Grid cells = grid(); cells != answeredGrid_) {
    cellsAnswered_.clear();
    answeredGrid_ = cells;
  }
  if (needsFixedLayer()) return askForFixedLayer();
  if (const std::optional<Cell> cell = cellToDraw()) askToDraw(*cell);
}

std::optional<WebPageView::Cell> WebPageView::cellToDraw() const {
  const Grid cells = grid();
  const uikit::CGRect shown = bounds();
  if (cells.width <= 0 || shown.size.height <= 0) return std::nullopt;
  // The page's backgrounds fill the view even below a short page.
  const uikit::CGRect page = documentView_->frame();
  const uikit::CGRect drawable{{0, 0},
                               {std::max(page.size.width, shown.size.width),
                                std::max(page.size.height, shown.size.height)}};
  const std::vector<uikit::CGRect> drawn = documentView_->drawnRects();
  const int firstColumn = static_cast<int>(std::floor(std::max(0.0, shown.minX()) / cells.width));
  const int firstRow = static_cast<int>(std::floor(std::max(0.0, shown.minY()) / cells.height));
  for (int row = firstRow; row * cells.height < shown.maxY(); ++row) {
    for (int column = firstColumn; column * cells.width < shown.maxX(); ++column) {
      const Cell cell{column, row};
      if (cellsAnswered_.contains(cell)) continue;
      const std::optional<uikit::CGRect> part = clipped(rectOf(cell, cells), shown);
      if (!part || std::any_of(drawn.begin(), drawn.end(),
                               [&](const uikit::CGRect& tile) { return covers(tile, *part, drawable); })) {
        continue;
      }
      return cell;
    }
  }
  return std::nullopt;
}

uikit::CGRect WebPageView::rectOf(const Cell& cell, const Grid& cells) {
  return uikit::CGRectMake(cell.first * cells.width, cell.second * cells.height, cells.width, cells.height);
}

void WebPageView::askToDraw(const Cell& cell) {
  const uikit::CGRect rect = rectOf(cell, grid());
  drawing_ = true;
  drawAsked_ = cell;
  draw_({{rect.size.width, rect.size.height, rect.minX(), rect.minY(), uikit::UIScreen::mainScreen().scale()},
         WebPageLayer::Page});
}

void WebPageView::removeNotice() {
  if (notice_) notice_->removeFromSuperview();
  notice_.reset();
}

void WebPageView::showNavigation(WebPageNavigation navigation) {
  anchors_ = std::move(navigation.anchors);
  links_ = std::move(navigation.links);
  linksPlacedFor_.reset();
}

void WebPageView::placeLinks() {
  const std::vector<uikit::CGRect> drawn = documentView_->drawnRects();
  const std::vector<uikit::CGRect> fixedDrawn = fixedLayer_->drawnRects();
  if (linksPlacedFor_ == DrawnParts{drawn, fixedDrawn}) return;
  linksPlacedFor_ = DrawnParts{drawn, fixedDrawn};
  auto links = std::make_shared<uikit::UIView>();
  auto fixedLinks = std::make_shared<uikit::UIView>();
  const auto tapped = whileAlive([this](uikit::UIControl& sender) {
    // The handler may replace the links: it gets copies, not the control's.
    const auto& control = static_cast<WebLinkControl&>(sender);
    const std::string address = control.address();
    uikit::CGPoint centre = control.centre();
    if (control.fixed()) centre = {centre.x + contentOffset().x, centre.y + contentOffset().y};
    placeForTap();
    if (linkHandler_) linkHandler_(address, centre);
  });
  for (const WebPageLink& link : links_) {
    std::vector<uikit::CGRect> rows = drawnRows(link, link.fixed ? fixedDrawn : drawn);
    if (rows.empty()) continue;
    auto control = std::make_shared<WebLinkControl>(link, std::move(rows));
    control->addTarget(nullptr, tapped, uikit::UIControlEventTouchUpInside);
    (link.fixed ? fixedLinks : links)->addSubview(control);
  }
  fixedLayer_->setLinks(std::move(fixedLinks));
  linksView_->removeFromSuperview();
  linksView_ = std::move(links);
  linksView_->setFrame({{0, 0}, documentView_->frame().size});
  documentView_->insertSubview(linksView_, 0);
}

}  // namespace services
