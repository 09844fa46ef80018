#pragma once
// The lock of the protocol layer. Every lock here is recursive so that a
// handler called with a lock held may call back into its owner on the same
// thread (send, remove itself, disconnect).

#include <mutex>

namespace velquo::protocol {

using Mutex = std::recursive_mutex;
using MutexGuard = std::lock_guard<Mutex>;

}  // namespace velquo::protocol
