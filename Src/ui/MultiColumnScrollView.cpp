/*
 * Builds a tab bar of title buttons over a paged container and keeps the two on the same column.
 * drawNowWithTotalPageNums makes both scroll views, the indicator and the buttons, then selects
 * the start column. After that a tap, a call from the owner and a finished swipe all go through
 * tabBarBtnHandle, which records the current tag, recolours the titles and moves the indicator.
 * The paths meet again in drawContentViewWithIndex, which asks the delegate for the page view and
 * places it. The shared state is tabBarLastBtnTag, the column index plus kTabTagBase, so column 2
 * is held as 12.
 */
#include "Src/ui/MultiColumnScrollView.h"

#include <algorithm>
#include <cmath>

#include "Src/ui/UIScrollViewDovrel.h"
#include "Src/ui/UIViewTarenSize.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UISlider.h"

namespace {

using uikit::CGRectMake;

// Takes channels from 0 to 255 and always makes an opaque colour. Dividing by 255.0 keeps the
// fraction, where an integer division would turn every value below 255 into 0.
uikit::UIColorPtr rgb(int r, int g, int b) { return uikit::UIColor::colorWithRed(r / 255.0, g / 255.0, b / 255.0, 1); }

// The phone's default colours of the titles, the pill and the lines.
uikit::UIColorPtr titleNormalColor() { return rgb(202, 40, 55); }
uikit::UIColorPtr bottomLineColor() { return rgb(220, 220, 220); }
uikit::UIColorPtr padBottomLineColor() { return rgb(255, 121, 0); }
uikit::UIColorPtr underlineColor() { return rgb(255, 83, 83); }
uikit::UIColorPtr padBarColor() { return rgb(202, 40, 55); }

bool isPad() { return uikit::UIDevice::currentDevice().userInterfaceIdiom() == uikit::UIUserInterfaceIdiom::Pad; }

}  // namespace

MultiColumnScrollView::MultiColumnScrollView(const uikit::CGRect& frame) : uikit::UIView(frame) { setUp(); }

// Only fills in defaults, so the owner can replace them between construction and drawing. The two
// title colours are read again at each selection; the tab bar, bottom line and separator colours
// are read only when those views are made.
void MultiColumnScrollView::setUp() {
  setBackgroundColor(uikit::UIColor::clearColor());
  tabBarBackgroundColor = uikit::UIColor::clearColor();
  tabBarScrollViewWidth = static_cast<float>(uikit::UIScreen::mainScreen().bounds().size.width);
  tabBarBtnFontNormalColor = titleNormalColor();
  tabBarBtnFontHoverColor = uikit::UIColor::whiteColor();
  bottomLineViewColor = isPad() ? padBottomLineColor() : bottomLineColor();
  lineColorThatBetweenTabBtn = uikit::UIColor::clearColor();
}

// Works from the layout fields alone, so it can be called before anything is drawn. It matches the
// container height that drawNowWithTotalPageNums computes: a view 500 high with a 44 high tab bar
// at y 0 and an offset of 6 gives 450.
float MultiColumnScrollView::getContainerScrollHeight() const {
  return static_cast<float>(TarenSize::height(*this)) - tabBarBtnHeight - containerScrollViewOffsetYWithTabBar -
         tabBarScrollViewY;
}

std::shared_ptr<uikit::UIScrollView> MultiColumnScrollView::drawScrollViewWithFrame(const uikit::CGRect& frame,
                                                                                   float contentWidth,
                                                                                   bool pageEnable) {
  auto scroll = std::make_shared<uikit::UIScrollView>(frame);
  scroll->setPagingEnabled(pageEnable);
  dovrel::setContentWidth(*scroll, contentWidth);
  scroll->setShowsHorizontalScrollIndicator(false);
  // shared_from_this needs a shared_ptr that already owns this widget, so this cannot run from the
  // constructor. Both scroll views get the same delegate, which is why
  // scrollViewDidEndDecelerating checks which one it was called for.
  scroll->setDelegate(std::dynamic_pointer_cast<uikit::UIScrollViewDelegate>(shared_from_this()));
  return scroll;
}

