#pragma once
// The bytes the process's heap holds for it now: what a walk through the
// app watches for memory that keeps growing.
//
// Thread safety: callable from any thread.

#include <cstddef>

namespace console {

// From the sanitizer's allocator when a sanitizer replaces malloc (its
// quarantine of freed blocks left out), else from the C library's.
std::size_t heapInUse();

}  // namespace console
