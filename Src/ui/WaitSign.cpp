#include "Src/ui/WaitSign.h"

#include "Src/ui/PopManager.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/RunLoop.h"

WaitSign::~WaitSign() { giveBack(); }

std::shared_ptr<WaitSign> WaitSign::carried(bool needsMask) {
  return carried(std::make_unique<WaitSign>(needsMask));
}

std::shared_ptr<WaitSign> WaitSign::carried(std::unique_ptr<WaitSign> sign) {
  return std::shared_ptr<WaitSign>(sign.release(), [](WaitSign* sign) {
    // A sign given back already goes wherever it is let go of; one still
    // held is given back on the main thread. The last holder letting go sees
    // every earlier holder's writes.
    if (!sign->isHeld() || foundation::RunLoop::isMainThread()) {
      delete sign;
    } else {
      foundation::DispatchQueue::main()->async([sign] { delete sign; });
    }
  });
}

std::shared_ptr<WaitSign> WaitSign::held(bool needsMask) {
  auto sign = carried(needsMask);
  sign->ask();
  return sign;
}

void WaitSign::ask() {
  if (held_) return;
  held_ = true;
  PopManager::sharedInstance().signAsked(*this);
}

void WaitSign::giveBack() {
  if (!held_) return;
  held_ = false;
  PopManager::sharedInstance().signGivenBack(*this);
}
