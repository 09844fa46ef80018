#include "platform/services/webview/WebPageSandbox.h"

#include <sched.h>
#include <seccomp.h>

#include <cerrno>

#include "platform/foundation/Text.h"
#include "platform/uikit/CGContext.h"
#include "platform/uikit/NSAttributedString.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"

namespace services {
namespace {

// Text of every face of the toolkit's chain: Latin, CJK and emoji.
constexpr const char* kEveryFace = "Ag 中文 😀";
constexpr double kSampleSize = 16;

// Calls that open files or sockets, start programs or make processes.
constexpr int kDenied[] = {
    SCMP_SYS(open),          SCMP_SYS(openat),        SCMP_SYS(openat2),      SCMP_SYS(creat),
    SCMP_SYS(open_by_handle_at), SCMP_SYS(name_to_handle_at), SCMP_SYS(socket), SCMP_SYS(socketpair),
    SCMP_SYS(connect),       SCMP_SYS(bind),          SCMP_SYS(listen),       SCMP_SYS(accept),
    SCMP_SYS(accept4),       SCMP_SYS(execve),        SCMP_SYS(execveat),     SCMP_SYS(fork),
    SCMP_SYS(vfork),         SCMP_SYS(ptrace),        SCMP_SYS(io_uring_setup), SCMP_SYS(mknod),
    SCMP_SYS(mknodat),       SCMP_SYS(process_vm_writev),
};

}  // namespace

void WebPageSandbox::prepare() {
  uikit::CGContext context({64, 32}, 1);
  for (const bool bold : {false, true}) {
    const uikit::UIFontPtr font =
        bold ? uikit::UIFont::boldSystemFontOfSize(kSampleSize) : uikit::UIFont::systemFontOfSize(kSampleSize);
    font->advanceOfText(kEveryFace);
    context.drawText(uikit::NSAttributedString(kEveryFace, {font, uikit::UIColor::blackColor()}),
                     uikit::CGRectMake(0, 0, 64, 32), 1, true, false);
  }
  foundation::SecureRandom::bytes(1);
}

bool WebPageSandbox::confine() {
  scmp_filter_ctx filter = seccomp_init(SCMP_ACT_ALLOW);
  if (!filter) return false;
  bool ok = true;
  for (const int call : kDenied) ok = ok && seccomp_rule_add(filter, SCMP_ACT_ERRNO(EPERM), call, 0) == 0;
  // A new process through clone (what fork does); threads stay allowed.
  ok = ok && seccomp_rule_add(filter, SCMP_ACT_ERRNO(EPERM), SCMP_SYS(clone), 1,
                              SCMP_A0(SCMP_CMP_MASKED_EQ, CLONE_THREAD, 0)) == 0;
  // clone3 passes its flags in memory the filter cannot read: callers fall
  // back to clone when it is missing.
  ok = ok && seccomp_rule_add(filter, SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(clone3), 0) == 0;
  ok = ok && seccomp_load(filter) == 0;
  seccomp_release(filter);
  return ok;
}

}  // namespace services
