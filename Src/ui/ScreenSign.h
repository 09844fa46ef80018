#pragma once
// ScreenSign: a screen's own loading sign, one per screen. The screen asks
// for it while its work loads and gives it back when that work ends or the
// screen goes for good; asking twice holds it once, and one give-back ends
// it. The shared wait view (PopManager) shows while a screen on screen
// (appearing or appeared) holds its sign: a covered screen's sign waits
// unseen until the screen comes back, and no screen's give-back hides
// another screen's sign.
//
// Thread safety: main thread only.

class BaseViewController;

class ScreenSign {
 public:
  // The sign of `screen`, which outlives it (a screen holds its own).
  explicit ScreenSign(const BaseViewController& screen) : screen_(screen) {}
  ~ScreenSign();
  ScreenSign(const ScreenSign&) = delete;
  ScreenSign& operator=(const ScreenSign&) = delete;

  void ask();
  void giveBack();
  bool isHeld() const { return held_; }
  // Held by a screen that is on screen: the wait view shows for it.
  bool shows() const;
  // The screen came on the screen or left it: the wait view follows.
  void screenMoved() const;

 private:
  const BaseViewController& screen_;
  bool held_ = false;
};
