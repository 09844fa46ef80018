#pragma once
// EnvironmentNotice: tells the person, in the app's words, what the phone's
// storage or fonts keep the app from doing (foundation::EnvironmentTrouble):
// a toast over the screen for the troubles said before the app's screens
// were up, together, and one for each said later.
//
// Thread safety: main thread only.

#include <string>
#include <vector>

#include "platform/foundation/EnvironmentTrouble.h"

namespace EnvironmentNotice {

// What the person is told of `trouble`.
std::string wordsFor(foundation::Trouble trouble);

// Shows the troubles said so far and, from now on, each one said.
void start();

}  // namespace EnvironmentNotice
