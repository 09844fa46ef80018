// Starts a page program as a container that refuses namespaces would (as
// default container profiles do), with cores on: its own filter refuses
// unshare and any clone that makes a namespace, the core limit is raised as
// far as it goes (AddressSanitizer's own limit on cores lifted too), and it
// runs PROGRAM in its place, the app's process id first, then ARGS
// (WebPageSandboxTest). With --refuse=WHAT its filter also refuses what a
// stricter container might: "folder" (making a folder), "filter" (loading
// a filter) or "limit" (setting a limit). It is started as a page program
// is:
//
// webpage_without_namespaces APP [--refuse=WHAT] PROGRAM [ARGS...]

#include <sched.h>
#include <seccomp.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

namespace {

constexpr int kNotStarted = 127;
constexpr const char* kSanitizerSettings = "ASAN_OPTIONS";
constexpr const char* kCoresOn = "disable_coredump=0";

constexpr int kNamespaceFlags[] = {CLONE_NEWUSER, CLONE_NEWNS,  CLONE_NEWIPC,    CLONE_NEWNET,
                                   CLONE_NEWPID,  CLONE_NEWUTS, CLONE_NEWCGROUP, CLONE_NEWTIME};

constexpr const char* kRefuse = "--refuse=";

// What --refuse=WHAT refuses besides: calls, each refused when its
// arguments meet `when` (whatever they are, without it).
struct Refused {
  std::string what;
  int call;
  std::optional<scmp_arg_cmp> when;
};
const Refused kRefusable[] = {
    {"folder", SCMP_SYS(mkdir), std::nullopt},
    {"folder", SCMP_SYS(mkdirat), std::nullopt},
    {"filter", SCMP_SYS(seccomp), std::nullopt},
    {"filter", SCMP_SYS(prctl), scmp_arg_cmp{0, SCMP_CMP_EQ, PR_SET_SECCOMP, 0}},
    {"limit", SCMP_SYS(setrlimit), std::nullopt},
    // Setting a limit; reading one (the sanitizers do) still works.
    {"limit", SCMP_SYS(prlimit64), scmp_arg_cmp{2, SCMP_CMP_NE, 0, 0}},
};

// unshare refused, clone asking for any namespace, and what `refused` names.
bool refuseNamespaces(const std::string& refused) {
  scmp_filter_ctx filter = seccomp_init(SCMP_ACT_ALLOW);
  if (!filter) return false;
  bool ok = seccomp_rule_add(filter, SCMP_ACT_ERRNO(EPERM), SCMP_SYS(unshare), 0) == 0;
  for (const int flag : kNamespaceFlags) {
    const auto bit = static_cast<scmp_datum_t>(flag);
    const scmp_arg_cmp asks{0, SCMP_CMP_MASKED_EQ, bit, bit};
    ok = ok && seccomp_rule_add_array(filter, SCMP_ACT_ERRNO(EPERM), SCMP_SYS(clone), 1, &asks) == 0;
  }
  for (const Refused& each : kRefusable) {
    if (each.what != refused) continue;
    const scmp_arg_cmp when = each.when.value_or(scmp_arg_cmp{});
    ok = ok && seccomp_rule_add_array(filter, SCMP_ACT_ERRNO(EPERM), each.call, each.when ? 1 : 0, &when) == 0;
  }
  ok = ok && seccomp_load(filter) == 0;
  seccomp_release(filter);
  return ok;
}

void turnCoresOn() {
  rlimit core{RLIM_INFINITY, RLIM_INFINITY};
  if (setrlimit(RLIMIT_CORE, &core) != 0 && getrlimit(RLIMIT_CORE, &core) == 0) {
    core.rlim_cur = core.rlim_max;
    setrlimit(RLIMIT_CORE, &core);
  }
  const char* settings = std::getenv(kSanitizerSettings);
  const std::string on = settings && *settings ? std::string(settings) + ":" + kCoresOn : kCoresOn;
  setenv(kSanitizerSettings, on.c_str(), 1);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return kNotStarted;
  std::string refused;
  if (std::strncmp(argv[2], kRefuse, std::strlen(kRefuse)) == 0) {
    refused = argv[2] + std::strlen(kRefuse);
    // Drops the option: PROGRAM comes second.
    argv[2] = argv[1];
    ++argv;
    --argc;
    if (argc < 3) return kNotStarted;
  }
  turnCoresOn();
  if (!refuseNamespaces(refused)) return kNotStarted;
  // PROGRAM's arguments: the app's process id, then ARGS.
  char* const program = argv[2];
  argv[2] = argv[1];
  argv[1] = program;
  execv(program, argv + 1);
  return kNotStarted;
}
