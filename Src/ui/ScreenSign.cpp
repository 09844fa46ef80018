#include "Src/ui/ScreenSign.h"

#include "Src/ui/BaseViewController.h"
#include "Src/ui/PopManager.h"

ScreenSign::~ScreenSign() { giveBack(); }

void ScreenSign::ask() {
  if (held_) return;
  held_ = true;
  PopManager::sharedInstance().signAsked(*this);
}

void ScreenSign::giveBack() {
  if (!held_) return;
  held_ = false;
  PopManager::sharedInstance().signGivenBack(*this);
}

bool ScreenSign::shows() const { return held_ && screen_.isOnScreen(); }

void ScreenSign::screenMoved() const {
  if (held_) PopManager::sharedInstance().signsMoved();
}
