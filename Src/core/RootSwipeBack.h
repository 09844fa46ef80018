#pragma once
// RootSwipeBack: the root navigation stack's back swipe, held off by the
// screens that refuse it (the home tabs, the rooms, profile editing). Each
// such screen holds it from when it comes to when it has left; the swipe is
// on only while no screen holds it. The screen beneath giving the swipe
// back as it finishes leaving thus never undoes the hold of the one that
// came over it, whatever order their appearance calls come in, so a
// screen's swipe is what it says whatever lies beneath it. A screen gone
// without letting go holds nothing.
//
// Thread safety: main thread only.

#include <memory>
#include <vector>

#include "platform/uikit/UIGestureRecognizer.h"
#include "platform/uikit/UIViewController.h"

class RootSwipeBack {
 public:
  explicit RootSwipeBack(std::shared_ptr<uikit::UIGestureRecognizer> swipe);
  RootSwipeBack(const RootSwipeBack&) = delete;
  RootSwipeBack& operator=(const RootSwipeBack&) = delete;

  // `screen` holds the swipe off (held) or lets it go; holding twice or
  // letting go of what it does not hold changes nothing.
  void setHeld(const uikit::UIViewController& screen, bool held);
  bool isHeldBy(const uikit::UIViewController& screen) const;

 private:
  // Forgets the holds of screens gone, then turns the swipe on or off.
  void apply();

  std::shared_ptr<uikit::UIGestureRecognizer> swipe_;
  std::vector<std::weak_ptr<const uikit::UIViewController>> holders_;
};
