/*
 * Runs one app process and talks to it in lines: commands go down a pipe to its standard input,
 * answers come back on its standard output, and its standard error goes to a log file. start opens
 * the session, send pairs each command with one answer, and stop or endSession closes it through
 * reap, which collects the process and resets the pipes. pending_ and answerOwed_ carry unread
 * output and a late answer from one send to the next. A table shared by all instances lets a
 * signal handler reach the running processes.
 */
#include "tools/demo/road/AppInstance.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/foundation/FileManager.h"
#include "platform/foundation/Tunables.h"

extern char** environ;

namespace road {
namespace {

using SteadyClock = std::chrono::steady_clock;

// The app processes running now, for an interrupt handler: a fixed table of
// lock-free slots, as a signal handler may read nothing else.
constexpr std::size_t kMaxRunning = 8;
// 0 marks a free slot, which is also how static storage starts out.
std::atomic<pid_t> running[kMaxRunning];

void markRunning(pid_t pid) {
  for (auto& slot : running) {
    // A failed exchange writes the slot's value into `free`, so it is set to 0 anew for each slot.
    // With all slots taken the process goes unrecorded.
    pid_t free = 0;
    if (slot.compare_exchange_strong(free, pid)) return;
  }
}

// Frees the slot so that the handler does not signal a pid the system may since have given to
// another process.
void markEnded(pid_t pid) {
  for (auto& slot : running) {
    pid_t mine = pid;
    slot.compare_exchange_strong(mine, 0);
  }
}

std::vector<std::string> mergedEnvironment(const Environment& extra, const std::string& home) {
  std::vector<std::string> merged;
  for (char** entry = environ; *entry != nullptr; ++entry) merged.emplace_back(*entry);
  Environment all = extra;
  // Added last, so `home` wins over a home variable in `extra`: each variable removes the earlier
  // entries of its name.
  all.emplace_back(foundation::kHomeEnvironmentVariable, home);
  for (const auto& variable : all) {
    // The "=" belongs to the prefix, so that setting A leaves AB alone.
    const std::string prefix = variable.first + "=";
    std::erase_if(merged, [&prefix](const std::string& e) { return e.rfind(prefix, 0) == 0; });
    merged.push_back(prefix + variable.second);
  }
  return merged;
}

// The pointers lead into `texts`, which must stay alive and unchanged while the list is in use.
// The closing null is how posix_spawn finds the end.
std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> list;
  for (auto& text : texts) list.push_back(text.data());
  list.push_back(nullptr);
  return list;
}

}  // namespace

AppInstance::AppInstance(std::string name, std::string appProgram, std::string home, std::string shots,
                         double stepSeconds, double replySeconds)
    : name_(std::move(name)),
      appProgram_(std::move(appProgram)),
      home_(std::move(home)),
      shots_(std::move(shots)),
      stepSeconds_(stepSeconds),
      replySeconds_(replySeconds) {}

AppInstance::~AppInstance() { stop(); }