void MultiColumnScrollView::drawNowWithTotalPageNums(int count, int startIndex) {
  const double width = TarenSize::width(*this);
  // Whole-point widths keep the titles edge to edge without fractions. A width of 93.75 becomes
  // 93, and four titles then give the tab bar a content width of 372. This must come before the
  // content width, the indicator and the buttons are computed from it.
  tabBarBtnWidth = std::floor(tabBarBtnWidth);
  addSubview(std::make_shared<uikit::UILabel>(uikit::CGRect{}));
  subviews().back()->setHidden(true);
  totalPage = count;

  tabBarScrollView = drawScrollViewWithFrame(CGRectMake(tabBarScrollViewX, tabBarScrollViewY, width, tabBarBtnHeight),
                                             tabBarBtnWidth * static_cast<float>(count), false);
  tabBarScrollView->setBackgroundColor(tabBarBackgroundColor);
  // The container fills what is left below the tab bar and the owner's gap, and its content is one
  // view width per column, so page i starts at i * width.
  const double containerTop = TarenSize::bottom(*tabBarScrollView) + containerScrollViewOffsetYWithTabBar;
  containerScrollView = drawScrollViewWithFrame(CGRectMake(0, containerTop, width, TarenSize::height(*this) - containerTop),
                                                static_cast<float>(count * width), true);
  containerScrollView->setBounces(false);
  containerScrollView->setContentOffset({0, 0});
  addSubview(tabBarScrollView);
  addSubview(containerScrollView);

  const double lineHeight = isPad() ? kPadLineWidth : kBottomLineHeight;
  // On a phone the line starts half a point above the tab bar's bottom edge and ends on it. On a
  // tablet the offset is -1 + 1, so the line lies just below the bar.
  bottomLineView = std::make_shared<uikit::UIView>(
      CGRectMake(0, TarenSize::bottom(*tabBarScrollView) - 1 + lineHeight, width, lineHeight));
  bottomLineView->setBackgroundColor(bottomLineViewColor);
  addSubview(bottomLineView);

  // The indicator comes before the buttons because on a phone makeIndicator also computes
  // tabBarBtnX, where the first button is placed.
  resetHoverViewWithView(makeIndicator(count));
  drawTabBarBtnNow();

  // A start index at or past the count falls back to the first column: with 3 columns, 5 becomes 0
  // while 2 stays 2.
  const int start = startIndex < count ? startIndex : 0;
  // The first selection is not animated and sends no click report. The delegate gets only the call
  // below, with isInit true, before it is asked for the start page's view.
  tabBarBtnHandle(static_cast<unsigned long>(start + kTabTagBase), false);
  if (auto d = delegate()) d->multiColumnScrollViewAndContainerScrollViewDidGoToIndexAndIsInit(*this, start, true);
  drawContentViewWithIndex(start);
  // Jumps straight to the start page. With pages 320 wide, column 2 lies at offset 640; column 0
  // needs no move because the offset was set to 0 above.
  if (start >= 1) dovrel::setContentOffsetLeft(*containerScrollView, start * TarenSize::width(*containerScrollView));
}

