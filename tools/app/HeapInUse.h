#pragma once
// The bytes the process's heap holds for it now: what a walk through the
// app watches for memory that keeps growing.
//
// Thread safety: callable from any thread.

#include <cstddef>

namespace console {

// From AddressSanitizer's allocator when it replaces malloc (its quarantine
// of freed blocks left out), from the C library's without a sanitizer, and
// under ThreadSanitizer, whose allocator keeps no sound count, the process's
// resident bytes.
std::size_t heapInUse();
// Whether heapInUse() counts the heap itself (false under ThreadSanitizer,
// where it is the resident size, which the sanitizer's own memory grows): a
// bound on heap growth holds only where this is true.
bool heapIsCounted();

}  // namespace console
