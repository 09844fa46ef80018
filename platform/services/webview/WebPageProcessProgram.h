#pragma once
// WebPageProcessProgram: where the page program lies and how it is started.
// The program is built with the web view and its path compiled into the
// library, so any program linking the web view starts it without set-up.
// It gets the socket to the app as descriptor kPageSocket and nothing else.
//
// Thread safety: constants and a pure function.

#include <string>

namespace services {

inline constexpr int kPageSocket = 3;

// The page program's path.
std::string pageProgramPath();

}  // namespace services
