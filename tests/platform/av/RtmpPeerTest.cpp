// The local nginx lives exactly as long as the program that started it: a
// server started from a thread that then ends keeps serving, and nginx goes
// when the program dies without stopping it.
#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/peers/rtmp/RtmpServer.h"
#include "tests/support/Timeouts.h"

namespace {

// Wall-clock bound for nginx to go once its program died.
constexpr int kExitWaitMs = supporttest::inMilliseconds(supporttest::kRoundTripLimit);

TEST(RtmpPeerTest, OutlivesTheThreadThatStartedIt) {
  peers::RtmpServer server;
  bool started = false;
  std::thread starter([&] { started = server.start(); });
  starter.join();
  ASSERT_TRUE(started);
  // A whole request served after the starting thread ended.
  EXPECT_NE(server.statistics(), "");
}

// What the program that started nginx reports before it dies.
struct Report {
  pid_t nginx = -1;
  std::array<char, 256> folder{};
};

TEST(RtmpPeerTest, DiesWithTheProgramThatNeverStoppedIt) {
  int channel[2];
  ASSERT_EQ(::pipe2(channel, O_CLOEXEC), 0);
  const pid_t program = ::fork();
  ASSERT_GE(program, 0);
  if (program == 0) {
    // The dying program: starts nginx, reports it and ends without stop().
    Report report;
    auto* server = new peers::RtmpServer();
    if (server->start()) {
      report.nginx = server->pid();
      server->folder().copy(report.folder.data(), report.folder.size() - 1);
    }
    const bool sent = ::write(channel[1], &report, sizeof report) == static_cast<ssize_t>(sizeof report);
    ::_exit(sent ? 0 : 1);
  }
  ::close(channel[1]);
  Report report;
  const bool read = ::read(channel[0], &report, sizeof report) == static_cast<ssize_t>(sizeof report);
  ::close(channel[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(program, &status, 0), program);
  ASSERT_TRUE(read);
  ASSERT_GT(report.nginx, 0) << "nginx did not start";

  const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, report.nginx, 0));
  if (pidfd >= 0) {
    pollfd exited{pidfd, POLLIN, 0};
    int ready;
    while ((ready = ::poll(&exited, 1, kExitWaitMs)) < 0 && errno == EINTR) {
    }
    ::close(pidfd);
    EXPECT_EQ(ready, 1) << "nginx outlived its program";
  } else {
    EXPECT_EQ(errno, ESRCH);  // already gone
  }
  std::error_code ignored;
  std::filesystem::remove_all(report.folder.data(), ignored);
}

}  // namespace
