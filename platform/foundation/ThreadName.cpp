/*
 * Sets and reads the calling thread's name through pthreads, cutting it first because Linux
 * refuses a longer name outright.
 */
#include "platform/foundation/ThreadName.h"

#include <pthread.h>

namespace foundation {

void nameCurrentThread(const std::string& name) {
  pthread_setname_np(pthread_self(), name.substr(0, kThreadNameLimit).c_str());
}

std::string currentThreadName() {
  char name[kThreadNameLimit + 1] = {};
  pthread_getname_np(pthread_self(), name, sizeof name);
  return name;
}

}  // namespace foundation
