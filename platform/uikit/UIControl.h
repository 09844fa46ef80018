#pragma once
// A control: enabled, selected and highlighted states and target actions for
// control events. A tap is a touch down followed by a touch up inside; a
// disabled control ignores touches.
//
// Thread safety: main thread only.

#include <functional>
#include <vector>

#include "platform/uikit/UIView.h"

namespace uikit {

enum UIControlEvents : unsigned {
  UIControlEventTouchDown = 1 << 0,
  UIControlEventTouchDownRepeat = 1 << 1,
  UIControlEventTouchUpInside = 1 << 6,
  UIControlEventTouchUpOutside = 1 << 7,
  UIControlEventValueChanged = 1 << 12,
  UIControlEventEditingDidBegin = 1 << 16,
  UIControlEventEditingChanged = 1 << 17,
  UIControlEventEditingDidEnd = 1 << 18,
  UIControlEventEditingDidEndOnExit = 1 << 19,
};

enum UIControlState : unsigned {
  UIControlStateNormal = 0,
  UIControlStateHighlighted = 1 << 0,
  UIControlStateDisabled = 1 << 1,
  UIControlStateSelected = 1 << 2,
};

class UIControl : public UIView {
 public:
  using Action = std::function<void(UIControl& sender)>;

  using UIView::UIView;

  bool isEnabled() const { return enabled_; }
  virtual void setEnabled(bool enabled) { enabled_ = enabled; }
  bool isSelected() const { return selected_; }
  virtual void setSelected(bool selected) { selected_ = selected; }
  bool isHighlighted() const { return highlighted_; }
  virtual void setHighlighted(bool highlighted) { highlighted_ = highlighted; }
  // The state flags in effect.
  unsigned state() const;

  // Adds an action for the events; `owner` identifies it for removal.
  void addTarget(const void* owner, Action action, unsigned events);
  void removeTarget(const void* owner, unsigned events);
  void sendActionsForControlEvents(unsigned events);

  // Touch simulation: down highlights and fires touch-down; up ends the
  // highlight and fires touch-up-inside (or outside).
  void touchDown();
  void touchUp(bool inside = true);
  void handleTap() override;
  // A tap at a point of the control's own space; controls made of parts
  // (segments, page dots) tell them apart by it.
  virtual void handleTapAtPoint(CGPoint) { handleTap(); }

 private:
  struct Target {
    const void* owner;
    Action action;
    unsigned events;
  };

  bool enabled_ = true;
  bool selected_ = false;
  bool highlighted_ = false;
  std::vector<Target> targets_;
};

}  // namespace uikit
