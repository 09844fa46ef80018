#include "platform/services/webview/engine/WebPageSandbox.h"

#include <fcntl.h>
#include <sched.h>
#include <seccomp.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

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
// serves, in this process's own mount namespace.
constexpr const char* kEmptyRootFolder = "/tmp";
constexpr const char* kEmptyRootOptions = "size=4k,nr_inodes=1,mode=0555";

constexpr int kNamespaces = CLONE_NEWUSER | CLONE_NEWNS | CLONE_NEWIPC | CLONE_NEWNET;
// clone's flags that make a namespace: a thread may ask for none.
constexpr scmp_datum_t kNamespaceFlags = CLONE_NEWUSER | CLONE_NEWNS | CLONE_NEWIPC | CLONE_NEWNET |
                                         CLONE_NEWPID | CLONE_NEWUTS | CLONE_NEWCGROUP | CLONE_NEWTIME;

// Calls allowed whatever their arguments: none reaches a path, a descriptor
// it did not get, another process or the kernel's wider state.
constexpr int kAllowed[] = {
    SCMP_SYS(close),           SCMP_SYS(munmap),         SCMP_SYS(mremap),       SCMP_SYS(brk),
    SCMP_SYS(madvise),         SCMP_SYS(futex),          SCMP_SYS(set_robust_list), SCMP_SYS(rseq),
    SCMP_SYS(sched_yield),     SCMP_SYS(clock_gettime),  SCMP_SYS(clock_getres), SCMP_SYS(gettimeofday),
    SCMP_SYS(clock_nanosleep), SCMP_SYS(nanosleep),      SCMP_SYS(poll),         SCMP_SYS(ppoll),
    SCMP_SYS(getrandom),       SCMP_SYS(exit),           SCMP_SYS(exit_group),   SCMP_SYS(rt_sigprocmask),
    SCMP_SYS(rt_sigaction),    SCMP_SYS(rt_sigreturn),   SCMP_SYS(sigaltstack),  SCMP_SYS(restart_syscall),
    SCMP_SYS(getpid),          SCMP_SYS(gettid),
    // The C library asks it of a new thread by the thread's id, which the
    // filter cannot know; it only reads which processors a task may use.
    SCMP_SYS(sched_getaffinity),
};
// Calls on a descriptor: reading only the app's socket, writing it and the log.
constexpr int kReads[] = {SCMP_SYS(read), SCMP_SYS(readv), SCMP_SYS(recvfrom), SCMP_SYS(recvmsg)};
constexpr int kWrites[] = {SCMP_SYS(write), SCMP_SYS(writev), SCMP_SYS(sendto), SCMP_SYS(sendmsg)};
constexpr int kLog = STDERR_FILENO;
#ifdef TL_SANITIZED_BUILD
// The sanitizers test whether memory can be read by writing it into a pipe
// of their own (UndefinedBehaviorSanitizer's check of an object's dynamic
// type does, on every virtual call it checks): in the sanitized build the
// filter lets them make pipes and use them, which reach nothing outside.
// The descriptors after the socket can only be such pipes: nothing else
// makes a descriptor.
constexpr bool kSanitizerPipes = true;
#else
constexpr bool kSanitizerPipes = false;
#endif
constexpr int kPipes[] = {SCMP_SYS(pipe), SCMP_SYS(pipe2)};
// Memory calls whose protection (third argument) may not ask to execute.
constexpr int kProtections[] = {SCMP_SYS(mmap), SCMP_SYS(mprotect), SCMP_SYS(pkey_mprotect)};
// Calls that name a process (first argument): allowed on this one only.
constexpr int kOnThisProcess[] = {SCMP_SYS(kill), SCMP_SYS(tgkill), SCMP_SYS(tkill)};
// Calls whose first argument 0 means this process; no other is allowed.
constexpr int kOnItself[] = {
    SCMP_SYS(prlimit64),          SCMP_SYS(sched_setaffinity),
    SCMP_SYS(sched_getparam),     SCMP_SYS(sched_setparam),     SCMP_SYS(sched_getscheduler),
    SCMP_SYS(sched_setscheduler), SCMP_SYS(sched_getattr),      SCMP_SYS(sched_setattr),
};
// Calls whose second argument 0 means this process (getpriority, setpriority).
constexpr int kPriorities[] = {SCMP_SYS(getpriority), SCMP_SYS(setpriority)};

