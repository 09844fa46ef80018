#pragma once
// Thread names, as `top -H`, debuggers and crash reports show them, so the
// process's threads (player, decoder, engine queues, HTTP worker...) can be
// told apart. The system keeps at most kThreadNameLimit bytes of a name.
//
// Thread safety: names only the calling thread.

#include <cstddef>
#include <string>

namespace foundation {

inline constexpr std::size_t kThreadNameLimit = 15;

// Names the calling thread; a longer name is cut to kThreadNameLimit bytes.
void nameCurrentThread(const std::string& name);
// The calling thread's name.
std::string currentThreadName();

}  // namespace foundation
