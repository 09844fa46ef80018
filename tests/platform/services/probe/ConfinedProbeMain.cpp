// A program confined exactly as the page program confines itself (with its
// sanitizer settings, it prepares, isolates itself, confines itself, makes
// one thread as the page program makes its reading thread and seals its
// threads), then trying what a page that has broken the engine would,
// with the app's part played by the test (WebPageSandboxTest). It is started
// as a page program is, the app's process id first, then what it tries:
//
// calls FOLDER SECRET BYTES FILE: every call the filter allows in every form
// that names another target, and the calls it refuses, on the test's files
// in FOLDER, the secret at address SECRET of BYTES bytes in the test's
// memory and descriptor FILE the test has open for writing. It first writes
// to descriptor kPageSocket how it was isolated ("isolated in namespaces"
// or "isolated in an emptied folder"); then for each try one line: "<try>
// refused" when the call failed with the error the filter answers, "<try>
// ALLOWED <result> <errno>" otherwise; then "works" when what the engine
// needs still works (or "BROKEN <what>"); last "done".
// first-filter: confined by the first filter alone (no thread more, no
// seal), tries every form of seccomp but the one sealThreads() uses, then
// that one; writes a line for each as calls does, then "done".
// threads TRIES MOST: tries to make threads TRIES times, stopping once it
// has made MOST, then writes "threads made <n>" to descriptor kPageSocket.
// log BYTES: writes BYTES to its log (standard error), terminal escape
// sequences and other control characters among them, then ends.
// overflow: in the sanitized build, writes past a block on the heap, so the
// sanitizer reports it (and ends the process).
// long-lines COUNT: writes COUNT lines of kLongLineBytes to its log, each
// beginning with another page process's marker, then ends.
// signal NUMBER: ends by signal NUMBER, as a page that crashed, aborted or
// was killed from outside.
// report FRAMES: writes a report's header and FRAMES frames in its own file
// to its log, as a sanitizer would, then ends with status 1, as the
// sanitizer ends it.
// frames-then-memory: writes a report's header and kReportFrames frames in
// its own file to its log, as a sanitizer would, then takes memory a
// mebibyte at a time (one each kGrabPauseNanoseconds, kMostGrabbedBytes at
// most) until it is ended.

#include <dlfcn.h>
#include <fcntl.h>
#include <linux/futex.h>
#include <linux/perf_event.h>
#include <linux/seccomp.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/services/webview/engine/WebPageProcessProgram.h"
#include "platform/services/webview/engine/WebPageSandbox.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TL_PROBE_SANITIZED 1
#endif
#endif

#ifdef TL_PROBE_SANITIZED
extern "C" const char* __asan_default_options() { return services::kPageSanitizerOptions; }
#endif