// On a tablet the indicator is a bar under the first title and the titles
// start where the owner put them. The phone's indicators: the titles are
// centred in a tab bar they fit in (titles wider than the bar start at its
// left edge, where scrolling can reach them), and the indicator is an
// underline (type 1) or a filled pill inside a frame around all titles.
uikit::UIViewPtr MultiColumnScrollView::makeIndicator(int count) {
  if (isPad()) {
    auto bar = std::make_shared<uikit::UIView>(
        CGRectMake(0, tabBarBtnHeight - kPadBarHeight, tabBarBtnWidth, kPadBarHeight));
    bar->setBackgroundColor(padBarColor());
    return bar;
  }
  const double barWidth = TarenSize::width(*tabBarScrollView);
  const double barHeight = TarenSize::height(*tabBarScrollView);
  // Half of the free room goes to the left of the titles. In a bar 320 wide, two titles of 100
  // start at 60, while four would give -40 and are held at 0.
  tabBarBtnX = static_cast<float>(std::max(0.0, std::floor((barWidth - count * tabBarBtnWidth) * 0.5)));
  if (type == kUnderlineType) {
    auto underline = std::make_shared<uikit::UIView>(
        CGRectMake(tabBarBtnX + kUnderlineInset, barHeight - kUnderlineHeight, tabBarBtnWidth - 2 * kUnderlineInset,
                   kUnderlineHeight));
    underline->setBackgroundColor(underlineColor());
    underline->setClipsToBounds(true);
    return underline;
  }
  // The pill is centred in the bar's height: in a bar 44 high, a pill 28 high starts at 8. The
  // frame then starts at 6 and is 32 high, and its corner radius grows by the same margin so that
  // both curves run parallel.
  auto pill = std::make_shared<uikit::UIView>(
      CGRectMake(tabBarBtnX, (barHeight - kPillHeight) * 0.5, tabBarBtnWidth, kPillHeight));
  pill->setBackgroundColor(tabBarBtnFontNormalColor);
  pill->layer()->setCornerRadius(kPillCornerRadius);
  pill->setClipsToBounds(true);
  auto frame = std::make_shared<uikit::UIView>(
      CGRectMake(TarenSize::left(*pill) - kPillFrameMargin, TarenSize::top(*pill) - kPillFrameMargin,
                 tabBarBtnWidth * count + 2 * kPillFrameMargin, kPillHeight + 2 * kPillFrameMargin));
  frame->setBackgroundColor(uikit::UIColor::clearColor());
  frame->layer()->setCornerRadius(kPillCornerRadius + kPillFrameMargin);
  frame->layer()->setBorderWidth(1);
  frame->layer()->setBorderColor(tabBarBtnFontNormalColor);
  frame->setClipsToBounds(true);
  // The frame covers all the titles, so it must not take touches meant for the buttons.
  frame->setUserInteractionEnabled(false);
  tabBarScrollView->addSubview(frame);
  return pill;
}

uikit::UIViewPtr MultiColumnScrollView::hitTest(uikit::CGPoint point) {
  uikit::UIViewPtr hit = UIView::hitTest(point);
  // The container is null until the widget is drawn. A hit of null casts to null as well, so a
  // touch that finds no view leaves scrolling on.
  if (containerScrollView) containerScrollView->setScrollEnabled(!dynamic_cast<uikit::UISlider*>(hit.get()));
  return hit;
}

// Needs tabBarScrollView, so it can be called only once drawing has made it. The view goes behind
// the buttons, so a filled pill does not hide the titles, and it takes no touches. A former
// indicator is removed first, which leaves one at a time.
void MultiColumnScrollView::resetHoverViewWithView(const uikit::UIViewPtr& view) {
  view->setUserInteractionEnabled(false);
  if (hoverView) hoverView->removeFromSuperview();
  hoverView = view;
  tabBarScrollView->addSubview(view);
  tabBarScrollView->sendSubviewToBack(view);
}

void MultiColumnScrollView::drawTabBarBtnNow() {
  if (totalPage < 1) return;
  const auto d = delegate();
  double x = tabBarBtnX;
  for (int i = 0; i < totalPage; ++i) {
    const std::string title = d ? d->multiColumnScrollViewStringForTabBtnAtIndex(*this, i) : std::string();
    // Drops the fraction that an owner's tabBarBtnX may carry on a tablet; on a phone the start is
    // already whole.
    x = std::trunc(x);
    auto button = std::make_shared<uikit::UIButton>(CGRectMake(x, 0, tabBarBtnWidth, tabBarBtnHeight));
    button->setBackgroundImage(tabBarBtnNormalImage, uikit::UIControlStateNormal);
    // The target is set on a UIButton only, so the static cast of the sender holds.
    button->addTarget(this, whileAlive([this](uikit::UIControl& sender) {
                        tabBarButtonClicked(std::static_pointer_cast<uikit::UIButton>(sender.shared_from_this()));
                      }),
                      uikit::UIControlEventTouchDown);
    button->setTag(i + kTabTagBase);
    button->setTitle(title, uikit::UIControlStateNormal);
    button->setTitleColor(tabBarBtnFontNormalColor, uikit::UIControlStateNormal);
    button->titleLabel()->setFont(uikit::UIFont::fontWithName(kTitleFontName, tabBarBtnFontSize));
    button->titleLabel()->setLineBreakMode(uikit::NSLineBreakMode::ByTruncatingHead);
    tabBarScrollView->addSubview(button);
    if (i < totalPage - 1) {
      // Zero wide on a phone: the separator only takes up its place.
      auto separator = std::make_shared<uikit::UIView>(
          CGRectMake(TarenSize::right(*button), (TarenSize::height(*button) - kSeparatorHeight) * 0.5,
                     isPad() ? kPadLineWidth : 0, kSeparatorHeight));
      separator->setBackgroundColor(lineColorThatBetweenTabBtn);
      tabBarScrollView->addSubview(separator);
    }
    // Moves on by the title width alone. A separator gets no room of its own, so on a tablet its
    // one point lies over the left edge of the next title's place.
    x += tabBarBtnWidth;
  }
}

