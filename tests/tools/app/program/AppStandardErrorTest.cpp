// The app ends as asked whatever becomes of its standard error: a pipe
// full and never read (a stopped terminal, a stalled journal) or a pipe
// whose reader has gone (a closed terminal, a log collector that exited).

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/TemporaryFolder.h"
#include "tests/support/Timeouts.h"

extern char** environ;

namespace {

enum class Reader { NeverReads, Gone };

// A pipe for the app's standard error, as `reader` leaves it: filled up to
// the last byte, or with no reading end. Answers its writing end.
int standardErrorWhoseReader(Reader reader, int& readingEnd) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return -1;
  readingEnd = ends[0];
  if (reader == Reader::Gone) {
    close(ends[0]);
    readingEnd = -1;
    return ends[1];
  }
  fcntl(ends[1], F_SETFL, O_NONBLOCK);
  const std::string filler(4096, 'x');
  while (write(ends[1], filler.data(), filler.size()) > 0) {
  }
  fcntl(ends[1], F_SETFL, 0);
  return ends[1];
}

// The app's console run over an empty list of commands: it starts, finds
// no more commands, says where its screens went and ends. Answers the
// process, or -1.
pid_t startConsole(const std::string& home, int standardError) {
  const std::string commands = home + "/commands";
  std::ofstream(commands) << "# nothing to do\n";
  const std::string homeVariable = "TRAVELLIVE_HOME=" + home;
  std::vector<std::string> environment{homeVariable};
  for (char** entry = environ; *entry != nullptr; ++entry) environment.emplace_back(*entry);
  std::vector<char*> environmentPointers;
  for (auto& entry : environment) environmentPointers.push_back(entry.data());
  environmentPointers.push_back(nullptr);
  std::vector<std::string> arguments{TL_APP_PROGRAM, "--console", "--commands", commands, "--shots", home + "/shots"};
  std::vector<char*> argumentPointers;
  for (auto& argument : arguments) argumentPointers.push_back(argument.data());
  argumentPointers.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, standardError, STDERR_FILENO);
  pid_t pid = -1;
  const int failed =
      posix_spawn(&pid, TL_APP_PROGRAM, &actions, nullptr, argumentPointers.data(), environmentPointers.data());
  posix_spawn_file_actions_destroy(&actions);
  return failed == 0 ? pid : -1;
}

// Waits for child `pid` to end, for at most `limit`; answers its wait
// status, or kills it and answers -1 when it did not end in time.
int endingWithin(pid_t pid, supporttest::Limit limit) {
  const int handle = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  pollfd ended{handle, POLLIN, 0};
  const bool done = handle >= 0 && poll(&ended, 1, supporttest::inMilliseconds(limit)) == 1;
  if (handle >= 0) close(handle);
  if (!done) kill(pid, SIGKILL);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return done ? status : -1;
}

TEST(AppStandardErrorTest, TheConsoleEndsWhateverItsStandardErrorDoes) {
  for (const Reader reader : {Reader::NeverReads, Reader::Gone}) {
    SCOPED_TRACE(reader == Reader::NeverReads ? "never read" : "reader gone");
    supporttest::TemporaryFolder home;
    int readingEnd = -1;
    const int standardError = standardErrorWhoseReader(reader, readingEnd);
    ASSERT_GE(standardError, 0);
    const pid_t app = startConsole(home.path(), standardError);
    close(standardError);
    ASSERT_GT(app, 0);
    const int status = endingWithin(app, supporttest::kBulkLimit);
    if (readingEnd >= 0) close(readingEnd);
    ASSERT_NE(status, -1) << "the app never ended";
    EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
}

}  // namespace
