/*
 * Keeps actions with their event masks and runs those whose mask shares a bit with the events
 * sent. Touches come in through touchDown and touchUp, which change the highlight before sending.
 */
#include "platform/uikit/UIControl.h"

#include <algorithm>

namespace uikit {

unsigned UIControl::state() const {
  unsigned s = UIControlStateNormal;
  if (highlighted_) s |= UIControlStateHighlighted;
  if (!enabled_) s |= UIControlStateDisabled;
  if (selected_) s |= UIControlStateSelected;
  return s;
}

void UIControl::addTarget(const void* owner, Action action, unsigned events) {
  targets_.push_back({owner, std::move(action), events});
}

void UIControl::removeTarget(const void* owner, unsigned events) {
  for (Target& t : targets_) {
    // Clears only the given bits: a target added for 64 | 128 and removed for 64 stays with 128.
    if (t.owner == owner) t.events &= ~events;
  }
  std::erase_if(targets_, [](const Target& t) { return t.events == 0; });
}

void UIControl::sendActionsForControlEvents(unsigned events) {
  // An action may add or remove targets, or release this control.
  const auto keep = weak_from_this().lock();
  // Iterates over a copy, so a target removed by an earlier action still fires in this round.
  const auto targets = targets_;
  for (const Target& t : targets) {
    if (t.events & events) t.action(*this);
  }
}

void UIControl::touchDown() {
  if (!enabled_) return;
  setHighlighted(true);
  sendActionsForControlEvents(UIControlEventTouchDown);
}

void UIControl::touchUp(bool inside) {
  if (!enabled_) return;
  setHighlighted(false);
  sendActionsForControlEvents(inside ? UIControlEventTouchUpInside : UIControlEventTouchUpOutside);
}

void UIControl::handleTap() {
  // Holds the control across both halves, since a touch-down action may drop its last owner.
  const auto keep = weak_from_this().lock();
  touchDown();
  touchUp(true);
}

}  // namespace uikit