// The tab bar also holds the indicator, the separators and perhaps the pill's frame, so views that
// are not buttons are passed over. Gives null before drawing and for a tag no column has.
std::shared_ptr<uikit::UIButton> MultiColumnScrollView::tabButtonWithTag(long tag) const {
  if (!tabBarScrollView) return nullptr;
  for (const auto& subview : tabBarScrollView->subviews()) {
    auto button = std::dynamic_pointer_cast<uikit::UIButton>(subview);
    if (button && button->tag() == tag) return button;
  }
  return nullptr;
}

std::shared_ptr<uikit::UIButton> MultiColumnScrollView::tabBarBtnHandle(unsigned long tag, bool animated) {
  // Recorded before the button is looked up, so getCurrentIndex changes even when no button has
  // this tag.
  tabBarLastBtnTag = static_cast<int>(tag);
  for (const auto& subview : tabBarScrollView->subviews()) {
    auto button = std::dynamic_pointer_cast<uikit::UIButton>(subview);
    if (!button) continue;
    const bool current = button->tag() == static_cast<long>(tag);
    button->setBackgroundImage(current ? tabBarBtnHoverImage : tabBarBtnNormalImage, uikit::UIControlStateNormal);
    button->setTitleColor(current ? tabBarBtnFontHoverColor : tabBarBtnFontNormalColor, uikit::UIControlStateNormal);
  }
  auto button = tabButtonWithTag(static_cast<long>(tag));
  if (hoverView && button) {
    auto hover = hoverView;
    const double centerX = button->center().x;
    // Only the x of the centre changes, so the same move serves the tablet's bar, the underline
    // and the pill, each at its own height. The block keeps its own pointer to the indicator, so
    // replacing hoverView meanwhile does not matter.
    uikit::UIView::animateWithDuration(animated ? kMoveSeconds : 0, [hover, centerX] {
      hover->setCenter({centerX, hover->center().y});
    });
  }
  return button;
}

void MultiColumnScrollView::tabBarButtonClicked(const std::shared_ptr<uikit::UIButton>& button) {
  handleTabBarButtonClicked(button, true);
}

// The click report goes out before the selection changes, so getCurrentIndex still gives the
// former column inside that callback. The current title is reported as a repeat only when
// isCanRepeatClick is set, and nothing moves then.
void MultiColumnScrollView::handleTabBarButtonClicked(const std::shared_ptr<uikit::UIButton>& button, bool animated) {
  const long tag = button->tag();
  const auto d = delegate();
  if (tag != tabBarLastBtnTag) {
    if (d) d->multiColumnScrollViewAndTabBtnClickWithIndex(*this, tag - kTabTagBase);
    tabBarBtnHandle(static_cast<unsigned long>(tag), animated);
    containerScrollViewTurnToPage(static_cast<unsigned long>(tag - kTabTagBase), animated);
    handleTabBarScrollViewContentOffsetX(button);
  } else if (isCanRepeatClick && d) {
    d->multiColumnScrollViewAndTabBtnRepeatClickWithIndex(*this, tag - kTabTagBase);
  }
}

