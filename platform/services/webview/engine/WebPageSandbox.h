#pragma once
// WebPageSandbox: seals the page process once it has what it needs, as a
// browser seals its renderer, treating the engine as already broken by the
// page it runs. The page program calls, in order:
//
// endWithApp(app): the process gets SIGKILL when the app's thread that
// started it ends; false when the app has ended already (the process must
// end: the signal can no longer come).
//
// prepare(): opens ahead what the engine would open later: every face of
// the toolkit's font chain (Latin, CJK, emoji and every script face, so a
// page in any script the toolkit draws looks as it does there) and the
// random source; it draws a sample so the drawing code's own first-use
// set-up is done too. In the sanitized build it also lets the sanitizers
// note the process's mappings, so a report after confinement names each
// frame by module and offset (no symbolizer runs beside the page: the app
// names the functions, WebPageProcessLog).
//
// isolate(): where the kernel lets this process make them, new user, mount,
// IPC and network namespaces, and an empty read-only root (a tmpfs): no
// file, no other process's IPC and no network is reachable even by a call
// the filter allows (Isolation::Namespaces). Where it cannot (no user
// namespaces, or a container that refuses them), the process enters a
// folder it made and removed, empty and where nothing can be made, says so
// once in its log (standard error) and goes on under the filters
// (Isolation::EmptiedFolder). Isolation::None when neither could be done
// (the process must not go on). Only while the process has one thread.
//
// confine(): first no core, ever: the core limit 0, hard, and the process
// not dumpable (in the sanitized build, at most kMostDescriptors
// descriptors too). Then no capability: its bounding set emptied (where it
// holds CAP_SETPCAP, as root or in its own user namespace), its ambient,
// effective, permitted and inheritable sets cleared, so a process started
// as root where namespaces are refused has none left. Then a seccomp
// filter (libseccomp) that allows only what the page program does after
// start and refuses everything else with EPERM: reading descriptor
// kPageSocket, writing it and the log (standard error, a pipe the app
// reads), never with out-of-band data (MSG_OOB), closing; memory that is
// never executable nor locked (mmap, mprotect and pkey_mprotect without
// PROT_EXEC, mmap without MAP_LOCKED, no call of the mlock family;
// munmap, mremap, brk, madvise); threads (clone with CLONE_THREAD and no
// namespace, clone3 answered ENOSYS so callers fall back to clone), the
// plain futex operations (wait, wake, their bitset and private forms,
// requeue; none with priority inheritance), rseq, robust lists, yielding;
// sleeps, poll, random bytes; exit; signal masks, actions, returns and
// stacks; its own process and thread ids; and the calls that name a target
// only on itself: the clocks every process may read (real time, monotonic,
// boot time, their coarse and raw forms) and its own processor clocks (of
// the process, of the calling thread and of its first thread, by any of
// their ids), signals to its own threads (kill and tgkill naming this
// process; tkill never), priorities with PRIO_PROCESS and 0 (never a nice
// below the one it was confined with), reading its own resource limits
// (never setting one), and scheduling with 0 (an ordinary policy only:
// no real-time or deadline one, so no sched_setattr; its processor mask
// read, never set, so it keeps to the processors it was given; another
// task's processor mask is answered ENOSYS, on which the C library goes on
// without it); one more filter for every thread (sealThreads()). No path,
// no new descriptor but (in the sanitized build only) the sanitizers'
// pipes, whose descriptors the filter lets it use, no new process or
// program, no namespace, key, perf event, userfaultfd, ioctl (so no
// TIOCSTI on any terminal) or executable mapping. The process has
// no-new-privileges. False when any of it could not be done (the process
// must not go on).
//
// sealThreads(): once the process has made the threads it needs (after
// confine(), before the first page), a second filter, for every thread,
// refuses any new thread and any further filter: however a page breaks the
// engine, the process keeps the threads it has. False when it could not be
// installed (the process must not go on).
//
// Where isolate(), confine() or sealThreads() fails, it writes one line to
// the log saying why, after kEndsBeforeFirstPage (sayWhyItEnds), so the
// app's log names the cause of the process's end: no namespaces and no
// folder, a limit refused, a capability kept, a filter refused.
//
// Thread safety: endWithApp, prepare, isolate and confine are called once
// each, on the process's only thread, before any page; sealThreads once,
// on any thread, before any page; sayWhyItEnds on any thread.

#include <sys/types.h>

#include <string>

namespace services {

class WebPageSandbox {
 public:
  enum class Isolation { Namespaces, EmptiedFolder, None };

  static bool endWithApp(pid_t app);
  static void prepare();
  static Isolation isolate();
  static bool confine();
  static bool sealThreads();
  // Writes "<kEndsBeforeFirstPage><why>" as one line of the log.
  static void sayWhyItEnds(const std::string& why);
};

}  // namespace services
