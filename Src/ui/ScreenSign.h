#pragma once
// ScreenSign: a screen's own loading sign, one per screen (a WaitSign). The
// screen asks for it while its work loads and gives it back when that work
// ends or the screen goes for good. The wait view shows for it while its
// screen is on screen (appearing or appeared): a covered screen's sign
// waits unseen until the screen comes back. It never asks for the mask.
//
// Thread safety: main thread only.

#include "Src/ui/WaitSign.h"

class BaseViewController;

class ScreenSign : public WaitSign {
 public:
  // The sign of `screen`, which outlives it (a screen holds its own).
  explicit ScreenSign(const BaseViewController& screen) : screen_(screen) {}

  // Held by a screen that is on screen: the wait view shows for it.
  bool shows() const override;
  // The screen came on the screen or left it: the wait view follows.
  void screenMoved() const;

 private:
  const BaseViewController& screen_;
};
