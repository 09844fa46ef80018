#include "platform/services/webview/engine/WebPageSandbox.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <linux/futex.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <seccomp.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Text.h"
#include "platform/services/webview/engine/WebPageProcessProgram.h"
#include "platform/uikit/CGContext.h"
#include "platform/uikit/FontFace.h"
#include "platform/uikit/NSAttributedString.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TL_SANITIZED_BUILD 1
#include <sanitizer/common_interface_defs.h>
#endif
#endif

namespace services {
namespace {

// A sample drawn regular and bold, so the drawing code's first-use set-up
// (shaping, line breaking, cairo's faces, the emoji pictures) is done.
constexpr const char* kSample = "Ag 中文 😀";
constexpr double kSampleSize = 16;
constexpr double kSampleSide = 64;

// The folder the empty root is mounted on: any folder every system has
// serves, in this process's own mount namespace. Without namespaces, the
// folder the process makes its own emptied folder in.
constexpr const char* kEmptyRootFolder = "/tmp";
constexpr const char* kEmptyRootOptions = "size=4k,nr_inodes=1,mode=0555";
constexpr const char* kEmptiedFolderName = "/web-page-XXXXXX";
constexpr const char* kWithoutNamespacesNote = "runs without namespaces (";

constexpr int kNamespaces = CLONE_NEWUSER | CLONE_NEWNS | CLONE_NEWIPC | CLONE_NEWNET;
// clone's flags that make a namespace: a thread may ask for none.
constexpr scmp_datum_t kNamespaceFlags = CLONE_NEWUSER | CLONE_NEWNS | CLONE_NEWIPC | CLONE_NEWNET | CLONE_NEWPID |
                                         CLONE_NEWUTS | CLONE_NEWCGROUP | CLONE_NEWTIME;

// How a filter for every thread reports a thread that could not follow.
constexpr scmp_datum_t kThreadFailureFlag = SECCOMP_FILTER_FLAG_TSYNC_ESRCH;

// Calls allowed whatever their arguments: none reaches a path, a descriptor
// it did not get, another process or the kernel's wider state.
constexpr int kAllowed[] = {
    SCMP_SYS(close),        SCMP_SYS(munmap),
    SCMP_SYS(mremap),       SCMP_SYS(brk),
    SCMP_SYS(madvise),      SCMP_SYS(set_robust_list),
    SCMP_SYS(rseq),         SCMP_SYS(sched_yield),
    SCMP_SYS(gettimeofday), SCMP_SYS(nanosleep),
    SCMP_SYS(poll),         SCMP_SYS(ppoll),
    SCMP_SYS(getrandom),    SCMP_SYS(exit),
    SCMP_SYS(exit_group),   SCMP_SYS(rt_sigprocmask),
    SCMP_SYS(rt_sigaction), SCMP_SYS(rt_sigreturn),
    SCMP_SYS(sigaltstack),  SCMP_SYS(restart_syscall),
    SCMP_SYS(getpid),       SCMP_SYS(gettid),
};
// Calls that name a clock (their first argument): only the clocks every
// process may read and this process's own processor clocks.
constexpr int kClockCalls[] = {SCMP_SYS(clock_gettime), SCMP_SYS(clock_getres), SCMP_SYS(clock_nanosleep)};
constexpr clockid_t kSharedClocks[] = {CLOCK_REALTIME,           CLOCK_MONOTONIC,        CLOCK_MONOTONIC_RAW,
                                       CLOCK_REALTIME_COARSE,    CLOCK_MONOTONIC_COARSE, CLOCK_BOOTTIME,
                                       CLOCK_PROCESS_CPUTIME_ID, CLOCK_THREAD_CPUTIME_ID};
// A processor clock named by a process's or a thread's id (as
// clock_getcpuclockid and pthread_getcpuclockid make them): the id's
// complement shifted past a thread flag and two bits of the clock's kind.
// Id 0 names the caller.
constexpr unsigned kCpuClockIdShift = 3;
constexpr scmp_datum_t kCpuClockThreadFlag = 4;
constexpr scmp_datum_t kCpuClockKindBits = 3;
// A clock id and a futex operation are ints: the kernel reads the low 32
// bits of the argument alone.
constexpr scmp_datum_t kIntBits = 0xFFFFFFFF;
// futex's operation: a command, with flags for a word private to the
// process and for waiting by real time.
constexpr scmp_datum_t kFutexCommandBits = kIntBits & ~scmp_datum_t{FUTEX_PRIVATE_FLAG | FUTEX_CLOCK_REALTIME};
// The plain commands: wait and wake (by bitset too) and requeue, all on
// words in this process's memory; none with priority inheritance, which
// names another task by the thread id in the word.
constexpr int kPlainFutexCommands[] = {FUTEX_WAIT,        FUTEX_WAKE,        FUTEX_REQUEUE,
                                       FUTEX_CMP_REQUEUE, FUTEX_WAIT_BITSET, FUTEX_WAKE_BITSET};
// Calls on a descriptor: reading only the app's socket, writing it and the
// log; with the argument that holds a socket call's flags (none for read
// and write), which may not ask for out-of-band data.
struct DescriptorCall {
  int call;
  std::optional<unsigned> flags;
};
constexpr unsigned kSendFlags = 3;
constexpr unsigned kMessageFlags = 2;
const DescriptorCall kReads[] = {{SCMP_SYS(read), std::nullopt},
                                 {SCMP_SYS(readv), std::nullopt},
                                 {SCMP_SYS(recvfrom), kSendFlags},
                                 {SCMP_SYS(recvmsg), kMessageFlags}};
const DescriptorCall kWrites[] = {{SCMP_SYS(write), std::nullopt},
                                  {SCMP_SYS(writev), std::nullopt},
                                  {SCMP_SYS(sendto), kSendFlags},
                                  {SCMP_SYS(sendmsg), kMessageFlags}};
constexpr int kLog = STDERR_FILENO;
#ifdef TL_SANITIZED_BUILD
// UndefinedBehaviorSanitizer tests whether memory can be read by writing it
// into a pipe of its own, made and closed at once (its check of an object's
// dynamic type does, for each type and table it meets the first time; a
// refused pipe would read as a broken object). In the sanitized build the
// filter lets it make pipes and use every descriptor after the socket,
// which can only be such pipes (nothing else makes a descriptor), and the
// process may hold no descriptor past kMostDescriptors: room for one such
// pipe on each of its threads, so a page holds two pipes at most.
constexpr bool kSanitizerPipes = true;
#else
constexpr bool kSanitizerPipes = false;
#endif
constexpr int kPipes[] = {SCMP_SYS(pipe), SCMP_SYS(pipe2)};
// Both ends of a pipe on each of the page program's two threads.
constexpr rlim_t kSanitizerPipeDescriptors = 4;
constexpr rlim_t kMostDescriptors = kPageSocket + 1 + kSanitizerPipeDescriptors;
// Memory calls whose protection (third argument) may not ask to execute;
// mmap's flags (fourth) may not lock the memory either: no call of the
// mlock family is allowed, so nothing is ever locked past the limit,
// whatever the process's capabilities.
constexpr int kProtections[] = {SCMP_SYS(mprotect), SCMP_SYS(pkey_mprotect)};
constexpr unsigned kProtection = 2;
constexpr unsigned kMapFlags = 3;
// The nice values a process may be given: from the highest priority
// (-20) to the lowest (19); the kernel takes any int and clamps it.
constexpr int kLowestPriority = 19;
// The scheduling policies a process may take: none real-time or deadline,
// with or without being reset in a thread it makes.
constexpr int kOrdinaryPolicies[] = {SCHED_OTHER, SCHED_BATCH, SCHED_IDLE};
constexpr scmp_datum_t kPolicyBits = kIntBits & ~scmp_datum_t{SCHED_RESET_ON_FORK};

// A process's or thread's id naming the caller itself.
constexpr scmp_datum_t kThisProcess = 0;

// Argument `argument` of a call equals `value`.
scmp_arg_cmp equals(unsigned argument, scmp_datum_t value) { return {argument, SCMP_CMP_EQ, value, 0}; }
// Argument `argument` of a call differs from `value`.
scmp_arg_cmp differs(unsigned argument, scmp_datum_t value) { return {argument, SCMP_CMP_NE, value, 0}; }
// Argument `argument` of a call is above `value`.
scmp_arg_cmp greaterThan(unsigned argument, scmp_datum_t value) { return {argument, SCMP_CMP_GT, value, 0}; }
// Argument `argument` of a call, its bits `mask` kept, equals `value`.
scmp_arg_cmp maskedEquals(unsigned argument, scmp_datum_t mask, scmp_datum_t value) {
  return {argument, SCMP_CMP_MASKED_EQ, mask, value};
}

// Argument `argument` of a call, with the bit `bit` clear.
scmp_arg_cmp without(unsigned argument, scmp_datum_t bit) { return maskedEquals(argument, bit, 0); }

// A call that names its target in its arguments, allowed only when every
// argument that can name one names this process.
struct OnItself {
  int call;
  std::vector<scmp_arg_cmp> itself;
};

// The id of the processor clock of process or thread `id`.
scmp_datum_t processorClockOf(pid_t id, bool thread) {
  return ((static_cast<uint32_t>(~id) << kCpuClockIdShift) | (thread ? kCpuClockThreadFlag : 0)) & kIntBits;
}

// Each clock call on a clock every process may read or on this process's
// own processor clocks: by the fixed ids, and by the ids naming this
// process and its first thread, or (id 0) the caller. Refused: every other
// id, among them another process's or thread's processor clock and the
// alarm and atomic-time clocks.
void addClocks(std::vector<OnItself>& calls, pid_t self) {
  for (const int call : kClockCalls) {
    for (const clockid_t clock : kSharedClocks) {
      calls.push_back({call, {maskedEquals(0, kIntBits, static_cast<uint32_t>(clock))}});
    }
    for (const pid_t id : {0, self}) {
      for (const bool thread : {false, true}) {
        calls.push_back({call, {maskedEquals(0, kIntBits & ~kCpuClockKindBits, processorClockOf(id, thread))}});
      }
    }
  }
}

// setpriority(PRIO_PROCESS, 0, nice) for each nice from `own` down in
// priority, as an int. Refused: a nice below `own` (a higher priority).
void addPriorities(std::vector<OnItself>& calls, int own) {
  for (int nice = own; nice <= kLowestPriority; ++nice) {
    calls.push_back(
        {SCMP_SYS(setpriority),
         {equals(0, PRIO_PROCESS), equals(1, kThisProcess), maskedEquals(2, kIntBits, static_cast<uint32_t>(nice))}});
  }
}

// sched_setscheduler(0, policy, …) for each ordinary policy. Refused:
// real-time policies (and deadline, only sched_setattr sets it).
void addPolicies(std::vector<OnItself>& calls) {
  for (const int policy : kOrdinaryPolicies) {
    calls.push_back({SCMP_SYS(sched_setscheduler),
                     {equals(0, kThisProcess), maskedEquals(1, kPolicyBits, static_cast<scmp_datum_t>(policy))}});
  }
}

// Each call the process makes on itself, with the forms it refuses; its
// nice when confined is `nice`.
std::vector<OnItself> callsOnItself(pid_t self, int nice) {
  constexpr scmp_datum_t kNoNewLimit = 0;
  std::vector<OnItself> calls = {
      // kill(self, …). Refused: another process, a process group (0, -group)
      // and every process (-1).
      {SCMP_SYS(kill), {equals(0, static_cast<scmp_datum_t>(self))}},
      // tgkill(self, thread, …): the kernel refuses a thread outside this
      // process. Refused: another process's threads. tkill, which names a
      // thread of any process, has no rule (the C library signals through
      // tgkill).
      {SCMP_SYS(tgkill), {equals(0, static_cast<scmp_datum_t>(self))}},
      // getpriority(PRIO_PROCESS, 0); setpriority the same, addPriorities.
      // Refused: another process, and PRIO_PGRP and PRIO_USER, even with 0
      // (every process of the group or the user, for good: a user cannot
      // raise them back).
      {SCMP_SYS(getpriority), {equals(0, PRIO_PROCESS), equals(1, kThisProcess)}},
      // prlimit64(0, …, NULL, …): reading its own limits. Refused: any
      // other process, and setting a limit (none may be raised again);
      // setrlimit has no rule.
      {SCMP_SYS(prlimit64), {equals(0, kThisProcess), equals(2, kNoNewLimit)}},
      // The scheduling calls (0, …). Refused: any other process or thread,
      // which they name by its id (sched_getaffinity's refusal answers
      // ENOSYS, addRules says why). sched_setaffinity and sched_setattr
      // have no rule: what they set (a processor mask, a policy) lies in
      // memory the filter cannot read, so neither could be kept to the
      // processors the process was given or to an ordinary policy.
      {SCMP_SYS(sched_getaffinity), {equals(0, kThisProcess)}},
      {SCMP_SYS(sched_getparam), {equals(0, kThisProcess)}},
      {SCMP_SYS(sched_setparam), {equals(0, kThisProcess)}},
      {SCMP_SYS(sched_getscheduler), {equals(0, kThisProcess)}},
      {SCMP_SYS(sched_getattr), {equals(0, kThisProcess)}},
  };
  addPriorities(calls, nice);
  addPolicies(calls);
  addClocks(calls, self);
  return calls;
}

// Why a step of the sealing failed, or nothing when it did not.
using Failure = std::optional<std::string>;

std::string because(const std::string& what, int error) { return what + " (" + std::strerror(error) + ")"; }

// Adds the filter's rules, keeping the error of the first that could not
// be added.
class FilterRules {
 public:
  explicit FilterRules(scmp_filter_ctx filter) : filter_(filter) {}

