#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "platform/foundation/ThreadName.h"

namespace foundation {
namespace {

// What `name` reads back as once a new thread has taken it.
std::string takenOnAThread(const std::string& name) {
  std::string read;
  std::thread([&] {
    nameCurrentThread(name);
    read = currentThreadName();
  }).join();
  return read;
}

TEST(ThreadNameTest, AThreadKeepsItsNameCutToWhatTheSystemHolds) {
  EXPECT_EQ(takenOnAThread("play-decode"), "play-decode");
  EXPECT_EQ(takenOnAThread("a-name-longer-than-fifteen"),
            std::string("a-name-longer-than-fifteen").substr(0, kThreadNameLimit));
}

}  // namespace
}  // namespace foundation
