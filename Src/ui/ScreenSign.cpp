/*
 * Shows a held sign only on screen; an unheld one reports no moves.
 */
#include "Src/ui/ScreenSign.h"

#include "Src/ui/BaseViewController.h"
#include "Src/ui/PopManager.h"

bool ScreenSign::shows() const { return isHeld() && screen_.isOnScreen(); }

void ScreenSign::screenMoved() const {
  if (isHeld()) PopManager::sharedInstance().signsMoved();
}
