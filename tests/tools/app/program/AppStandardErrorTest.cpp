// The app ends as asked whatever becomes of its standard error or output:
// a pipe full and never read (a stopped terminal, a stalled journal, a
// driver that stopped reading) or a pipe whose reader has gone (a closed
// terminal, a log collector that exited).

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "tests/support/TemporaryFolder.h"
#include "tests/support/Timeouts.h"
#include "tests/tools/app/program/AppProcess.h"

namespace {

enum class Reader { NeverReads, Gone };
enum class Output { StandardError, StandardOutput };

// Commands enough to answer more than a pipe holds.
constexpr int kShows = 200;

// A pipe for the app's output, as `reader` leaves it: filled up to the
// last byte, or with no reading end. Answers its writing end.
int outputWhoseReader(Reader reader, int& readingEnd) {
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

TEST(AppStandardErrorTest, TheConsoleEndsWhateverItsOutputDoes) {
  for (const Output output : {Output::StandardError, Output::StandardOutput}) {
    for (const Reader reader : {Reader::NeverReads, Reader::Gone}) {
      SCOPED_TRACE(output == Output::StandardError ? "standard error" : "standard output");
      SCOPED_TRACE(reader == Reader::NeverReads ? "never read" : "reader gone");
      supporttest::TemporaryFolder home;
      const std::string commands = home.path() + "/commands";
      {
        std::ofstream file(commands);
        for (int show = 0; show < kShows; ++show) file << "show\n";
      }
      int readingEnd = -1;
      const int written = outputWhoseReader(reader, readingEnd);
      ASSERT_GE(written, 0);
      apptest::AppLaunch launch;
      launch.home = home.path();
      launch.arguments = {"--console", "--commands", commands, "--shots", home.path() + "/shots"};
      (output == Output::StandardError ? launch.error : launch.output) = written;
      const pid_t app = apptest::startApp(launch);
      close(written);
      ASSERT_GT(app, 0);
      const int status = apptest::endingWithin(app, supporttest::kBulkLimit);
      if (readingEnd >= 0) close(readingEnd);
      ASSERT_NE(status, -1) << "the app never ended";
      EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
      EXPECT_EQ(WEXITSTATUS(status), 0);
    }
  }
}

}  // namespace