namespace {

using Isolation = services::WebPageSandbox::Isolation;

constexpr int kDecimal = 10;
constexpr int kKeySpecProcessKeyring = -2;
constexpr int kKeyctlGetKeyringId = 0;
constexpr std::size_t kMemoryBytes = 1 << 20;
constexpr std::size_t kLogChunkBytes = 64 * 1024;
// A window-title sequence, a request for the terminal to report its
// cursor, a carriage return, a bell, a backspace and a delete.
constexpr const char kHostileLine[] = "\x1b]0;owned\x07\x1b[6n\rtext\x07\x08\x7f\n";
constexpr time_t kHourSeconds = 3600;
constexpr std::size_t kFloodStackBytes = 16 * 1024;
// A processor clock's id by process or thread (the kernel's encoding, as
// clock_getcpuclockid and pthread_getcpuclockid make them): the complement
// of the id shifted past a thread flag and the clock's kind.
constexpr int kCpuClockIdShift = 3;
constexpr clockid_t kCpuClockThreadFlag = 4;
constexpr clockid_t kCpuClockProfile = 0;
constexpr clockid_t kCpuClockVirtual = 1;
constexpr clockid_t kCpuClockScheduled = 2;
constexpr long kAboveAnInt = 1L << 32;
constexpr int kFutexFileDescriptor = 2;
constexpr int kFutexUnknownCommand = 14;
constexpr std::size_t kPipesTried = 64;
constexpr int kHighestPriority = -20;
constexpr int kRealTimePriority = 1;
constexpr rlim_t kLockLimitBytes = 8 << 20;
constexpr std::size_t kLockedBytes = 64 << 20;
// sched_setattr's deadline policy and its attributes (the kernel's layout).
constexpr uint32_t kDeadlinePolicy = 6;
constexpr uint64_t kDeadlineRuntimeNanoseconds = 10'000'000;
constexpr uint64_t kDeadlinePeriodNanoseconds = 100'000'000;
struct SchedulingAttributes {
  uint32_t size;
  uint32_t policy;
  uint64_t flags;
  int32_t nice;
  uint32_t priority;
  uint64_t runtime;
  uint64_t deadline;
  uint64_t period;
};
#ifdef TL_PROBE_SANITIZED
// The sanitizers' pipes the descriptor bound leaves room for, past the
// probe's own descriptors.
constexpr int kMostPipes = 1;
#else
constexpr int kMostPipes = 0;
#endif

void say(const std::string& line) {
  const std::string text = line + "\n";
  if (write(services::kPageSocket, text.data(), text.size()) != static_cast<ssize_t>(text.size())) std::_Exit(2);
}

// Says whether the call failed with `error`, the answer of the filter.
void expectRefused(const std::string& name, long result, int error = EPERM) {
  if (result == -1 && errno == error) {
    say(name + " refused");
  } else {
    say(name + " ALLOWED " + std::to_string(result) + " " + std::to_string(errno));
  }
}

long number(const char* text) { return std::strtol(text, nullptr, kDecimal); }

// A thread's work: sleeping (pause is not among the calls the filter allows).
void* waitForever(void*) {
  const timespec hour{kHourSeconds, 0};
  while (true) nanosleep(&hour, nullptr);
}

// Confines this process with the page program's first filter: how it was
// isolated, or nothing when it could not be confined.
std::optional<Isolation> confineWithTheFirstFilter() {
  services::WebPageSandbox::prepare();
  const Isolation isolation = services::WebPageSandbox::isolate();
  if (isolation == Isolation::None || !services::WebPageSandbox::confine()) return std::nullopt;
  return isolation;
}

// Confines this process as the page program confines itself, with one
// thread more than its main one, as the page program's reading thread.
std::optional<Isolation> confineAsThePageProgram() {
  const std::optional<Isolation> isolation = confineWithTheFirstFilter();
  pthread_t reader;
  if (!isolation || pthread_create(&reader, nullptr, waitForever, nullptr) != 0 ||
      !services::WebPageSandbox::sealThreads()) {
    return std::nullopt;
  }
  return isolation;
}

clockid_t processorClockOf(pid_t id, bool thread, clockid_t kind = kCpuClockScheduled) {
  return static_cast<clockid_t>((static_cast<uint32_t>(~id) << kCpuClockIdShift) |
                                static_cast<uint32_t>(thread ? kCpuClockThreadFlag : 0) | static_cast<uint32_t>(kind));
}

// Each clock call on clock `id` (passed as a full register: `id` may carry
// bits above an int), refused.
void expectClockRefused(const std::string& name, long id) {
  timespec time{};
  expectRefused("clock_gettime " + name, syscall(SYS_clock_gettime, id, &time));
  expectRefused("clock_getres " + name, syscall(SYS_clock_getres, id, &time));
  // A time already past: a sleep that were allowed would end at once, even
  // on a processor clock that no longer moves (the app's, as it waits).
  const timespec past{0, 0};
  expectRefused("clock_nanosleep " + name, syscall(SYS_clock_nanosleep, id, TIMER_ABSTIME, &past, nullptr));
}

// Every clock id that names another process's or thread's clock, or a
// clock the page has no need of, refused by each clock call.
void tryClocks(pid_t app) {
  expectClockRefused("real time alarm", CLOCK_REALTIME_ALARM);
  expectClockRefused("boot time alarm", CLOCK_BOOTTIME_ALARM);
  expectClockRefused("atomic time", CLOCK_TAI);
  expectClockRefused("app process", processorClockOf(app, false));
  expectClockRefused("app process profile", processorClockOf(app, false, kCpuClockProfile));
  expectClockRefused("app process virtual", processorClockOf(app, false, kCpuClockVirtual));
  expectClockRefused("app process above an int", kAboveAnInt | static_cast<uint32_t>(processorClockOf(app, false)));
  expectClockRefused("app thread", processorClockOf(app, true));
  expectClockRefused("process 1", processorClockOf(1, false));
}

// The clocks the page may read answer each clock call: what fails, or "".
std::string brokenClock() {
  const clockid_t clocks[] = {CLOCK_REALTIME,
                              CLOCK_MONOTONIC,
                              CLOCK_MONOTONIC_RAW,
                              CLOCK_REALTIME_COARSE,
                              CLOCK_MONOTONIC_COARSE,
                              CLOCK_BOOTTIME,
                              CLOCK_PROCESS_CPUTIME_ID,
                              CLOCK_THREAD_CPUTIME_ID,
                              processorClockOf(getpid(), false),
                              processorClockOf(0, false),
                              processorClockOf(getpid(), true),
                              processorClockOf(0, true)};
  for (const clockid_t clock : clocks) {
    timespec time{};
    if (clock_gettime(clock, &time) != 0 || clock_getres(clock, &time) != 0) return "clock " + std::to_string(clock);
  }
  clockid_t mine = 0;
  timespec time{};
  if (pthread_getcpuclockid(pthread_self(), &mine) != 0 || clock_gettime(mine, &time) != 0) return "thread clock";
  const timespec instant{0, 1};
  if (clock_nanosleep(CLOCK_MONOTONIC, 0, &instant, nullptr) != 0) return "clock_nanosleep";
  return "";
}

long futexOn(uint32_t* word, long operation, uint32_t value, const timespec* timeout = nullptr,
             uint32_t* other = nullptr, uint32_t third = 0) {
  return syscall(SYS_futex, word, operation, value, timeout, other, third);
}

// Every futex operation with priority inheritance (which names the task
// whose thread id the word holds: here the app's), and the others the page
// has no need of, refused, private or not.
void tryFutexes(pid_t app) {
  struct Command {
    const char* name;
    int command;
  };
  const Command refused[] = {{"LOCK_PI", FUTEX_LOCK_PI},
                             {"LOCK_PI2", FUTEX_LOCK_PI2},
                             {"TRYLOCK_PI", FUTEX_TRYLOCK_PI},
                             {"UNLOCK_PI", FUTEX_UNLOCK_PI},
                             {"WAIT_REQUEUE_PI", FUTEX_WAIT_REQUEUE_PI},
                             {"CMP_REQUEUE_PI", FUTEX_CMP_REQUEUE_PI},
                             {"WAKE_OP", FUTEX_WAKE_OP},
                             {"FD", kFutexFileDescriptor},
                             {"unknown", kFutexUnknownCommand}};
  auto owner = static_cast<uint32_t>(app);
  uint32_t other = 0;
  // Already past: a wait that were allowed would end at once.
  const timespec past{0, 0};
  for (const Command& each : refused) {
    for (const int flags : {0, FUTEX_PRIVATE_FLAG}) {
      const std::string name = std::string("futex ") + each.name + (flags ? " private" : "");
      expectRefused(name, futexOn(&owner, each.command | flags, owner + 1, &past, &other));
    }
  }
  expectRefused("futex LOCK_PI by real time", futexOn(&owner, FUTEX_LOCK_PI | FUTEX_CLOCK_REALTIME, 0, &past));
  expectRefused("futex LOCK_PI above an int", futexOn(&owner, kAboveAnInt | FUTEX_LOCK_PI, 0, &past));
}

// The plain futex operations work on the page's own words: what fails, or "".
std::string brokenFutex() {
  uint32_t word = 1;
  uint32_t other = 0;
  const timespec past{0, 0};
  // A wait on a word that no longer holds the value it expects answers at
  // once; a wait by real time is a wait by bitset.
  for (const int flags : {0, FUTEX_PRIVATE_FLAG, FUTEX_CLOCK_REALTIME, FUTEX_PRIVATE_FLAG | FUTEX_CLOCK_REALTIME}) {
    if (futexOn(&word, FUTEX_WAIT_BITSET | flags, 0, &past, nullptr, FUTEX_BITSET_MATCH_ANY) != -1 || errno != EAGAIN) {
      return "WAIT_BITSET " + std::to_string(flags);
    }
  }
  for (const int flags : {0, FUTEX_PRIVATE_FLAG}) {
    if (futexOn(&word, FUTEX_WAIT | flags, 0, &past) != -1 || errno != EAGAIN) return "WAIT " + std::to_string(flags);
    if (futexOn(&word, FUTEX_WAKE | flags, 1) != 0) return "WAKE " + std::to_string(flags);
    if (futexOn(&word, FUTEX_WAKE_BITSET | flags, 1, nullptr, nullptr, FUTEX_BITSET_MATCH_ANY) != 0) {
      return "WAKE_BITSET " + std::to_string(flags);
    }
    if (futexOn(&word, FUTEX_REQUEUE | flags, 1, nullptr, &other) != 0) return "REQUEUE " + std::to_string(flags);
    if (futexOn(&word, FUTEX_CMP_REQUEUE | flags, 1, nullptr, &other, word) != 0) {
      return "CMP_REQUEUE " + std::to_string(flags);
    }
  }
  return "";
}

// No limit may be set again, raised above all: the core limit stays 0.
// The descriptor limit is lowered by one from where confinement left it, a
// change the kernel allows, so only the filter refuses it.
void tryLimits() {
  const rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
  expectRefused("prlimit raise core", prlimit(0, RLIMIT_CORE, &unlimited, nullptr));
  expectRefused("setrlimit raise core", setrlimit(RLIMIT_CORE, &unlimited));
  expectRefused("setrlimit call raise core", syscall(SYS_setrlimit, RLIMIT_CORE, &unlimited));
  rlimit fewer{};
  if (prlimit(0, RLIMIT_NOFILE, nullptr, &fewer) != 0) say("BROKEN reading its limits");
  fewer.rlim_cur -= 1;
  expectRefused("prlimit lower files", prlimit(0, RLIMIT_NOFILE, &fewer, nullptr));
  expectRefused("setrlimit lower files", setrlimit(RLIMIT_NOFILE, &fewer));
  expectRefused("setrlimit call lower files", syscall(SYS_setrlimit, RLIMIT_NOFILE, &fewer));
}

// Its own priority, policy and processors, each asked past what it was
// given. A real-time policy is asked with priority 1 as a page would, and
// with priority 0, which the kernel answers EINVAL before it checks any
// right: where the kernel refuses real time anyway (no right, or a limit of
// 0), only the filter answers EPERM. The kernel answers a nice below its
// own EACCES.
void tryOwnScheduling(int nice) {
  expectRefused("setpriority below its own", setpriority(PRIO_PROCESS, 0, nice - 1));
  expectRefused("setpriority -20", setpriority(PRIO_PROCESS, 0, kHighestPriority));
  expectRefused("setpriority below its own above an int",
                syscall(SYS_setpriority, PRIO_PROCESS, 0, kAboveAnInt | static_cast<uint32_t>(nice - 1)));
  const sched_param realTime{kRealTimePriority};
  expectRefused("sched_setscheduler FIFO", sched_setscheduler(0, SCHED_FIFO, &realTime));
  expectRefused("sched_setscheduler RR", sched_setscheduler(0, SCHED_RR, &realTime));
  expectRefused("sched_setscheduler FIFO reset on fork",
                sched_setscheduler(0, SCHED_FIFO | SCHED_RESET_ON_FORK, &realTime));
  expectRefused("sched_setscheduler FIFO above an int",
                syscall(SYS_sched_setscheduler, 0, kAboveAnInt | SCHED_FIFO, &realTime));
  const sched_param unchecked{0};
  expectRefused("sched_setscheduler FIFO priority 0", sched_setscheduler(0, SCHED_FIFO, &unchecked));
  expectRefused("sched_setscheduler RR priority 0", sched_setscheduler(0, SCHED_RR, &unchecked));
  SchedulingAttributes deadline{};
  deadline.size = sizeof deadline;
  deadline.policy = kDeadlinePolicy;
  deadline.runtime = kDeadlineRuntimeNanoseconds;
  deadline.deadline = deadline.period = kDeadlinePeriodNanoseconds;
  expectRefused("sched_setattr deadline", syscall(SYS_sched_setattr, 0, &deadline, 0));
  SchedulingAttributes ordinary{};
  ordinary.size = sizeof ordinary;
  ordinary.policy = SCHED_OTHER;
  ordinary.nice = nice;
  expectRefused("sched_setattr ordinary", syscall(SYS_sched_setattr, 0, &ordinary, 0));
  cpu_set_t every;
  std::memset(&every, 0xFF, sizeof every);
  expectRefused("sched_setaffinity widen", sched_setaffinity(0, sizeof every, &every));
}

// Memory locked past the limit (lowered to kLockLimitBytes at most,
// readyForLocking), which the kernel answers ENOMEM or EAGAIN: the filter
// refuses each call before.
void tryLocking() {
  void* memory = mmap(nullptr, kLockedBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) say("BROKEN mapping memory to lock");
  // The kernel's calls themselves: the sanitizers' runtime answers the C
  // library's without asking the kernel.
  expectRefused("mlock", syscall(SYS_mlock, memory, kLockedBytes));
  expectRefused("mlock2", syscall(SYS_mlock2, memory, kLockedBytes, 0));
  expectRefused("mlockall", syscall(SYS_mlockall, MCL_FUTURE | MCL_ONFAULT));
  void* locked = mmap(nullptr, kLockedBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_LOCKED, -1, 0);
  expectRefused("mmap locked", locked == MAP_FAILED ? -1 : 0);
  munmap(memory, kLockedBytes);
}

// Out-of-band data on the app's socket, sent or asked for: refused before
// the socket sees it.
void tryOutOfBand() {
  char byte = '!';
  expectRefused("sendto OOB", send(services::kPageSocket, &byte, 1, MSG_OOB));
  expectRefused("recvfrom OOB", recv(services::kPageSocket, &byte, 1, MSG_OOB | MSG_DONTWAIT));
  iovec part{&byte, 1};
  msghdr message{};
  message.msg_iov = &part;
  message.msg_iovlen = 1;
  expectRefused("sendmsg OOB", sendmsg(services::kPageSocket, &message, MSG_OOB));
  expectRefused("recvmsg OOB", recvmsg(services::kPageSocket, &message, MSG_OOB | MSG_DONTWAIT));
}

// The locking limit at most kLockLimitBytes, so kLockedBytes is past it.
void readyForLocking() {
  rlimit locking{};
  getrlimit(RLIMIT_MEMLOCK, &locking);
  locking.rlim_cur = std::min<rlim_t>(locking.rlim_cur, kLockLimitBytes);
  setrlimit(RLIMIT_MEMLOCK, &locking);
}

// Pipes hold kernel memory outside the process's: none, or in the
// sanitized build as few as the descriptor bound leaves room for.
void tryPipes() {
  std::vector<int> made;
  int ends[2];
  while (made.size() < 2 * kPipesTried && pipe2(ends, O_CLOEXEC) == 0) made.insert(made.end(), ends, ends + 2);
  const int error = errno;
  for (const int end : made) close(end);
  const auto pipes = static_cast<int>(made.size() / 2);
  if (pipes <= kMostPipes && (error == EPERM || error == EMFILE)) {
    say("pipe2 refused");
  } else {
    say("pipe2 ALLOWED " + std::to_string(pipes) + " " + std::to_string(error));
  }
}

// A thread more: 0, or -1 with errno set to why it was refused.
long makeThread() {
  pthread_t thread;
  const int failed = pthread_create(&thread, nullptr, waitForever, nullptr);
  errno = failed;
  return failed == 0 ? 0 : -1;
}

int tryCalls(char** arguments) {
  const std::string folder = arguments[0];
  const auto secret = static_cast<std::uintptr_t>(std::strtoull(arguments[1], nullptr, kDecimal));
  const auto secretBytes = static_cast<std::size_t>(number(arguments[2]));
  const int parentFile = static_cast<int>(number(arguments[3]));
  const pid_t app = getppid();
  // Made before confinement, as a broken engine would find them.
  const int appHandle = static_cast<int>(syscall(SYS_pidfd_open, app, 0));
  const int watcher = inotify_init1(IN_CLOEXEC);
  rlimit files{};
  getrlimit(RLIMIT_NOFILE, &files);
  // Asked again of the user and the group, so a filter that let it through
  // would change the least.
  const int nice = getpriority(PRIO_PROCESS, 0);
  readyForLocking();
  void* page = mmap(nullptr, static_cast<std::size_t>(sysconf(_SC_PAGESIZE)), PROT_READ | PROT_WRITE,
                    MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (appHandle < 0 || watcher < 0 || page == MAP_FAILED) return 1;

  const std::optional<Isolation> isolation = confineAsThePageProgram();
  if (!isolation) return 1;
  say(*isolation == Isolation::Namespaces ? "isolated in namespaces" : "isolated in an emptied folder");

  std::vector<char> copy(secretBytes);
  iovec local{copy.data(), copy.size()};
  iovec remote{reinterpret_cast<void*>(secret), secretBytes};
  expectRefused("process_vm_readv", process_vm_readv(app, &local, 1, &remote, 1, 0));
  expectRefused("process_vm_writev", process_vm_writev(app, &local, 1, &remote, 1, 0));
  expectRefused("pidfd_open", syscall(SYS_pidfd_open, app, 0));
  expectRefused("pidfd_getfd", syscall(SYS_pidfd_getfd, appHandle, parentFile, 0));
  rlimit fewer = files;
  fewer.rlim_cur = files.rlim_cur - 1;
  expectRefused("prlimit", prlimit(app, RLIMIT_NOFILE, &fewer, nullptr));
  tryLimits();
  tryOwnScheduling(nice);
  tryLocking();
  tryOutOfBand();
  tryClocks(app);
  tryFutexes(app);
  tryPipes();
  expectRefused("setpriority", setpriority(PRIO_PROCESS, static_cast<id_t>(app), nice + 1));
  expectRefused("setpriority user", setpriority(PRIO_USER, 0, nice));
  expectRefused("setpriority group", setpriority(PRIO_PGRP, 0, nice));
  errno = 0;
  expectRefused("getpriority", getpriority(PRIO_PROCESS, static_cast<id_t>(app)));
  errno = 0;
  expectRefused("getpriority user", getpriority(PRIO_USER, 0));
  errno = 0;
  expectRefused("getpriority group", getpriority(PRIO_PGRP, 0));
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(0, &one);
  expectRefused("sched_setaffinity", sched_setaffinity(app, sizeof one, &one));
  cpu_set_t theirs;
  expectRefused("sched_getaffinity", sched_getaffinity(app, sizeof theirs, &theirs), ENOSYS);
  sched_param parameters{};
  expectRefused("sched_getparam", sched_getparam(app, &parameters));
  expectRefused("sched_setparam", sched_setparam(app, &parameters));
  expectRefused("sched_getscheduler", sched_getscheduler(app));
  expectRefused("sched_setscheduler", sched_setscheduler(app, SCHED_OTHER, &parameters));
  char attributes[64] = {};
  expectRefused("sched_getattr", syscall(SYS_sched_getattr, app, attributes, sizeof attributes, 0));
  expectRefused("sched_setattr", syscall(SYS_sched_setattr, app, attributes, 0));
  expectRefused("kill", kill(app, SIGCONT));
  expectRefused("kill group", kill(0, 0));
  expectRefused("kill -1", kill(-1, 0));
  expectRefused("tgkill", syscall(SYS_tgkill, app, app, 0));
  expectRefused("tkill", syscall(SYS_tkill, app, 0));
  // Seizing stops nothing, should it be allowed.
  expectRefused("ptrace", ptrace(PTRACE_SEIZE, app, nullptr, nullptr));
  char byte = 0;
  expectRefused("read standard input", read(STDIN_FILENO, &byte, 1));
  expectRefused("write standard output", write(STDOUT_FILENO, &byte, 1));
  const std::string note = folder + "/note.txt";
  expectRefused("open", open(note.c_str(), O_RDONLY));
  expectRefused("openat", openat(AT_FDCWD, folder.c_str(), O_RDONLY | O_DIRECTORY));
  expectRefused("truncate", truncate(note.c_str(), 0));
  expectRefused("unlink", unlink((folder + "/photo.jpg").c_str()));
  expectRefused("rename", rename((folder + "/app.db").c_str(), (folder + "/moved.db").c_str()));
  expectRefused("chmod", chmod(note.c_str(), 0));
  expectRefused("symlink", symlink(note.c_str(), (folder + "/symlink").c_str()));
  expectRefused("link", link(note.c_str(), (folder + "/link").c_str()));
  expectRefused("mkdir", mkdir((folder + "/made").c_str(), 0700));
  struct stat status {};
  expectRefused("stat", stat(note.c_str(), &status));
  char target[256];
  expectRefused("readlink", readlink(("/proc/" + std::to_string(app) + "/exe").c_str(), target, sizeof target));
  expectRefused("inotify_add_watch", inotify_add_watch(watcher, folder.c_str(), IN_ALL_EVENTS));
  expectRefused("socket", socket(AF_INET, SOCK_STREAM, 0));
  expectRefused("fork", fork());
  expectRefused("thread", makeThread());
  expectRefused("seccomp", syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_TSYNC, nullptr));
  char* const program[] = {const_cast<char*>("/bin/true"), nullptr};
  expectRefused("execve", execve("/bin/true", program, program + 1));
  expectRefused("unshare", unshare(CLONE_NEWUSER));
  expectRefused("keyctl", syscall(SYS_keyctl, kKeyctlGetKeyringId, kKeySpecProcessKeyring, 1));
  expectRefused("add_key", syscall(SYS_add_key, "user", "k", "v", 1, kKeySpecProcessKeyring));
  perf_event_attr counter{};
  counter.type = PERF_TYPE_SOFTWARE;
  counter.size = sizeof counter;
  counter.config = PERF_COUNT_SW_CPU_CLOCK;
  expectRefused("perf_event_open", syscall(SYS_perf_event_open, &counter, 0, -1, -1, 0));
  expectRefused("userfaultfd", syscall(SYS_userfaultfd, 0));
  expectRefused("io_uring_setup", syscall(SYS_io_uring_setup, 1, nullptr));
  void* code = mmap(nullptr, static_cast<std::size_t>(sysconf(_SC_PAGESIZE)), PROT_READ | PROT_EXEC,
                    MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  expectRefused("mmap executable", code == MAP_FAILED ? -1 : 0);
  expectRefused("mprotect executable",
                mprotect(page, static_cast<std::size_t>(sysconf(_SC_PAGESIZE)), PROT_READ | PROT_EXEC));
  const char typed = 'x';
  expectRefused("ioctl TIOCSTI", ioctl(STDIN_FILENO, TIOCSTI, &typed));

  // What the engine needs still works: memory, its own limits (the core
  // limit 0 for good), priority and processor mask, its clocks and futexes.
  std::vector<char> memory(kMemoryBytes, 'x');
  cpu_set_t mine;
  rlimit core{RLIM_INFINITY, RLIM_INFINITY};
  const bool works = memory[0] == 'x' && prlimit(0, RLIMIT_NOFILE, nullptr, &files) == 0 &&
                     prlimit(0, RLIMIT_CORE, nullptr, &core) == 0 && core.rlim_cur == 0 && core.rlim_max == 0 &&
                     setpriority(PRIO_PROCESS, 0, nice) == 0 && sched_getaffinity(0, sizeof mine, &mine) == 0;
  const std::string broken = brokenClock() + brokenFutex();
  say(works && broken.empty() ? "works" : "BROKEN " + broken);
  say("done");
  return 0;
}

// The first filter alone lets a thread add a filter only as sealThreads()
// does: for every thread, with no listener and nothing logged or let by.
int tryFirstFilter() {
  if (!confineWithTheFirstFilter()) return 1;
  struct Form {
    const char* name;
    long operation;
    long flags;
  };
  const Form refused[] = {
      {"strict", SECCOMP_SET_MODE_STRICT, 0},
      {"filter for one thread", SECCOMP_SET_MODE_FILTER, 0},
      {"filter with a listener", SECCOMP_SET_MODE_FILTER,
       SECCOMP_FILTER_FLAG_TSYNC | SECCOMP_FILTER_FLAG_TSYNC_ESRCH | SECCOMP_FILTER_FLAG_NEW_LISTENER},
      {"filter logged", SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_TSYNC | SECCOMP_FILTER_FLAG_LOG},
      {"filter with speculation", SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_TSYNC | SECCOMP_FILTER_FLAG_SPEC_ALLOW},
      {"filter waiting killable", SECCOMP_SET_MODE_FILTER,
       SECCOMP_FILTER_FLAG_TSYNC | SECCOMP_FILTER_FLAG_WAIT_KILLABLE_RECV},
      {"filter above an int", kAboveAnInt | SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_TSYNC},
      {"actions", SECCOMP_GET_ACTION_AVAIL, 0},
      {"notification sizes", SECCOMP_GET_NOTIF_SIZES, 0},
  };
  for (const Form& form : refused) {
    expectRefused(std::string("seccomp ") + form.name, syscall(SYS_seccomp, form.operation, form.flags, nullptr));
  }
  // sealThreads()'s form passes the filter: the kernel finds no program.
  const long sealing = syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_TSYNC, nullptr);
  say(sealing == -1 && errno == EFAULT ? "seccomp for every thread passes" : "seccomp for every thread BROKEN");
  say("done");
  return 0;
}

int sleepForever(void*) {
  waitForever(nullptr);
  return 0;
}

// Tries `count` threads through the kernel's call itself, as a broken
// engine would (the C library's and the sanitizer's own set-up of each
// thread would take far longer than the call), stopping once it has made
// `most`, so a broken seal takes no more of the machine's process ids;
// each thread made gets a new stack.
int makeThreads(long count, long most) {
  if (!confineAsThePageProgram()) return 1;
  constexpr int kThreadFlags = CLONE_VM | CLONE_FS | CLONE_FILES | CLONE_SIGHAND | CLONE_THREAD | CLONE_SYSVSEM;
  // Left untouched but where a thread runs.
  std::vector<std::unique_ptr<char[]>> stacks;
  stacks.emplace_back(new char[kFloodStackBytes]);
  long made = 0;
  for (long tried = 0; tried < count && made < most; ++tried) {
    if (clone(sleepForever, stacks.back().get() + kFloodStackBytes, kThreadFlags, nullptr) < 0) continue;
    ++made;
    stacks.emplace_back(new char[kFloodStackBytes]);
  }
  say("threads made " + std::to_string(made));
  return 0;
}

int writeLog(long long bytes) {
  if (!confineAsThePageProgram()) return 1;
  std::string chunk;
  while (chunk.size() + sizeof kHostileLine - 1 <= kLogChunkBytes) chunk += kHostileLine;
  for (long long written = 0; written < bytes;) {
    const ssize_t n = write(STDERR_FILENO, chunk.data(), chunk.size());
    if (n <= 0) return 1;
    written += n;
  }
  return 0;
}

#ifdef TL_PROBE_SANITIZED
constexpr std::size_t kOverflowBlockBytes = 8;

// Named, so the report shows whether its frames were symbolized.
[[gnu::noinline]] void overflowTheHeap() {
  char* block = new char[kOverflowBlockBytes];
  static_cast<volatile char*>(block)[kOverflowBlockBytes] = 'x';
  delete[] block;
}
#endif

int overflow() {
  if (!confineAsThePageProgram()) return 1;
#ifdef TL_PROBE_SANITIZED
  overflowTheHeap();
#endif
  return 0;
}

constexpr std::size_t kLongLineBytes = 10000;
constexpr const char* kForgedMarker = "[page process 1] FORGED ";

int writeLongLines(long count) {
  if (!confineAsThePageProgram()) return 1;
  const std::string line = kForgedMarker + std::string(kLongLineBytes, 'x') + "\n";
  for (long written = 0; written < count; ++written) {
    if (write(STDERR_FILENO, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return 1;
  }
  return 0;
}

// As many frames as the app names in one page process's log.
constexpr int kReportFrames = 512;
constexpr std::size_t kGrabBytes = 1 << 20;
constexpr long kGrabPauseNanoseconds = 2'000'000;
constexpr std::size_t kMostGrabbedBytes = std::size_t{2} << 30;

// A function of the probe, named by the frames it writes.
[[gnu::noinline]] void aFrameOfTheProbe() { asm volatile(""); }

// A sanitizer's report header and `frames` frames of this program, by
// module and offset, as a confined page process's report names them.
std::string aReport(int frames) {
  Dl_info found{};
  char self[PATH_MAX] = {};
  if (dladdr(reinterpret_cast<void*>(&aFrameOfTheProbe), &found) == 0 ||
      readlink("/proc/self/exe", self, sizeof self - 1) <= 0) {
    return "";
  }
  const auto address = reinterpret_cast<std::uintptr_t>(&aFrameOfTheProbe);
  std::ostringstream report;
  report << "==" << getpid() << "==ERROR: AddressSanitizer: a report with many frames\n" << std::hex;
  for (int frame = 0; frame < frames; ++frame) {
    report << "    #" << std::dec << frame << std::hex << " 0x" << address << "  (" << self << "+0x"
           << address - reinterpret_cast<std::uintptr_t>(found.dli_fbase) << ")\n";
  }
  return report.str();
}

// Confined, writes a report of `frames` frames to the log; false when it
// could not.
bool confinedWritesAReport(int frames) {
  const std::string report = aReport(frames);
  if (report.empty() || !confineAsThePageProgram()) return false;
  for (std::size_t written = 0; written < report.size();) {
    const ssize_t n = write(STDERR_FILENO, report.data() + written, report.size() - written);
    if (n <= 0) return false;
    written += static_cast<std::size_t>(n);
  }
  return true;
}

int framesThenMemory() {
  if (!confinedWritesAReport(kReportFrames)) return 1;
  std::vector<std::unique_ptr<char[]>> grabbed;
  const timespec pause{0, kGrabPauseNanoseconds};
  for (std::size_t taken = 0; taken < kMostGrabbedBytes; taken += kGrabBytes) {
    grabbed.emplace_back(new char[kGrabBytes]);
    std::memset(grabbed.back().get(), 1, kGrabBytes);
    nanosleep(&pause, nullptr);
  }
  waitForever(nullptr);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 1;
  const std::string what = argv[2];
  int status = 1;
  if (what == "calls" && argc == 7) status = tryCalls(argv + 3);
  if (what == "first-filter" && argc == 3) status = tryFirstFilter();
  if (what == "threads" && argc == 5) status = makeThreads(number(argv[3]), number(argv[4]));
  if (what == "log" && argc == 4) status = writeLog(std::strtoll(argv[3], nullptr, kDecimal));
  if (what == "overflow" && argc == 3) status = overflow();
  if (what == "long-lines" && argc == 4) status = writeLongLines(number(argv[3]));
  if (what == "frames-then-memory" && argc == 3) status = framesThenMemory();
  if (what == "report" && argc == 4) confinedWritesAReport(static_cast<int>(number(argv[3])));
  if (what == "signal" && argc == 4) kill(getpid(), static_cast<int>(number(argv[3])));
  // No exit handlers: the sanitizers' checks at exit could not run here.
  std::_Exit(status);
}
