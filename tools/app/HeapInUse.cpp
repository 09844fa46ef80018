#include "tools/app/HeapInUse.h"

#if defined(__SANITIZE_THREAD__)
#define TL_THREAD_SANITIZER 1
#elif defined(__SANITIZE_ADDRESS__)
#define TL_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define TL_THREAD_SANITIZER 1
#elif __has_feature(address_sanitizer)
#define TL_ADDRESS_SANITIZER 1
#endif
#endif

#if defined(TL_ADDRESS_SANITIZER)
#include <sanitizer/allocator_interface.h>
#elif defined(TL_THREAD_SANITIZER)
#include <unistd.h>

#include <fstream>
#else
#include <malloc.h>
#endif

namespace console {

std::size_t heapInUse() {
#if defined(TL_ADDRESS_SANITIZER)
  return __sanitizer_get_current_allocated_bytes();
#elif defined(TL_THREAD_SANITIZER)
  // ThreadSanitizer's allocator forgets a thread's counts when the thread
  // ends while later frees still subtract, so its figure drifts and wraps;
  // the resident bytes (second field of statm, in pages) stand in for it.
  std::ifstream statm("/proc/self/statm");
  std::size_t sizePages = 0;
  std::size_t residentPages = 0;
  statm >> sizePages >> residentPages;
  return residentPages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
#else
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
#endif
}

bool heapIsCounted() {
#if defined(TL_THREAD_SANITIZER)
  return false;
#else
  return true;
#endif
}

}  // namespace console
