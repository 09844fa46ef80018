#pragma once
// WebPageSandbox: confines the page process once it has what it needs.
// prepare() opens ahead what the engine would open later (the fonts' faces,
// regular and bold, for every script they draw, and the random source);
// confine() then installs a seccomp filter (libseccomp) under which no file
// or socket opens, no program starts and no process is made, even for a
// page that breaks the engine: such calls fail with EPERM. Threads may
// still be made (clone with CLONE_THREAD).
//
// Thread safety: called once, on the process's only thread, before any page.

namespace services {

class WebPageSandbox {
 public:
  static void prepare();
  // False when the filter could not be installed (the process must not go on).
  static bool confine();
};

}  // namespace services
