/*
 * Prints the failed condition's text to stderr, then aborts, so callers never resume.
 */
#include "engine/protocol/Check.h"

#include <cstdio>
#include <cstdlib>

namespace velquo::protocol {

void checkFailed(const char* condition) {
  std::fprintf(stderr, "CHECK failed: %s\n", condition);
  std::abort();
}

}  // namespace velquo::protocol
