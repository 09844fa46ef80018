// A page program standing in for one whose memory lies where a watch that
// read only the program's own first thread would not see it: it starts a
// child that takes MEBIBYTES of memory, starts a thread that waits, and
// ends its first thread (pthread_exit from main), so the child's own
// /proc/<pid>/statm reads as nothing. Started as a page program is (the
// app's process id, then MEBIBYTES); the child and the program end once
// the app closes the socket (WebPageUnaskedWorkTest).

#include <pthread.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform/services/webview/wire/WebPageProcessProgram.h"

namespace {

// Waits until the app closes the page socket, then ends the process.
void* endWithTheSocket(void*) {
  char byte = 0;
  while (read(services::kPageSocket, &byte, 1) > 0) {
  }
  _exit(0);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 1;
  if (fork() != 0) endWithTheSocket(nullptr);
  const std::size_t bytes = std::strtoull(argv[2], nullptr, 10) << 20;
  void* memory = std::malloc(bytes);
  if (!memory) return 1;
  std::memset(memory, 1, bytes);
  pthread_t waiting;
  if (pthread_create(&waiting, nullptr, &endWithTheSocket, nullptr) != 0) return 1;
  pthread_exit(nullptr);
}