// Argument `argument` of a call equals `value`.
scmp_arg_cmp equals(unsigned argument, scmp_datum_t value) { return {argument, SCMP_CMP_EQ, value, 0}; }
// Argument `argument` of a call is above `value`.
scmp_arg_cmp greaterThan(unsigned argument, scmp_datum_t value) { return {argument, SCMP_CMP_GT, value, 0}; }
// Argument `argument` of a call, its bits `mask` kept, equals `value`.
scmp_arg_cmp maskedEquals(unsigned argument, scmp_datum_t mask, scmp_datum_t value) {
  return {argument, SCMP_CMP_MASKED_EQ, mask, value};
}

// Adds the filter's rules; false when one could not be added.
class FilterRules {
 public:
  explicit FilterRules(scmp_filter_ctx filter) : filter_(filter) {}

  void allow(int call) { add(SCMP_ACT_ALLOW, call, 0); }
  void allowWhen(int call, scmp_arg_cmp condition) { add(SCMP_ACT_ALLOW, call, 1, condition); }
  void refuseWith(int error, int call) { add(SCMP_ACT_ERRNO(static_cast<uint32_t>(error)), call, 0); }
  bool ok() const { return ok_; }

 private:
  template <typename... Conditions>
  void add(uint32_t action, int call, unsigned count, Conditions... conditions) {
    ok_ = ok_ && seccomp_rule_add(filter_, action, call, count, conditions...) == 0;
  }

  scmp_filter_ctx filter_;
  bool ok_ = true;
};

void addRules(FilterRules& rules) {
  for (const int call : kAllowed) rules.allow(call);
  for (const int call : kReads) rules.allowWhen(call, equals(0, kPageSocket));
  for (const int call : kWrites) {
    rules.allowWhen(call, equals(0, kPageSocket));
    rules.allowWhen(call, equals(0, kLog));
  }
  if (kSanitizerPipes) {
    for (const int call : kPipes) rules.allow(call);
    for (const int call : kReads) rules.allowWhen(call, greaterThan(0, kPageSocket));
    for (const int call : kWrites) rules.allowWhen(call, greaterThan(0, kPageSocket));
  }
  for (const int call : kProtections) rules.allowWhen(call, maskedEquals(2, PROT_EXEC, 0));
  const auto self = static_cast<scmp_datum_t>(getpid());
  for (const int call : kOnThisProcess) rules.allowWhen(call, equals(0, self));
  for (const int call : kOnItself) rules.allowWhen(call, equals(0, 0));
  for (const int call : kPriorities) rules.allowWhen(call, equals(1, 0));
  rules.allowWhen(SCMP_SYS(clone), maskedEquals(0, CLONE_THREAD | kNamespaceFlags, CLONE_THREAD));
  // clone3 passes its flags in memory the filter cannot read.
  rules.refuseWith(ENOSYS, SCMP_SYS(clone3));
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

}  // namespace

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
}

bool WebPageSandbox::isolate() {
  const uid_t user = getuid();
  const gid_t group = getgid();
  return unshare(kNamespaces) == 0 && mapOwnIds(user, group) && enterEmptyRoot();
}

bool WebPageSandbox::confine() {
  scmp_filter_ctx filter = seccomp_init(SCMP_ACT_ERRNO(EPERM));
  if (!filter) return false;
  FilterRules rules(filter);
  addRules(rules);
  const bool ok = rules.ok() && seccomp_load(filter) == 0;
  seccomp_release(filter);
  return ok;
}

}  // namespace services
