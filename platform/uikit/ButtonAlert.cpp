/*
 * Keeps the list of alerts on screen and takes each one through showing, clicking and dismissal,
 * calling the subclass's hooks at each moment. Membership of that list is what makes an alert
 * visible, and the list's shared pointers keep it alive meanwhile. A click ends in a dismissal
 * with the same index, while losing the view underneath dismisses with the cancel index and no
 * click. The remaining helpers draw the dimmed screen and the parts of a card.
 */
#include "platform/uikit/ButtonAlert.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/SingleInstances.h"
#include "platform/uikit/TextLayout.h"

namespace uikit {
namespace {

// How dark the screen under an alert turns.
constexpr double kDimmingAlpha = 0.4;
constexpr double kCardWhite = 0.97;
constexpr double kSeparatorWhite = 0.8;

// The alerts on screen (main thread only), oldest first. Reading them
// leaves no single instance in use; putting one up does.
std::vector<std::shared_ptr<ButtonAlert>>& onScreen() {
  static std::vector<std::shared_ptr<ButtonAlert>> alerts;
  return alerts;
}

void putOnScreen(std::shared_ptr<ButtonAlert> alert) {
  foundation::SingleInstances::use(foundation::SingleInstances::Layer::Toolkit, [] { ButtonAlert::reset(); });
  onScreen().push_back(std::move(alert));
}

}  // namespace

ButtonAlert::ButtonAlert(const std::string& title, const std::string& message) : title_(title), message_(message) {}

long ButtonAlert::addButtonWithTitle(const std::string& title) {
  buttons_.push_back(title);
  return static_cast<long>(buttons_.size()) - 1;
}

// An index out of range, such as the initial cancel index of -1, gives an empty title.
std::string ButtonAlert::buttonTitleAtIndex(long index) const {
  return index >= 0 && index < numberOfButtons() ? buttons_[index] : std::string();
}

bool ButtonAlert::isVisible() const {
  const auto& alerts = onScreen();
  return std::any_of(alerts.begin(), alerts.end(), [this](const auto& a) { return a.get() == this; });
}

// The alert must already be owned by a shared pointer, since shared_from_this supplies the list's
// entry. willPresent runs before the alert counts as visible.
void ButtonAlert::presentOver(const UIViewPtr& view) {
  if (isVisible()) return;
  willPresent();
  putOnScreen(std::static_pointer_cast<ButtonAlert>(shared_from_this()));
  over_ = view;
  // Put up for a view that is no longer on screen: it goes at once, as if
  // its screen had closed under it.
  if (!view || !view->window()) dismissWithClickedButtonIndex(cancelIndex_, false);
}

void ButtonAlert::clickButtonAtIndex(long index) {
  if (!isVisible() || clicking_) return;
  // What the click runs may drop the last other reference, and members are still used afterwards.
  const auto keep = shared_from_this();
  // While this is set a second click is ignored, and dismissAlertsOver passes the alert by, so the
  // dismissal carries the clicked index.
  clicking_ = index;
  clicked(index);
  clicking_.reset();
  // Does nothing if the click's handler has already dismissed the alert itself.
  dismissWithClickedButtonIndex(index, true);
}

// During willDismiss the alert is still visible; by didDismiss it has left the list, so that hook
// may show it again. `keep` holds it through the erase, which may release the last other
// reference.
void ButtonAlert::dismissWithClickedButtonIndex(long index, bool) {
  if (!isVisible()) return;
  const auto keep = shared_from_this();
  willDismiss(index);
  std::erase_if(onScreen(), [this](const auto& a) { return a.get() == this; });
  didDismiss(index);
}

std::vector<std::shared_ptr<ButtonAlert>> ButtonAlert::visibleAlerts() { return onScreen(); }

// Looks at the newest alert alone, even if one below has such a button; among equal titles the
// first is clicked.
bool ButtonAlert::answer(const std::string& title) {
  if (onScreen().empty()) return false;
  const auto top = onScreen().back();
  for (long i = 0; i < top->numberOfButtons(); ++i) {
    if (top->buttonTitleAtIndex(i) == title) {
      top->clickButtonAtIndex(i);
      return true;
    }
  }
  return false;
}

void ButtonAlert::reset() { onScreen().clear(); }

void ButtonAlert::dismissAlertsOver(const UIView& tree) {
  // A copy, because each dismissal erases from the list, and its hooks may change it further.
  const auto alerts = onScreen();
  for (const auto& alert : alerts) {
    const UIViewPtr over = alert->over_.lock();
    if (!over || !over->isDescendantOfView(&tree)) continue;
    // One being answered goes with its answer once the click is heard.
    if (!alert->clicking_) alert->dismissWithClickedButtonIndex(alert->cancelButtonIndex(), false);
  }
}

UIViewPtr ButtonAlert::shownOver() const { return isVisible() ? over_.lock() : nullptr; }

void ButtonAlert::drawOverScreen(CGContext& context, const CGRect& screen) const {
  context.saveGState();
  context.setFillColor(UIColor::colorWithWhite(0, kDimmingAlpha));
  context.fillRect(screen);
  drawCard(context, screen);
  context.restoreGState();
}

void ButtonAlert::drawCardBackground(CGContext& context, const CGRect& card) {
  context.setFillColor(UIColor::colorWithWhite(kCardWhite, 1));
  context.fillRoundedRect(card, kCardCornerRadius);
}

void ButtonAlert::drawSeparator(CGContext& context, const CGRect& rect) {
  context.setFillColor(UIColor::colorWithWhite(kSeparatorWhite, 1));
  context.fillRect({rect.origin, {rect.size.width, kSeparatorWidth}});
}

void ButtonAlert::drawCentredText(CGContext& context, const std::string& text, const CGRect& rect,
                                  const UIFontPtr& font, const UIColorPtr& color, bool wrap) {
  if (text.empty()) return;
  auto style = std::make_shared<NSParagraphStyle>();
  style->alignment = NSTextAlignment::Center;
  style->lineBreakMode = wrap ? NSLineBreakMode::ByWordWrapping : NSLineBreakMode::ByTruncatingTail;
  context.drawText(NSAttributedString(text, {font, color, style}), rect, wrap ? 0 : 1, !wrap, true);
}

double ButtonAlert::wrappedHeight(const std::string& text, double width, const UIFontPtr& font) {
  if (text.empty()) return 0;
  // Rounded up to a whole point, so 40.2 becomes 41.
  return std::ceil(TextLayout(NSAttributedString(text, {font}), width).usedSize().height);
}

}  // namespace uikit
