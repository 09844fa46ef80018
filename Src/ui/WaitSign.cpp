#include "Src/ui/WaitSign.h"

#include "Src/ui/PopManager.h"

WaitSign::~WaitSign() { giveBack(); }

std::shared_ptr<WaitSign> WaitSign::held(bool needsMask) {
  auto sign = std::make_shared<WaitSign>(needsMask);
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
