#pragma once
// WaitSign: one owner's hold on the shared wait view (PopManager). Each piece
// of work that shows the wait view (a server request, a purchase, an upload,
// a screen's own loading) holds a sign of its own: it asks for it when the
// work starts and gives it back when the work ends or the owner goes. Asking
// twice holds it once, and one give-back ends it. The wait view shows while
// any held sign shows, so no owner's give-back hides another owner's sign;
// the dimming mask shows while a shown sign asks for it.
//
// Thread safety: main thread only, but for letting go of a carried sign.

#include <memory>

class WaitSign {
 public:
  explicit WaitSign(bool needsMask = false) : needsMask_(needsMask) {}
  virtual ~WaitSign();
  WaitSign(const WaitSign&) = delete;
  WaitSign& operator=(const WaitSign&) = delete;

  // A sign for work whose handlers carry it to its end, through other
  // threads too: the last of them to let go gives it back on the main
  // thread, if the work's end did not. `held` asks for it at once.
  static std::shared_ptr<WaitSign> carried(bool needsMask = false);
  // The same for a sign its owner made (one that shows only while the
  // owner's screen is on screen, say).
  static std::shared_ptr<WaitSign> carried(std::unique_ptr<WaitSign> sign);
  static std::shared_ptr<WaitSign> held(bool needsMask = false);

  void ask();
  void giveBack();
  bool isHeld() const { return held_; }
  // Whether the wait view shows for this sign now: while it is held.
  virtual bool shows() const { return held_; }
  bool needsMask() const { return needsMask_; }

 private:
  bool needsMask_;
  bool held_ = false;
};