  void allow(int call) { add(SCMP_ACT_ALLOW, call, {}); }
  void allowWhen(int call, std::vector<scmp_arg_cmp> conditions) { add(SCMP_ACT_ALLOW, call, std::move(conditions)); }
  void refuseWith(int error, int call, std::vector<scmp_arg_cmp> conditions = {}) {
    add(SCMP_ACT_ERRNO(static_cast<uint32_t>(error)), call, std::move(conditions));
  }
  // 0, or the error of the first rule that could not be added.
  int error() const { return error_; }

 private:
  void add(uint32_t action, int call, std::vector<scmp_arg_cmp> conditions) {
    if (error_ != 0) return;
    error_ =
        -seccomp_rule_add_array(filter_, action, call, static_cast<unsigned>(conditions.size()), conditions.data());
  }

  scmp_filter_ctx filter_;
  int error_ = 0;
};

// `descriptor`, and no out-of-band data where `call` takes flags.
std::vector<scmp_arg_cmp> onDescriptor(const DescriptorCall& call, scmp_arg_cmp descriptor) {
  if (!call.flags) return {descriptor};
  return {descriptor, without(*call.flags, MSG_OOB)};
}

void addRules(FilterRules& rules, int nice) {
  for (const int call : kAllowed) rules.allow(call);
  for (const DescriptorCall& call : kReads) rules.allowWhen(call.call, onDescriptor(call, equals(0, kPageSocket)));
  for (const DescriptorCall& call : kWrites) {
    rules.allowWhen(call.call, onDescriptor(call, equals(0, kPageSocket)));
    rules.allowWhen(call.call, onDescriptor(call, equals(0, kLog)));
  }
  if (kSanitizerPipes) {
    for (const int call : kPipes) rules.allow(call);
    for (const DescriptorCall& call : kReads)
      rules.allowWhen(call.call, onDescriptor(call, greaterThan(0, kPageSocket)));
    for (const DescriptorCall& call : kWrites)
      rules.allowWhen(call.call, onDescriptor(call, greaterThan(0, kPageSocket)));
  }
  for (const int call : kProtections) rules.allowWhen(call, {without(kProtection, PROT_EXEC)});
  rules.allowWhen(SCMP_SYS(mmap), {without(kProtection, PROT_EXEC), without(kMapFlags, MAP_LOCKED)});
  for (const int command : kPlainFutexCommands) {
    rules.allowWhen(SCMP_SYS(futex), {maskedEquals(1, kFutexCommandBits, static_cast<scmp_datum_t>(command))});
  }
  for (const OnItself& rule : callsOnItself(getpid(), nice)) {
    rules.allowWhen(rule.call, rule.itself);
  }
  // The C library asks a new thread's processor mask by the thread's id,
  // which the filter cannot know: answered ENOSYS, the answer on which it
  // goes on without the mask.
  rules.refuseWith(ENOSYS, SCMP_SYS(sched_getaffinity), {differs(0, 0)});
  rules.allowWhen(SCMP_SYS(clone), {maskedEquals(0, CLONE_THREAD | kNamespaceFlags, CLONE_THREAD)});
  // clone3 passes its flags in memory the filter cannot read.
  rules.refuseWith(ENOSYS, SCMP_SYS(clone3));
  // Only sealThreads() adds a filter: for every thread (an error naming the
  // thread that could not follow, or not), with no listener.
  rules.allowWhen(SCMP_SYS(seccomp), {equals(0, SECCOMP_SET_MODE_FILTER),
                                      maskedEquals(1, ~kThreadFailureFlag, SECCOMP_FILTER_FLAG_TSYNC)});
}

// The second filter, stacked on the first: no thread and no filter more.
void addSealRules(FilterRules& rules) {
  for (const int call : {SCMP_SYS(clone), SCMP_SYS(clone3), SCMP_SYS(seccomp)}) rules.refuseWith(EPERM, call);
}

// Loads a filter (`name` says which) whose calls not named take
// `otherwise`, with `add`'s rules. A filter stacked on the first one holds
// for every thread, and leaves no-new-privileges to the first (which
// refuses the call that sets it).
Failure loadFilter(const char* name, uint32_t otherwise, const std::function<void(FilterRules&)>& add, bool stacked) {
  scmp_filter_ctx filter = seccomp_init(otherwise);
  if (!filter) return because(std::string(name) + " could not be made", ENOMEM);
  FilterRules rules(filter);
  add(rules);
  int error = rules.error();
  if (error == 0 && stacked) {
    error = -seccomp_attr_set(filter, SCMP_FLTATR_CTL_TSYNC, 1);
    if (error == 0) error = -seccomp_attr_set(filter, SCMP_FLTATR_CTL_NNP, 0);
  }
  if (error == 0) error = -seccomp_load(filter);
  seccomp_release(filter);
  if (error == 0) return std::nullopt;
  return because(std::string(name) + " was refused", error);
}

bool writeFile(const char* path, const std::string& text) {
  const int file = open(path, O_WRONLY | O_CLOEXEC);
  if (file < 0) return false;
  const bool written = write(file, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  close(file);
  return written;
}

// Keeps this process's own user and group ids in the new user namespace.
bool mapOwnIds(uid_t user, gid_t group) {
  return writeFile("/proc/self/setgroups", "deny") &&
         writeFile("/proc/self/uid_map", std::to_string(user) + " " + std::to_string(user) + " 1") &&
         writeFile("/proc/self/gid_map", std::to_string(group) + " " + std::to_string(group) + " 1");
}

// Makes an empty read-only tmpfs this process's root and folder.
bool enterEmptyRoot() {
  return mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
         mount("none", kEmptyRootFolder, "tmpfs", MS_RDONLY | MS_NOSUID | MS_NODEV | MS_NOEXEC, kEmptyRootOptions) ==
             0 &&
         chdir(kEmptyRootFolder) == 0 && chroot(".") == 0 && chdir("/") == 0;
}

// Without namespaces: a folder of its own, made under kEmptyRootFolder,
// entered and removed, is the process's folder: empty, and nothing can be
// made in a removed folder, whoever asks.
bool enterEmptiedFolder() {
  std::string folder = std::string(kEmptyRootFolder) + kEmptiedFolderName;
  return mkdtemp(folder.data()) && chdir(folder.c_str()) == 0 && rmdir(folder.c_str()) == 0;
}

// Says once in the process's log that it runs without namespaces, and why.
void noteWithoutNamespaces(int error) {
  const std::string note = std::string(kWithoutNamespacesNote) + std::strerror(error) +
                           "): in an emptied folder it cannot write, under its filters\n";
  [[maybe_unused]] const ssize_t written = write(kLog, note.data(), note.size());
}

// No core, whatever ends the process: the core limit 0 for good, and not
// dumpable (which also keeps the user's other processes from tracing it or
// reading its memory). In the sanitized build, no descriptor past
// kMostDescriptors either.
Failure forbidCores() {
  const rlimit none{0, 0};
  const rlimit descriptors{kMostDescriptors, kMostDescriptors};
  if (setrlimit(RLIMIT_CORE, &none) != 0) return because("a limit was refused: the core limit", errno);
  if (prctl(PR_SET_DUMPABLE, 0) != 0) return because("it could not be made not dumpable", errno);
  if (kSanitizerPipes && setrlimit(RLIMIT_NOFILE, &descriptors) != 0) {
    return because("a limit was refused: the descriptor limit", errno);
  }
  return std::nullopt;
}

// The capability sets of this process: effective, permitted, inheritable.
struct Capabilities {
  __user_cap_data_struct sets[_LINUX_CAPABILITY_U32S_3] = {};

  bool any() const {
    for (const auto& set : sets) {
      if (set.effective != 0 || set.permitted != 0 || set.inheritable != 0) return true;
    }
    return false;
  }
  bool holds(int capability) const { return (sets[CAP_TO_INDEX(capability)].effective & CAP_TO_MASK(capability)) != 0; }
};

// This process's capabilities; false when they cannot be read.
bool ownCapabilities(Capabilities& capabilities) {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  return syscall(SYS_capget, &header, capabilities.sets) == 0;
}

// Every capability gone, so none can be used or had again, whoever the
// process runs as (root where namespaces are refused above all): the
// bounding set emptied (where the process may: holding CAP_SETPCAP; one
// that does not has nothing to gain from it, for it runs no program), the
// ambient set cleared, then the effective, permitted and inheritable sets.
Failure dropCapabilities() {
  Capabilities held;
  if (!ownCapabilities(held)) return because("its capabilities could not be read", errno);
  if (held.holds(CAP_SETPCAP)) {
    for (int capability = 0; prctl(PR_CAPBSET_READ, capability) >= 0; ++capability) {
      if (prctl(PR_CAPBSET_DROP, capability) != 0) return because("its bounding set could not be emptied", errno);
    }
  }
  if (prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0, 0, 0) != 0) {
    return because("its ambient capabilities could not be cleared", errno);
  }
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  const Capabilities none;
  Capabilities left;
  if (syscall(SYS_capset, &header, none.sets) != 0 || !ownCapabilities(left)) {
    return because("its capabilities could not be dropped", errno);
  }
  if (left.any()) return because("its capabilities could not be dropped", EPERM);
  return std::nullopt;
}

// In the sanitized build, readies the sanitizers' reports for the sandbox:
// they note the process's mappings while they can read them. Their reports
// name each frame by module and offset (the page program's settings turn
// their symbolizer off: it would be a program outside the sandbox that the
// page drives); the app names the functions when it logs them.
void prepareSanitizers() {
#ifdef TL_SANITIZED_BUILD
  __sanitizer_sandbox_on_notify(nullptr);
#endif
}

}  // namespace

void WebPageSandbox::sayWhyItEnds(const std::string& why) {
  const std::string line = std::string(kEndsBeforeFirstPage) + why + "\n";
  [[maybe_unused]] const ssize_t written = write(kLog, line.data(), line.size());
}

bool WebPageSandbox::endWithApp(pid_t app) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  // The app may have ended before the signal was asked for: then this
  // process has another parent already.
  return getppid() == app;
}

