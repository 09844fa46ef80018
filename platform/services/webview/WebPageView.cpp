#include "platform/services/webview/WebPageView.h"

#include <algorithm>
#include <vector>

#include "platform/uikit/UIControl.h"
#include "platform/uikit/UIGraphics.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIScreen.h"

namespace services {
namespace {

// The line closing a page that lost a part to its limits.
constexpr double kCutNoticeHeight = 32;
constexpr double kNoticeFontSize = 13;
constexpr double kNoticeGray = 0.4;
constexpr double kCutLineHeight = 1;

// One link of the page over its lines: the control a tap and the console's
// "tap TITLE" find. Its frame is the link's first line; a touch on any of
// its lines is inside it.
class WebLinkControl final : public uikit::UIControl {
 public:
  WebLinkControl(std::string title, std::vector<uikit::CGRect> rows) : title_(std::move(title)), rows_(std::move(rows)) {
    setFrame(rows_.front());
    const uikit::CGPoint origin = rows_.front().origin;
    for (uikit::CGRect& row : rows_) row.origin = {row.minX() - origin.x, row.minY() - origin.y};
  }
  std::string describedText() const override { return title_; }
  bool pointInside(uikit::CGPoint point) const override {
    return std::any_of(rows_.begin(), rows_.end(),
                       [&](const uikit::CGRect& row) { return row.containsPoint(point); });
  }

 private:
  std::string title_;
  std::vector<uikit::CGRect> rows_;  // in the control's space
};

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

// The page's content: draws the drawn part of the page; the link controls
// lie on it.
class WebPageView::DocumentView final : public uikit::UIView {
 public:
  void setTile(const WebPageTile& tile) {
    rect_ = tile.rect;
    image_ = tile.pixelWidth > 0 ? std::make_shared<uikit::UIImage>(tile.pixelWidth, tile.pixelHeight, tile.rgba,
                                                                    tile.scale)
                                 : nullptr;
  }
  void clearTile() { image_.reset(); }
  // The part of the page drawn (empty when none).
  uikit::CGRect drawnRect() const { return image_ ? rect_ : uikit::CGRect{}; }

  void drawRect(const uikit::CGRect&) override {
    uikit::CGContext* context = uikit::UIGraphicsGetCurrentContext();
    if (context && image_) context->drawImage(*image_, rect_);
  }