void MultiColumnScrollView::autoClickedTabBarWithIndex(int index) { turnContainerScrollViewToPageWithIndex(index, true); }

// Takes the same path as a tap, so the delegate gets a click report here too. An index without a
// button is ignored, as is any call made before drawing.
void MultiColumnScrollView::turnContainerScrollViewToPageWithIndex(int index, bool animated) {
  if (auto button = tabButtonWithTag(index + kTabTagBase)) handleTabBarButtonClicked(button, animated);
}

void MultiColumnScrollView::containerScrollViewTurnToPage(unsigned long index, bool animated) {
  auto container = containerScrollView;
  const double left = static_cast<double>(index) * TarenSize::width(*container);
  // The offset is moved inside an animation block, which does not lead to
  // scrollViewDidEndDecelerating. The completion block therefore reports the new page and places
  // its view, once the slide has ended.
  uikit::UIView::animateWithDuration(
      animated ? kMoveSeconds : 0, [container, left] { dovrel::setContentOffsetLeft(*container, left); },
      whileAlive([this, index](bool) {
        if (auto d = delegate())
          d->multiColumnScrollViewAndContainerScrollViewDidGoToIndexAndIsInit(*this, index, false);
        drawContentViewWithIndex(static_cast<int>(index));
      }));
}

void MultiColumnScrollView::handleTabBarScrollViewContentOffsetX(const std::shared_ptr<uikit::UIButton>& button) {
  const double width = TarenSize::width(*tabBarScrollView);
  const double contentWidth = dovrel::contentWidth(*tabBarScrollView);
  if (!button || contentWidth <= width) return;
  // Puts the title's centre in the middle of the bar, within the scrollable range. With a bar 320
  // wide and eight titles of 100, title 4 gives 400 + 50 - 160 = 290, title 0 is held at 0 and
  // title 7 at 480. The return above keeps the upper bound above zero, as std::clamp needs its
  // bounds in order.
  const double x = std::clamp(TarenSize::left(*button) + tabBarBtnWidth * 0.5 - width * 0.5, 0.0, contentWidth - width);
  tabBarScrollView->setContentOffset({x, 0}, true);
}

void MultiColumnScrollView::scrollViewDidEndDecelerating(uikit::UIScrollView& scrollView) {
  if (&scrollView != containerScrollView.get()) return;
  const double width = TarenSize::width(scrollView);
  if (width <= 0) return;
  // Rounds to the nearest page. With pages 320 wide, offset 650 gives floor(490 / 320) + 1 = 2,
  // and offset 0 gives floor(-0.5) + 1 = 0.
  const int index = static_cast<int>(std::floor((dovrel::contentOffsetLeft(scrollView) - width * 0.5) / width)) + 1;
  // A swipe that springs back to the same page reports nothing.
  if (index + kTabTagBase == tabBarLastBtnTag) return;
  // Unlike a tap, a swipe changes the selection before the delegate is told, so getCurrentIndex
  // already gives the new column in both callbacks.
  handleTabBarScrollViewContentOffsetX(tabBarBtnHandle(static_cast<unsigned long>(index + kTabTagBase), true));
  if (auto d = delegate()) {
    d->multiColumnScrollViewAndTabBtnClickWithIndex(*this, index);
    d->multiColumnScrollViewAndContainerScrollViewDidGoToIndexAndIsInit(*this, static_cast<unsigned long>(index), false);
  }
  drawContentViewWithIndex(index);
}

void MultiColumnScrollView::drawContentViewWithIndex(int index) {
  if (index < 0 || index >= totalPage) return;
  const auto d = delegate();
  auto view = d ? d->multiColumnScrollViewViewForTabBtnAtIndex(*this, index) : nullptr;
  // A view that already has a superview is left where it is, so coming back to a column does not
  // lay it out again. This relies on the delegate giving the same view each time.
  if (!view || view->superview()) return;
  const double width = TarenSize::width(*containerScrollView);
  view->setFrame(CGRectMake(index * width + containerItemOffsetX, containerItemOffsetY, width,
                            TarenSize::height(*containerScrollView) - containerItemOffsetY));
  containerScrollView->addSubview(view);
}
