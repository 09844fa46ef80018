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
// set-up is done too.
//
// isolate(): where the kernel lets this process make them, new user, mount,
// IPC and network namespaces, and an empty read-only root (a tmpfs): no
// file, no other process's IPC and no network is reachable even by a call
// the filter allows. False where it could not (no user namespaces); the
// filter still holds. Only while the process has one thread.
//
// confine(): a seccomp filter (libseccomp) that allows only what the page
// program does after start and refuses everything else with EPERM: reading
// descriptor kPageSocket, writing it and the log (standard error), closing;
// memory that is never executable (mmap, mprotect and pkey_mprotect without
// PROT_EXEC; munmap, mremap, brk, madvise); threads (clone with CLONE_THREAD
// and no namespace, clone3 answered ENOSYS so callers fall back to clone),
// futexes, rseq, robust lists, yielding; clocks and sleeps, poll, random
// bytes; exit; signal masks, actions, returns and stacks; its own process
// and thread ids; signals, resource limits and scheduling only of itself.
// No path, no new descriptor, no new process or program, no namespace, key,
// perf event, userfaultfd, ioctl (so no TIOCSTI on any terminal) or
// executable mapping. The process has no-new-privileges. False when the
// filter could not be installed (the process must not go on).
//
// Thread safety: called once each, on the process's only thread, before
// any page.

#include <sys/types.h>

namespace services {

class WebPageSandbox {
 public:
  static bool endWithApp(pid_t app);
  static void prepare();
  static bool isolate();
  static bool confine();
};

}  // namespace services
