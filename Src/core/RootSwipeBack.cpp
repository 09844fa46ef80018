/*
 * Switches a gesture recogniser off while a list of weakly held screens has a live entry; setHeld
 * updates the list and then reapplies the state.
 */
#include "Src/core/RootSwipeBack.h"

#include <algorithm>

RootSwipeBack::RootSwipeBack(std::shared_ptr<uikit::UIGestureRecognizer> swipe) : swipe_(std::move(swipe)) {}

bool RootSwipeBack::isHeldBy(const uikit::UIViewController& screen) const {
  return std::ranges::any_of(holders_, [&](const auto& holder) { return holder.lock().get() == &screen; });
}

void RootSwipeBack::setHeld(const uikit::UIViewController& screen, bool held) {
  if (held && !isHeldBy(screen)) {
    // A screen that no shared_ptr owns yields an empty weak_ptr, which apply() drops as expired,
    // so it holds nothing.
    holders_.push_back(screen.weak_from_this());
  } else if (!held) {
    std::erase_if(holders_, [&](const auto& holder) { return holder.lock().get() == &screen; });
  }
  apply();
}

void RootSwipeBack::apply() {
  std::erase_if(holders_, [](const auto& holder) { return holder.expired(); });
  swipe_->setEnabled(holders_.empty());
}
