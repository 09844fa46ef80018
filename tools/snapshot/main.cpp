// Runs the app headless with its own application delegate, serving the main
// run loop for a while, and writes a PNG of every screen that comes on top
// into a folder, for a person to look at.
//
//   snapshot --out FOLDER [--seconds N]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Src/core/AppDelegate.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/ScreenRecorder.h"
#include "platform/uikit/UIApplication.h"

namespace {
// How long the app runs when no --seconds is given, in real seconds.
constexpr double kDefaultSeconds = 2.0;

int usage(const char* program) {
  std::fprintf(stderr, "usage: %s --out FOLDER [--seconds N]\n", program);
  return 2;
}
}  // namespace

int main(int argc, char** argv) {
  std::string folder;
  double seconds = kDefaultSeconds;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--out") == 0) {
      folder = argv[i + 1];
    } else if (std::strcmp(argv[i], "--seconds") == 0) {
      seconds = std::atof(argv[i + 1]);
    } else {
      return usage(argv[0]);
    }
  }
  if (folder.empty() || argc % 2 == 0) return usage(argv[0]);

  // The pictures and sounds the build made are the app's resources.
  foundation::Bundle::setMainBundle(TL_APP_RESOURCE_DIR, foundation::Bundle::infoDictionary());
  uikit::ScreenRecorder recorder(folder);
  uikit::UIApplication::sharedApplication().start(AppDelegate::create);
  foundation::RunLoop::main().runUntil(
      [&] {
        const std::string written = recorder.captureIfChanged();
        if (!written.empty()) std::printf("wrote %s\n", written.c_str());
        return false;
      },
      seconds);
  if (recorder.written() == 0) {
    std::fprintf(stderr, "snapshot: no screen was shown\n");
    return 1;
  }
  return 0;
}