 private:
  uikit::CGRect rect_{};
  uikit::UIImagePtr image_;
};

WebPageView::WebPageView() : documentView_(std::make_shared<DocumentView>()) {
  documentView_->setBackgroundColor(uikit::UIColor::clearColor());
  addSubview(documentView_);
}

WebPageView::~WebPageView() = default;

void WebPageView::setRequests(ViewportRequest draw, ViewportRequest layOut) {
  draw_ = std::move(draw);
  layOut_ = std::move(layOut);
}

WebPageViewport WebPageView::viewport() const {
  const uikit::CGRect b = bounds();
  return {b.size.width, b.size.height, b.origin.x, b.origin.y, uikit::UIScreen::mainScreen().scale()};
}

void WebPageView::showPage(const WebPageLaidOut& page) {
  shown_ = true;
  drawing_ = false;
  layingOut_ = false;
  lay(page);
  setContentOffset({0, 0});
}

void WebPageView::updatePage(const WebPageLaidOut& page) {
  layingOut_ = false;
  if (shown_) lay(page);
}

void WebPageView::lay(const WebPageLaidOut& page) {
  laidOutWidth_ = bounds().size.width;
  documentView_->setFrame({{0, 0}, page.contentSize});
  if (holdsTiles_) {
    documentView_->setTile(page.tile);
  } else {
    documentView_->clearTile();
  }
  showLinks(page);
  setContentSize(page.cut ? showCutNotice(page.contentSize) : page.contentSize);
  setNeedsLayout();
}

void WebPageView::showTile(WebPageTile tile) {
  drawing_ = false;
  if (!shown_ || !holdsTiles_) return;
  documentView_->setTile(tile);
  drawIfNeeded();
}

void WebPageView::holdTiles(bool hold) {
  holdsTiles_ = hold;
  if (hold) {
    drawIfNeeded();
  } else {
    documentView_->clearTile();
  }
}

void WebPageView::showCannotShow() {
  shown_ = false;
  drawing_ = false;
  layingOut_ = false;
  for (const auto& old : std::vector<uikit::UIViewPtr>(documentView_->subviews())) old->removeFromSuperview();
  documentView_->clearTile();
  const uikit::CGSize size = bounds().size;
  documentView_->setFrame({{0, 0}, size});
  auto notice = std::make_shared<uikit::UILabel>();
  notice->setText(kCannotShowNotice);
  notice->setFont(uikit::UIFont::systemFontOfSize(kNoticeFontSize));
  notice->setTextColor(uikit::UIColor::colorWithWhite(kNoticeGray, 1));
  notice->setTextAlignment(uikit::NSTextAlignment::Center);
  notice->setFrame(uikit::CGRectMake(0, 0, size.width, kCutNoticeHeight));
  documentView_->addSubview(notice);
  setContentSize(size);
  setContentOffset({0, 0});
}

void WebPageView::layoutSubviews() {
  UIScrollView::layoutSubviews();
  if (!shown_) return;
  if (bounds().size.width != laidOutWidth_ && bounds().size.width > 0 && !layingOut_ && layOut_) {
    layingOut_ = true;
    layOut_(viewport());
    return;
  }
  drawIfNeeded();
}

void WebPageView::contentOffsetDidChange() {
  UIScrollView::contentOffsetDidChange();
  drawIfNeeded();
}

void WebPageView::drawIfNeeded() {
  if (!shown_ || !holdsTiles_ || drawing_ || layingOut_ || !draw_) return;
  // The page's backgrounds fill the view even below a short page.
  const uikit::CGRect page = documentView_->frame();
  const uikit::CGRect drawable{{0, 0},
                               {std::max(page.size.width, bounds().size.width),
                                std::max(page.size.height, bounds().size.height)}};
  if (covers(documentView_->drawnRect(), bounds(), drawable)) return;
  drawing_ = true;
  draw_(viewport());
}

uikit::CGSize WebPageView::showCutNotice(const uikit::CGSize& pageSize) {
  const auto gray = uikit::UIColor::colorWithWhite(kNoticeGray, 1);
  auto line = std::make_shared<uikit::UIView>();
  line->setBackgroundColor(gray);
  line->setFrame(uikit::CGRectMake(0, pageSize.height, pageSize.width, kCutLineHeight));
  auto notice = std::make_shared<uikit::UILabel>();
  notice->setText(kCutNotice);
  notice->setFont(uikit::UIFont::systemFontOfSize(kNoticeFontSize));
  notice->setTextColor(gray);
  notice->setTextAlignment(uikit::NSTextAlignment::Center);
  notice->setFrame(uikit::CGRectMake(0, pageSize.height + kCutLineHeight, pageSize.width, kCutNoticeHeight));
  documentView_->addSubview(line);
  documentView_->addSubview(notice);
  return {pageSize.width, pageSize.height + kCutLineHeight + kCutNoticeHeight};
}

void WebPageView::showLinks(const WebPageLaidOut& page) {
  for (const auto& old : std::vector<uikit::UIViewPtr>(documentView_->subviews())) old->removeFromSuperview();
  const std::weak_ptr<uikit::UIView> weak = weak_from_this();
  for (const WebPageLink& link : page.links) {
    if (link.rows.empty()) continue;
    auto control = std::make_shared<WebLinkControl>(link.text, link.rows);
    control->addTarget(nullptr, [weak, address = link.address](uikit::UIControl&) {
      const auto self = std::static_pointer_cast<WebPageView>(weak.lock());
      if (self && self->linkHandler_) self->linkHandler_(address);
    }, uikit::UIControlEventTouchUpInside);
    documentView_->addSubview(control);
  }
}

}  // namespace services
