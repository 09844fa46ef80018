#pragma once
// WebPageProcessProgram: what the page program is started with that it
// needs to know itself: the descriptor of its socket to the app; the start
// of the line it says why it ends with; and, in the sanitized build, its
// sanitizers' settings. How the app finds and
// starts it is the app's side (WebPageProcessSpawn.h).
//
// Thread safety: constants.

namespace services {

inline constexpr int kPageSocket = 3;

// What starts the one line of its log in which the page program says why
// it ends before its first page (it could not be isolated or confined, or
// the app was gone): the app names that line as the cause of the end.
inline constexpr const char* kEndsBeforeFirstPage = "ends before its first page: ";

// The page program's sanitizer settings, its defaults in the sanitized
// build (the app's settings, passed on, come after). AddressSanitizer's
// quarantine keeps freed memory from reuse for a while: counted in the page
// process's resident memory, it would make the memory ceiling measure the
// sanitizer rather than the page; a small one still catches a use soon
// after a free. No symbolizer: it would be a program outside the sandbox
// that the page's reports drive; each frame names its module and offset,
// and the app names the function (WebPageProcessLog).
inline constexpr const char* kPageSanitizerOptions =
    "quarantine_size_mb=16:thread_local_quarantine_size_kb=256:symbolize=0";

}  // namespace services
