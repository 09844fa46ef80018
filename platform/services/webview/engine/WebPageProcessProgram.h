#pragma once
// WebPageProcessProgram: what the page program is started with that it
// needs to know itself: the descriptor of its socket to the app. How the
// app finds and starts it is the app's side (WebPageProcessSpawn.h).
//
// Thread safety: constants.

namespace services {

inline constexpr int kPageSocket = 3;

}  // namespace services
