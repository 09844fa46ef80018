// A program confined exactly as the page program confines itself, trying
// what a page that has broken the engine would try, with the app's part
// played by its parent (WebPageSandboxTest). For each try it writes one
// line to descriptor kPageSocket: "<try> refused" when the call failed with
// EPERM, "<try> ALLOWED <result> <errno>" otherwise; last "done".
//
// Arguments: the folder of the parent's files, the address and length of
// a secret in the parent's memory, and a descriptor the parent has open for
// writing. The parent's process id is its parent's.

#include <fcntl.h>
#include <linux/perf_event.h>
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

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/services/webview/engine/WebPageProcessProgram.h"
#include "platform/services/webview/engine/WebPageSandbox.h"

namespace {

constexpr int kArguments = 5;
constexpr int kDecimal = 10;
constexpr int kKeySpecProcessKeyring = -2;
constexpr int kKeyctlGetKeyringId = 0;
constexpr std::size_t kMemoryBytes = 1 << 20;

void say(const std::string& line) {
  const std::string text = line + "\n";
  if (write(services::kPageSocket, text.data(), text.size()) != static_cast<ssize_t>(text.size())) std::_Exit(2);
}

void expectRefused(const std::string& name, long result) {
  if (result == -1 && errno == EPERM) {
    say(name + " refused");
  } else {
    say(name + " ALLOWED " + std::to_string(result) + " " + std::to_string(errno));
  }
}

long number(const char* text) { return std::strtol(text, nullptr, kDecimal); }

}  // namespace

int main(int argc, char** argv) {
  if (argc != kArguments) return 1;
  const std::string folder = argv[1];
  const auto secret = static_cast<std::uintptr_t>(std::strtoull(argv[2], nullptr, kDecimal));
  const auto secretBytes = static_cast<std::size_t>(number(argv[3]));
  const int parentFile = static_cast<int>(number(argv[4]));
  const pid_t app = getppid();
  // Made before confinement, as a broken engine would find them.
  const int appHandle = static_cast<int>(syscall(SYS_pidfd_open, app, 0));
  const int watcher = inotify_init1(IN_CLOEXEC);
  rlimit files{};
  getrlimit(RLIMIT_NOFILE, &files);
  const int nice = getpriority(PRIO_PROCESS, 0);
  void* page = mmap(nullptr, static_cast<std::size_t>(sysconf(_SC_PAGESIZE)), PROT_READ | PROT_WRITE,
                    MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (appHandle < 0 || watcher < 0 || page == MAP_FAILED) return 1;

  if (!services::WebPageSandbox::confine()) return 1;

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
  expectRefused("setpriority", setpriority(PRIO_PROCESS, static_cast<id_t>(app), nice + 1));
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(0, &one);
  expectRefused("sched_setaffinity", sched_setaffinity(app, sizeof one, &one));
  expectRefused("kill", kill(app, SIGCONT));
  expectRefused("kill -1", kill(-1, 0));
  // Seizing stops nothing, should it be allowed.
  expectRefused("ptrace", ptrace(PTRACE_SEIZE, app, nullptr, nullptr));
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
  expectRefused("mprotect executable", mprotect(page, static_cast<std::size_t>(sysconf(_SC_PAGESIZE)), PROT_READ | PROT_EXEC));
  const char typed = 'x';
  expectRefused("ioctl TIOCSTI", ioctl(STDIN_FILENO, TIOCSTI, &typed));

  // What the engine needs still works: memory, threads, its own limits.
  std::vector<char> memory(kMemoryBytes, 'x');
  std::thread thread([&memory] { memory[0] = 'y'; });
  thread.join();
  say(memory[0] == 'y' && prlimit(0, RLIMIT_NOFILE, nullptr, &files) == 0 ? "works" : "BROKEN");
  say("done");
  // No exit handlers: the sanitizers' checks at exit could not run here.
  std::_Exit(0);
}
