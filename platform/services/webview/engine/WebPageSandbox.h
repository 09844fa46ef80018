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
// descriptors too). Then a seccomp filter (libseccomp) that allows only what the page
// program does after start and refuses everything else with EPERM: reading
// descriptor kPageSocket, writing it and the log (standard error, a pipe
// the app reads), closing; memory that is never executable (mmap, mprotect
// and pkey_mprotect without PROT_EXEC; munmap, mremap, brk, madvise);
// threads (clone with CLONE_THREAD and no namespace, clone3 answered ENOSYS
// so callers fall back to clone), the plain futex operations (wait, wake,
// their bitset and private forms, requeue; none with priority inheritance),
// rseq, robust lists, yielding; sleeps, poll, random bytes; exit; signal
// masks, actions, returns and stacks; its own process and thread ids; and
// the calls that name a target only on itself: the clocks every process
// may read (real time, monotonic, boot time, their coarse and raw forms)
// and its own processor clocks (of the process, of the calling thread and
// of its first thread, by any of their ids), signals to its own threads
// (kill and tgkill naming this process; tkill never), priorities with
// PRIO_PROCESS and 0, reading its own resource limits (never setting one),
// and scheduling with 0 (another task's processor mask is answered ENOSYS,
// on which the C library goes on without it); one more filter for every
// thread (sealThreads()). No path, no new descriptor but (in the sanitized
// build only) the sanitizers' pipes, whose descriptors the filter lets it
// use, no new process or program, no namespace, key, perf event,
// userfaultfd, ioctl (so no TIOCSTI on any terminal) or executable
// mapping. The process has no-new-privileges. False when either could not
// be done (the process must not go on).
//
// sealThreads(): once the process has made the threads it needs (after
// confine(), before the first page), a second filter, for every thread,
// refuses any new thread and any further filter: however a page breaks the
// engine, the process keeps the threads it has. False when it could not be
// installed (the process must not go on).
//
// Thread safety: endWithApp, prepare, isolate and confine are called once
// each, on the process's only thread, before any page; sealThreads once,
// on any thread, before any page.

#include <sys/types.h>

namespace services {

class WebPageSandbox {
 public:
  enum class Isolation { Namespaces, EmptiedFolder, None };

  static bool endWithApp(pid_t app);
  static void prepare();
  static Isolation isolate();
  static bool confine();
  static bool sealThreads();
};

}  // namespace services
