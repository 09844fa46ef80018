#pragma once
// WebPageProcessProgram: what the page program is started with that it
// needs to know itself: the descriptor of its socket to the app, and the
// start of the line it says why it ends with. How the app finds and
// starts it is the app's side (WebPageProcessSpawn.h).
//
// Thread safety: constants.

namespace services {

inline constexpr int kPageSocket = 3;

// What starts the one line of its log in which the page program says why
// it ends before its first page (it could not open the display, or the app
// was gone): the app names that line as the cause of the end.
inline constexpr const char* kEndsBeforeFirstPage = "ends before its first page: ";

}  // namespace services
