/*
 * Builds an empty-state view from content registered in code under a nib name. Both constructors
 * run setUp, which registers the nib, loads it with this view as owner and so fills customView and
 * noticeLabel, then adds the content and lays it out. Later layout passes go through layoutContent
 * again.
 */
#include "Src/ui/CommonEmptyView.h"

#include <algorithm>
#include <mutex>

#include "platform/uikit/UINib.h"

namespace {

// Content of the nib: a clear view holding the notice label, centred and
// wrapping, in grey; the view lays the label out over its whole size.
constexpr double kNoticeFontSize = 14;
constexpr double kNoticeSideMargin = 20;
constexpr double kContentWidth = 320;
constexpr double kContentHeight = 200;

// Runs the registration once per process, however many views are created.
void registerNib() {
  static std::once_flag once;
  std::call_once(once, [] {
    uikit::UINib::registerNib<CommonEmptyView>(CommonEmptyView::kNibName, [](CommonEmptyView& owner) {
      auto content = std::make_shared<uikit::UIView>(uikit::CGRectMake(0, 0, kContentWidth, kContentHeight));
      content->setBackgroundColor(uikit::UIColor::clearColor());
      auto label = std::make_shared<uikit::UILabel>(
          uikit::CGRectMake(kNoticeSideMargin, 0, kContentWidth - 2 * kNoticeSideMargin, kContentHeight));
      label->setFont(uikit::UIFont::systemFontOfSize(kNoticeFontSize));
      label->setTextColor(uikit::UIColor::grayColor());
      label->setTextAlignment(uikit::NSTextAlignment::Center);
      // Zero means no line limit, so a long notice wraps instead of being cut to one line.
      label->setNumberOfLines(0);
      content->addSubview(label);
      owner.customView = content;
      // The owner holds the label weakly; the content view it was added to keeps it alive.
      owner.noticeLabel = label;
      return std::vector<uikit::UIViewPtr>{content};
    });
  });
}

}  // namespace

CommonEmptyView::CommonEmptyView(const uikit::CGRect& frame, const std::string& text) : uikit::UIView(frame) {
  // Must come before the text is set: until the nib is loaded there is no label, and setUpWithText
  // would drop the text silently.
  setUp();
  setUpWithText(text);
}

CommonEmptyView::CommonEmptyView() { setUp(); }

void CommonEmptyView::setUp() {
  setBackgroundColor(uikit::UIColor::clearColor());
  registerNib();
  uikit::UINib::loadNibNamed(kNibName, *this);
  if (!customView) return;
  addSubview(customView);
  layoutContent();
}

void CommonEmptyView::setUpWithText(const std::string& text) {
  if (auto label = noticeLabel.lock()) label->setText(text);
}

void CommonEmptyView::layoutSubviews() { layoutContent(); }

void CommonEmptyView::layoutContent() {
  if (!customView) return;
  customView->setFrame(bounds());
  // The notice keeps the middle of whatever size the view is given.
  const uikit::CGSize size = bounds().size;
  if (auto label = noticeLabel.lock()) {
    // Clamped for narrow views: a width of 30 less two margins of 20 would give -10.
    label->setFrame(uikit::CGRectMake(kNoticeSideMargin, 0, std::max(0.0, size.width - 2 * kNoticeSideMargin), size.height));
  }
}
