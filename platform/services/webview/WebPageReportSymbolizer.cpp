/*
 * Finds the frames of one program in report lines and asks a child process, over a socket pair,
 * what function lies at their offsets. frameOf() parses a line without touching the child;
 * nameOf() takes the lock, starts the child if none runs, sends one question and reads one answer
 * by the deadline. An exchange that fails ends the child, and the next question starts a new one.
 * symbolizer_ and channel_ are set and cleared together, and symbolizer_ below 0 means that no
 * child runs.
 */
#include "platform/services/webview/WebPageReportSymbolizer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <system_error>
#include <vector>

extern char** environ;

namespace services {
namespace {

constexpr const char* kNoTerminal = "/dev/null";
constexpr const char* kOffsetMark = "+0x";
constexpr const char* kUnknown = "??";
// One answer: the function's line, its place's line, an empty line.
constexpr const char* kAnswerEnd = "\n\n";
constexpr std::size_t kMostOffsetDigits = 16;

std::size_t skipSpaces(const std::string& text, std::size_t at) {
  while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
  return at;
}

// The end of the run of characters from `at` that `belongs` accepts.
template <typename Test>
std::size_t skipWhile(const std::string& text, std::size_t at, Test belongs) {
  while (at < text.size() && belongs(static_cast<unsigned char>(text[at]))) ++at;
  return at;
}

// Takes an unsigned char because the ctype functions are undefined for negative values, which a
// plain char beyond ASCII can be.
bool isHexDigit(unsigned char c) { return std::isxdigit(c) != 0; }
bool isDigit(unsigned char c) { return std::isdigit(c) != 0; }

}  // namespace

std::shared_ptr<WebPageReportSymbolizer> WebPageReportSymbolizer::shared() {
  // The one symbolizer, while any page process's log holds it.
  static std::mutex guard;
  // Weak, so this static does not itself keep the child running after the last holder lets go.
  static std::weak_ptr<WebPageReportSymbolizer> one;
  const std::lock_guard<std::mutex> lock(guard);
  std::shared_ptr<WebPageReportSymbolizer> held = one.lock();
  if (!held) {
    held = std::make_shared<WebPageReportSymbolizer>();
    one = held;
  }
  return held;
}

WebPageReportSymbolizer::~WebPageReportSymbolizer() { stop(); }

// frameOf() compares paths as exact text, so the program must be in this form first. When the path
// cannot be resolved it comes back unchanged.
std::string WebPageReportSymbolizer::canonical(const std::string& program) {
  std::error_code error;
  const std::filesystem::path path = std::filesystem::weakly_canonical(program, error);
  return error ? program : path.string();
}

// "<spaces>#<digits> 0x<hex><spaces>(<module>+0x<hex>)...", the module
// `program`.
std::optional<WebPageReportSymbolizer::Frame> WebPageReportSymbolizer::frameOf(const std::string& line,
                                                                               const std::string& program) {
  std::size_t at = skipSpaces(line, 0);
  if (line.compare(at, 1, "#") != 0) return std::nullopt;
  const std::size_t number = at + 1;
  at = skipWhile(line, number, isDigit);
  if (at == number || line.compare(at, 3, " 0x") != 0) return std::nullopt;
  const std::size_t nameAt = skipWhile(line, at + 3, isHexDigit);
  const std::size_t open = skipSpaces(line, nameAt);
  // At least one space must part the address from the parenthesis. A frame that already has its
  // name goes on with "in" here and is refused, so it is not named twice.
  if (nameAt == at + 3 || open == nameAt || line.compare(open, 1, "(") != 0) return std::nullopt;
  const std::size_t close = line.find(')', open);
  if (close == std::string::npos) return std::nullopt;
  // The last mark before the parenthesis closes, so a path that itself contains "+0x" is still
  // split at its offset.
  const std::size_t mark = line.rfind(kOffsetMark, close);
  if (mark == std::string::npos || mark < open || line.compare(open + 1, mark - open - 1, program) != 0 ||
      mark - open - 1 != program.size()) {
    return std::nullopt;
  }
  const std::size_t digits = mark + std::char_traits<char>::length(kOffsetMark);
  // The hex digits must run right up to the parenthesis, 1 to 16 of them.
  if (skipWhile(line, digits, isHexDigit) != close || close == digits || close - digits > kMostOffsetDigits) {
    return std::nullopt;
  }
  // For "(/path/to/program+0x1b2c3)" the offset is "0x1b2c3": the plus sign is dropped and the 0x
  // kept. nameAt is the place just after the address.
  return Frame{nameAt, line.substr(mark + 1, close - mark - 1)};
}

bool WebPageReportSymbolizer::start() {
  int pair[2];
  // Close-on-exec keeps both original descriptors out of the child; the copies that dup2 makes on
  // its input and output stay open.
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pair[1], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, pair[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, kNoTerminal, O_WRONLY, 0);
  // Without inlining an address gives one function and one place, the shape answer() waits for.
  std::vector<char*> line{const_cast<char*>(kSymbolizerProgram), const_cast<char*>("--inlining=false"), nullptr};
  const int failed = posix_spawnp(&symbolizer_, kSymbolizerProgram, &actions, nullptr, line.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // With the app's copy of the child's end closed, recv() reports the end of the stream as soon as
  // the child dies, not only at the deadline.
  close(pair[1]);
  if (failed != 0) {
    symbolizer_ = -1;
    close(pair[0]);
    return false;
  }
  channel_ = pair[0];
  // Bounded before its first question, when it reads the program's names.
  const rlimit memory{kMostMemoryBytes, kMostMemoryBytes};
  // A child that cannot be bounded is ended rather than used.
  if (prlimit(symbolizer_, RLIMIT_AS, &memory, nullptr) != 0) {
    stop();
    return false;
  }
  return true;
}

WebPageReportSymbolizer::Named WebPageReportSymbolizer::nameOf(const std::string& program, const Frame& frame,
                                                               Clock::duration allowed) {
  // Held for the whole exchange, since an answer carries nothing that says which question it
  // belongs to. Starting the child counts in the asker's time.
  const std::lock_guard<std::mutex> lock(mutex_);
  const Clock::time_point asked = Clock::now();
  Named named;
  named.name = nameWithin(program, frame, asked + allowed);
  named.took = Clock::now() - asked;
  return named;
}

std::optional<std::string> WebPageReportSymbolizer::nameWithin(const std::string& program, const Frame& frame,
                                                               Clock::time_point deadline) {
  if (symbolizer_ < 0 && !start()) return std::nullopt;
  // The file quoted, so any path is one word.
  const std::string question = "\"" + program + "\" " + frame.offset + "\n";
  std::optional<std::string> answered;
  // MSG_NOSIGNAL turns a write to a dead child into an error instead of a SIGPIPE that could end
  // the app. A question sent in part counts as failed.
  if (send(channel_, question.data(), question.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(question.size())) {
    answered = answer(deadline);
  }
  // The child is ended because a late answer left in the channel would be read as the answer to
  // the next question.
  if (!answered) {
    stop();
    return std::nullopt;
  }
  const std::size_t functionEnd = answered->find('\n');
  const std::string function = answered->substr(0, functionEnd);
  // The 3 takes off the line break after the function and the two at the end:
  // "f()\nsrc/file.cpp:12:3\n\n" has 23 characters and functionEnd 3, which leaves 17 for the
  // place.
  const std::string place = answered->substr(functionEnd + 1, answered->size() - functionEnd - 3);
  if (function == kUnknown || function.empty()) return std::nullopt;
  return function + " " + place;
}

// One whole answer, read by `deadline`.
std::optional<std::string> WebPageReportSymbolizer::answer(Clock::time_point deadline) {
  std::string text;
  while (text.size() < 2 || text.compare(text.size() - 2, 2, kAnswerEnd) != 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // Less than a whole millisecond left counts as past the deadline.
    if (left <= 0 || text.size() >= kMostAnswerBytes) return std::nullopt;
    pollfd readable{channel_, POLLIN, 0};
    const int ready = poll(&readable, 1, static_cast<int>(left));
    // A signal only interrupts the wait; the next turn works out the time left anew.
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return std::nullopt;
    char buffer[kMostAnswerBytes];
    const ssize_t got = recv(channel_, buffer, std::min(sizeof buffer, kMostAnswerBytes - text.size()), 0);
    if (got <= 0) return std::nullopt;
    text.append(buffer, static_cast<std::size_t>(got));
  }
  // Refuses an answer whose first line break already belongs to the closing pair, such as "f\n\n".
  // nameWithin() relies on this: its length for the place would otherwise fall below zero and
  // wrap.
  return text.find('\n') + 3 <= text.size() ? std::optional<std::string>(text) : std::nullopt;
}

void WebPageReportSymbolizer::stop() {
  if (symbolizer_ < 0) return;
  close(channel_);
  channel_ = -1;
  kill(symbolizer_, SIGKILL);
  // Reaps the child so that it does not stay a zombie; after SIGKILL the wait is short.
  waitpid(symbolizer_, nullptr, 0);
  symbolizer_ = -1;
}

}  // namespace services