void WebPageSandbox::prepare() {
  uikit::FontFace::shared().openEveryFace();
  uikit::CGContext context({kSampleSide, kSampleSide}, 1);
  for (const bool bold : {false, true}) {
    const uikit::UIFontPtr font =
        bold ? uikit::UIFont::boldSystemFontOfSize(kSampleSize) : uikit::UIFont::systemFontOfSize(kSampleSize);
    font->advanceOfText(kSample);
    context.drawText(uikit::NSAttributedString(kSample, {font, uikit::UIColor::blackColor()}),
                     uikit::CGRectMake(0, 0, kSampleSide, kSampleSide), 1, true, false);
  }
  foundation::SecureRandom::bytes(1);
  prepareSanitizers();
}

WebPageSandbox::Isolation WebPageSandbox::isolate() {
  const uid_t user = getuid();
  const gid_t group = getgid();
  if (unshare(kNamespaces) == 0 && mapOwnIds(user, group) && enterEmptyRoot()) return Isolation::Namespaces;
  const int error = errno;
  if (!enterEmptiedFolder()) {
    sayWhyItEnds(because(because("neither namespaces", error) + " nor an emptied folder", errno));
    return Isolation::None;
  }
  noteWithoutNamespaces(error);
  return Isolation::EmptiedFolder;
}

bool WebPageSandbox::confine() {
  const int nice = getpriority(PRIO_PROCESS, 0);
  Failure failure = forbidCores();
  if (!failure) failure = dropCapabilities();
  if (!failure)
    failure = loadFilter(
        "the filter", SCMP_ACT_ERRNO(EPERM), [nice](FilterRules& rules) { addRules(rules, nice); }, false);
  if (failure) sayWhyItEnds(*failure);
  return !failure;
}

bool WebPageSandbox::sealThreads() {
  const Failure failure = loadFilter("the seal", SCMP_ACT_ALLOW, addSealRules, true);
  if (failure) sayWhyItEnds(*failure);
  return !failure;
}

}  // namespace services
