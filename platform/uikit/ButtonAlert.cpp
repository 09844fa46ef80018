#include "platform/uikit/ButtonAlert.h"

#include <algorithm>

namespace uikit {
namespace {

// The alerts on screen (main thread only), oldest first.
std::vector<std::shared_ptr<ButtonAlert>>& onScreen() {
  static std::vector<std::shared_ptr<ButtonAlert>> alerts;
  return alerts;
}

}  // namespace

ButtonAlert::ButtonAlert(const std::string& title, const std::string& message) : title_(title), message_(message) {}

long ButtonAlert::addButtonWithTitle(const std::string& title) {
  buttons_.push_back(title);
  return static_cast<long>(buttons_.size()) - 1;
}

std::string ButtonAlert::buttonTitleAtIndex(long index) const {
  return index >= 0 && index < numberOfButtons() ? buttons_[index] : std::string();
}

bool ButtonAlert::isVisible() const {
  const auto& alerts = onScreen();
  return std::any_of(alerts.begin(), alerts.end(), [this](const auto& a) { return a.get() == this; });
}

void ButtonAlert::present() {
  if (isVisible()) return;
  willPresent();
  onScreen().push_back(std::static_pointer_cast<ButtonAlert>(shared_from_this()));
}

void ButtonAlert::clickButtonAtIndex(long index) {
  if (!isVisible()) return;
  const auto keep = shared_from_this();
  clicked(index);
  dismissWithClickedButtonIndex(index, true);
}

void ButtonAlert::dismissWithClickedButtonIndex(long index, bool) {
  if (!isVisible()) return;
  const auto keep = shared_from_this();
  willDismiss(index);
  std::erase_if(onScreen(), [this](const auto& a) { return a.get() == this; });
  didDismiss(index);
}

std::vector<std::shared_ptr<ButtonAlert>> ButtonAlert::visibleAlerts() { return onScreen(); }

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

}  // namespace uikit
