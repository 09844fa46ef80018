/*
 * Shows one shared toast box and reuses it for each text. showWithMessage stores the request, then
 * handleMessageWidth measures, lays out and pops in the box and starts the display timer, which
 * ends in animationFade. isShow decides whether a new text needs a pop-in, while fading_ and
 * fadeToken_ let a new text or a dismissal cancel a running fade.
 */
#include "Src/ui/PopNewView.h"

#include <cmath>

#include "Src/ui/StringFun.h"
#include "platform/foundation/SingleInstances.h"
#include "platform/uikit/TextLayout.h"
#include "platform/uikit/UIScreen.h"

namespace {
using uikit::CGAffineTransform;
}  // namespace

std::shared_ptr<PopNewView> PopNewView::sharedInstance() {
  static auto* instance = new std::shared_ptr<PopNewView>();  // lives for the whole process
  // A fresh process shows no toast: the next caller makes it anew.
  foundation::SingleInstances::use(foundation::SingleInstances::Layer::App, [] { instance->reset(); });
  if (!*instance) *instance = std::make_shared<PopNewView>();
  return *instance;
}

PopNewView::PopNewView() {
  setBackgroundColor(uikit::UIColor::clearColor());
  // A toast only tells: touches on it go to what lies beneath.
  setUserInteractionEnabled(false);
}

void PopNewView::showWithMessage(const std::string& text, int32_t where, const uikit::UIViewPtr& superview) {
  if (text.empty()) return;
  message = text;
  location = where;
  mySuperView = superview;
  handleMessageWidth();
}

float PopNewView::getWidthWithText(const std::string& text, uikit::CGSize size, const uikit::UIFontPtr& font) const {
  const uikit::NSAttributedString attributed(text, {font, nullptr, nullptr});
  const uikit::CGRect rect =
      uikit::TextLayout::boundingRect(attributed, size, uikit::NSStringDrawingUsesLineFragmentOrigin);
  // Rounds up so that the label is not narrower than the measured text: 100.2 becomes 101.
  return std::ceil(static_cast<float>(rect.size.width));
}

// Raises the token so that the completion still to come finds itself outdated and leaves the box
// alone. Clearing isShow makes the next layout pop in again; without a fade nothing changes.
void PopNewView::interruptFade() {
  if (!fading_) return;
  fading_ = false;
  ++fadeToken_;
  setAlpha(1);
  setTransform(CGAffineTransform::identity());
  isShow = false;
}

void PopNewView::handleMessageWidth() {
  interruptFade();
  // Walks a copy, since each removal changes the list of subviews.
  for (const auto& view : std::vector<uikit::UIViewPtr>(subviews())) view->removeFromSuperview();

  if (!messageLabel) {
    messageLabel = std::make_shared<uikit::UILabel>();
    messageLabel->setFont(uikit::UIFont::systemFontOfSize(kFontSize));
    messageLabel->setTextColor(uikit::UIColor::whiteColor());
    messageLabel->setNumberOfLines(0);
    messageLabel->setTextAlignment(uikit::NSTextAlignment::Center);
  }
  if (!bgView) {
    bgView = std::make_shared<uikit::UIView>();
    bgView->setBackgroundColor(uikit::UIColor::blackColor());
    bgView->setAlpha(kBackgroundAlpha);
  }
  messageLabel->setText(message);

  const uikit::CGSize box{uikit::UIScreen::mainScreen().bounds().size.width - kMeasureSideMargin, kMeasureHeight};
  const auto font = uikit::UIFont::systemFontOfSize(kFontSize);
  const float w = getWidthWithText(message, box, font);
  const float h = StringFun::getHeightWithText(message, box, font);
  trueHeight = h;

  const auto superview = mySuperView.lock();
  const uikit::CGSize area = superview ? superview->bounds().size : uikit::CGSize{};
  // For a 320 by 480 superview and a text of 100 by 17, the box is 120 by 27 at left 100; its top
  // is 231.5 by default, 80 for the top place and 400 for the bottom one.
  float top = static_cast<float>((area.height - h) / 2);
  if (location == kLocationTop) top = kEdgeDistance;
  if (location == kLocationBottom) top = static_cast<float>(area.height - kEdgeDistance);
  const float left = (static_cast<float>(area.width) - (w + static_cast<float>(kHorizontalPadding))) / 2;
  setFrame({{left, top}, {w + kHorizontalPadding, h + kVerticalPadding}});

  const uikit::CGRect b = bounds();
  bgView->setFrame(b);
  messageLabel->setFrame({{(b.size.width - w) / 2, (b.size.height - h) / 2}, {w, h}});
  layer()->setCornerRadius(kCornerRadius);
  setClipsToBounds(true);
  addSubview(bgView);
  addSubview(messageLabel);

  // A box on display swaps its text without a new pop-in. isShow turns true only once the pop-in
  // ends, so an earlier text starts the spring again.
  if (!isShow) {
    setTransform(CGAffineTransform::makeScale(kPopInScale, kPopInScale));
    uikit::UIView::animateWithDuration(
        kPopInDuration, 0, kPopInDamping, kPopInVelocity, 0, [this] { setTransform(CGAffineTransform::identity()); },
        whileAlive([this](bool) { isShow = true; }));
  }

  const double display = h >= kTallTextHeight ? kLongDisplaySeconds : kShortDisplaySeconds;
  myTimer.startOnce(display, whileAlive([this](foundation::Timer&) { animationFade(); }));
}

void PopNewView::animationFade() {
  fading_ = true;
  // The completion keeps its own fade's token. If that is 1 and a new text raises the counter to
  // 2, it returns before removing the box.
  const uint64_t token = ++fadeToken_;
  uikit::UIView::animateWithDuration(
      kFadeDuration,
      [this] {
        setAlpha(0);
        setTransform(CGAffineTransform::makeScale(kFadeScale, kFadeScale));
      },
      whileAlive([this, token](bool) {
        if (token != fadeToken_) return;  // a new text took the box over
        fading_ = false;
        myTimer.stop();
        removeFromSuperview();
        setAlpha(1);
        setTransform(CGAffineTransform::identity());
        isShow = false;
      }));
}

void PopNewView::dismissFromSuperView() {
  // Cancels the fade first, so its late completion cannot stop the timer or remove the box of a
  // later text.
  interruptFade();
  myTimer.stop();
  removeFromSuperview();
  isShow = false;
}