// Expects no open session, as it overwrites pid_ and both pipe ends.
bool AppInstance::start(const Environment& environment) {
  foundation::FileManager::createDirectoryAtPath(home_);
  int in[2];
  int out[2];
  // Close-on-exec keeps these ends out of other apps started later, whose copies would hold the
  // pipe open after this app ended. The dup2 copies made below do not carry the flag, so the app
  // keeps its own two.
  if (pipe2(in, O_CLOEXEC) != 0) return false;
  if (pipe2(out, O_CLOEXEC) != 0) {
    close(in[0]);
    close(in[1]);
    return false;
  }
  // The app starts with the signals' default actions whatever this
  // program ignores or handles.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  for (int signal : {SIGINT, SIGTERM, SIGPIPE}) sigaddset(&defaults, signal);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  // Emptied at each start, so the log holds one session only.
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, logPath().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<std::string> args = {appProgram_, "--console", "--shots", shots_, "--step-seconds",
                                   std::to_string(stepSeconds_)};
  std::vector<std::string> env = mergedEnvironment(environment, home_);
  std::vector<char*> argv = pointers(args);
  std::vector<char*> envp = pointers(env);
  const int spawned = posix_spawn(&pid_, appProgram_.c_str(), &actions, &attributes, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  // The app's ends must be closed here too: while this process held out[1], reading would never
  // reach the end of the output, which stop waits for.
  close(in[0]);
  close(out[1]);
  toApp_ = in[1];
  fromApp_ = out[0];
  // posix_spawn returns an error number and may leave pid_ undefined. With -1 in it, stop has no
  // process to end and only closes the pipes.
  if (spawned != 0) {
    pid_ = -1;
    stop();
    return false;
  }
  markRunning(pid_);
  // A process that ended must not end this one with SIGPIPE on the next command.
  signal(SIGPIPE, SIG_IGN);
  return true;
}

// answered_ tells the app's own "fail" from the ones made up here. A call may wait about twice
// replySeconds_: once for an answer still owed, once for its own.
std::string AppInstance::send(const std::string& command) {
  answered_ = false;
  if (pid_ < 0) return "fail the " + name_ + " app is not running";
  // The late answer is read and thrown away first; otherwise it would be taken for the answer to
  // this command, and each one after it would be off by one.
  if (answerOwed_) {
    std::string late;
    if (!readAnswer(late)) {
      endSession();
      return "fail the " + name_ + " app never answered the command before, so its session was ended (see " +
             logPath() + ")";
    }
    answerOwed_ = false;
  }
  const std::string line = command + "\n";
  if (write(toApp_, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
    return "fail the " + name_ + " app takes no more commands (see " + logPath() + ")";
  }
  std::string reply;
  answered_ = readAnswer(reply);
  if (answered_) return reply;
  answerOwed_ = true;
  return "fail the " + name_ + " app did not answer (see " + logPath() + ")";
}

// One deadline covers all the lines read, so an app that keeps printing other output cannot
// stretch the wait. `answer` counts only when this returns true.
bool AppInstance::readAnswer(std::string& answer) {
  const SteadyDeadline deadline = SteadyClock::now() + std::chrono::duration_cast<SteadyClock::duration>(
                                                           std::chrono::duration<double>(replySeconds_));
  while (readLine(answer, deadline)) {
    if (answer.rfind("ok", 0) == 0 || answer.rfind("fail", 0) == 0) return true;
  }
  return false;
}

bool AppInstance::readLine(std::string& line, SteadyDeadline deadline) {
  while (true) {
    // Looks in pending_ before reading, since one read may bring several lines; the rest stays
    // there for the next call.
    const std::size_t end = pending_.find('\n');
    if (end != std::string::npos) {
      line = pending_.substr(0, end);
      pending_.erase(0, end + 1);
      return true;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now()).count();
    if (left <= 0) return false;
    pollfd fd{fromApp_, POLLIN, 0};
    const int ready = poll(&fd, 1, static_cast<int>(left));
    // A signal cut the wait short: go round again with the time that is left.
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    char buffer[4096];
    const ssize_t got = read(fromApp_, buffer, sizeof buffer);
    // 0 is the end of the output, which the app's exit brings about.
    if (got <= 0) return false;
    pending_.append(buffer, static_cast<std::size_t>(got));
  }
}

// Returns how the app ended, or an empty text when none was running, so the destructor may call it
// again at no cost.
std::string AppInstance::stop() {
  if (pid_ > 0) {
    const std::string quit = "quit\n";
    if (write(toApp_, quit.data(), quit.size()) < 0) kill(pid_, SIGTERM);
    // The process closes its output as it ends.
    const auto deadline = SteadyClock::now() + std::chrono::duration_cast<SteadyClock::duration>(
                                                   std::chrono::duration<double>(kQuitSeconds));
    bool closed = false;
    while (!closed) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now()).count();
      pollfd fd{fromApp_, POLLIN, 0};
      if (left <= 0 || poll(&fd, 1, static_cast<int>(left)) == 0) break;
      char buffer[4096];
      // What is read is dropped, but reading must go on: an app blocked on a full pipe could not
      // finish quitting.
      closed = read(fromApp_, buffer, sizeof buffer) <= 0;
    }
    // Without the kill, waitpid in reap could wait forever for an app that hangs.
    if (!closed) kill(pid_, SIGKILL);
  }
  return reap();
}

void AppInstance::endSession() {
  if (pid_ > 0) kill(pid_, SIGKILL);
  reap();
}

// Waits with no time limit, so callers first make sure the process is ending.
std::string AppInstance::reap() {
  std::string ended;
  if (pid_ > 0) {
    int status = 0;
    waitpid(pid_, &status, 0);
    markEnded(pid_);
    pid_ = -1;
    // Without WUNTRACED, waitpid reports only an exit or a death by signal, so the other branch is
    // a signal. WalkJudge::atEnd compares against this exact wording.
    ended = WIFEXITED(status) ? "exit status " + std::to_string(WEXITSTATUS(status))
                              : "killed by signal " + std::to_string(WTERMSIG(status));
  }
  // -1 marks an end as closed, so a second reap does not close a descriptor number that has been
  // reused.
  for (int* fd : {&toApp_, &fromApp_}) {
    if (*fd >= 0) close(*fd);
    *fd = -1;
  }
  pending_.clear();
  answerOwed_ = false;
  return ended;
}

void AppInstance::terminateAllFromSignalHandler() {
  for (auto& slot : running) {
    // Only lock-free loads and kill, both allowed in a signal handler. An empty slot must be
    // skipped, as kill with pid 0 signals this program's own process group.
    if (const pid_t pid = slot.load(); pid > 0) kill(pid, SIGTERM);
  }
}

std::vector<std::string> AppInstance::threadNames() const {
  std::vector<std::string> names;
  if (pid_ <= 0) return names;
  std::error_code error;
  const std::filesystem::path tasks = "/proc/" + std::to_string(pid_) + "/task";
  // With `error` passed, a process that is already gone gives an empty listing instead of an
  // exception.
  for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
    // The main thread's id equals the pid; it is left out, so only the further threads are named.
    if (task.path().filename() == std::to_string(pid_)) continue;
    std::ifstream comm(task.path() / "comm");
    std::string name;
    if (std::getline(comm, name)) names.push_back(name);
  }
  return names;
}

}  // namespace road
