// The app's entry point: hands the application delegate, with every screen
// and service of the app, to the application loop, which serves the main
// run loop for the life of the process.
//
//   travel_live_app
//   travel_live_app --console [--commands FILE] [--shots FOLDER] [--step-seconds N] [--push JSON]
//
// With --console the app runs the same way and takes commands a person
// would give (tap "title", type text, wait, shot ...; see AppConsole.h) one
// per line from FILE, or from the standard input without it, answering each
// with one line; it writes a PNG of every screen it shows into FOLDER and
// ends after "quit" or the last line. With --push the app is launched by
// the user opening a remote notification with that payload. SIGTERM or
// SIGHUP ends it as the phone ends an app, in order (EndSignals.h): the
// console as after its last command, exit status 0.
#if defined(__SANITIZE_ADDRESS__)
#define TL_LEAK_CHECK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TL_LEAK_CHECK 1
#endif
#endif
#ifdef TL_LEAK_CHECK
#include <sanitizer/lsan_interface.h>
#endif

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "Src/app/AppStart.h"
#include "Src/core/PushManager.h"
#include "platform/foundation/AppLog.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/JSONSerialization.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/ThreadName.h"
#include "platform/services/store/StoreKit.h"
#include "platform/uikit/UIApplication.h"
#include "tools/app/AppConsole.h"
#include "tools/app/EndSignals.h"

namespace {

// How long tap, wait and screen look for what they want, in seconds.
constexpr double kDefaultStepSeconds = 20.0;
// Longest the console sleeps between looks at the screen, in seconds.
constexpr double kIdleSliceSeconds = 0.25;
constexpr const char* kDefaultShotFolder = "travel-live-shots";

struct ConsoleOptions {
  std::string commands;  // empty: the standard input
  std::string shots = kDefaultShotFolder;
  double stepSeconds = kDefaultStepSeconds;
  std::string launchPush;  // empty: an ordinary launch
};

// Says `text` on the app's standard error, through the app's one log
// writer: the standard error may be full, or its reader gone.
void complain(const std::string& text) { foundation::AppLog::shared().say(text + "\n"); }

int usage(const char* program) {
  complain(std::string("usage: ") + program +
           " [--console [--commands FILE] [--shots FOLDER] [--step-seconds N] [--push JSON]]");
  return 2;
}

// Lines handed from the reading thread to the main thread.
struct LineBox {
  std::mutex mutex;
  std::deque<std::string> lines;
  bool ended = false;
};

// Reads the command lines on a thread of its own (the standard input
// blocks) and hands each to the main run loop. The thread is left to end
// with the process: it may be blocked in a read.
void startReading(const std::shared_ptr<LineBox>& box, const std::string& file) {
  std::thread([box, file] {
    foundation::nameCurrentThread("console-input");
    std::ifstream in;
    if (!file.empty()) in.open(file);
    std::istream& source = file.empty() ? std::cin : in;
    std::string line;
    while (std::getline(source, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.empty() || line.front() == '#') continue;
      foundation::RunLoop::main().enqueue([box, line] {
        std::lock_guard lock(box->mutex);
        box->lines.push_back(line);
      });
    }
    foundation::RunLoop::main().enqueue([box] {
      std::lock_guard lock(box->mutex);
      box->ended = true;
    });
  }).detach();
}

// Answers on the standard output through its own bounded writer: a driver
// that reads slowly, or never, holds no command.
void say(const std::string& text) { foundation::AppLog::standardOutput().say(text + "\n"); }

// Says in the app's log that it ends on `signal`, as asked.
void sayEndingOn(int signal) { complain(std::string("the app ends on ") + EndSignals::nameOf(signal) + ", as asked"); }

// The launch options of a launch by a remote notification; false when the
// payload is no JSON object.
bool launchOptions(const std::string& push, foundation::Value& options) {
  if (push.empty()) return true;
  const foundation::JSONResult payload = foundation::JSONSerialization::JSONObjectWithData(push);
  if (!payload.ok() || !payload.value.isDictionary()) return false;
  options = foundation::Value::makeDictionary();
  options.setObject(payload.value, PushManager::kLaunchOptionsRemoteNotificationKey);
  return true;
}

// Ends the process as the phone's system ends an app: at once, without the
// destructors of its services, whose threads may still be answering (a
// messaging session released last on its own receive thread would still be
// joining its threads, and OpenSSL freeing its tables under a reply being
// signed, while the process ends). The leak check of a build that has one
// runs first; the app's log and its answers write what they still hold as
// the process ends, within their bound.
[[noreturn]] void endProcess(int status) {
#ifdef TL_LEAK_CHECK
  __lsan_do_leak_check();
#endif
  std::quick_exit(status);
}

int runConsole(const ConsoleOptions& options) {
  foundation::Value launch;
  if (!launchOptions(options.launchPush, launch)) {
    complain("--push wants a JSON object");
    return 2;
  }
  // A signal to end ends the console's loop as its last command would.
  bool endAsked = false;
  EndSignals::install([&endAsked](int signal) {
    sayEndingOn(signal);
    endAsked = true;
  });
  AppConsole console(options.shots, options.stepSeconds, TextMessageBox::fromEnvironment());
  uikit::UIApplication::sharedApplication().start(AppStart::createDelegate, launch);
  auto box = std::make_shared<LineBox>();
  startReading(box, options.commands);
  const bool echo = !options.commands.empty();
  while (!console.done()) {
    foundation::RunLoop::main().runUntil(
        [&] {
          console.captureIfChanged();
          std::lock_guard lock(box->mutex);
          return !box->lines.empty() || box->ended || endAsked;
        },
        kIdleSliceSeconds);
    if (endAsked) break;
    std::string line;
    {
      std::lock_guard lock(box->mutex);
      if (box->lines.empty()) {
        if (box->ended) break;
        continue;
      }
      line = box->lines.front();
      box->lines.pop_front();
    }
    if (echo) say("> " + line);
    say(console.execute(line));
  }
  uikit::UIApplication::sharedApplication().terminate();
  complain("screens written to " + options.shots + " (" + std::to_string(console.shots()) + " PNG files)");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // A reader gone from the far end of a pipe or socket (the standard error's
  // terminal or log collector, a peer) makes a write fail, never ends the app.
  std::signal(SIGPIPE, SIG_IGN);
  // The pictures and sounds the build made are the app's resources.
  foundation::Bundle::setMainBundle(TL_APP_RESOURCE_DIR, foundation::Bundle::infoDictionary());
  // The store stand-in lists what its console lists for the app.
  if (!services::StoreSimulation::shared().setProductsFromEnvironment()) {
    complain(std::string(services::StoreSimulation::kCatalogueVariable) + " is no catalogue of products");
    return 2;
  }
  if (argc == 1) {
    EndSignals::install([](int signal) {
      sayEndingOn(signal);
      uikit::UIApplication::sharedApplication().terminate();
    });
    endProcess(uikit::UIApplicationMain(argc, argv, AppStart::createDelegate));
  }
  if (std::strcmp(argv[1], "--console") != 0) return usage(argv[0]);
  ConsoleOptions options;
  for (int i = 2; i < argc; i += 2) {
    if (i + 1 >= argc) return usage(argv[0]);
    if (std::strcmp(argv[i], "--commands") == 0) {
      options.commands = argv[i + 1];
    } else if (std::strcmp(argv[i], "--shots") == 0) {
      options.shots = argv[i + 1];
    } else if (std::strcmp(argv[i], "--step-seconds") == 0) {
      options.stepSeconds = std::atof(argv[i + 1]);
    } else if (std::strcmp(argv[i], "--push") == 0) {
      options.launchPush = argv[i + 1];
    } else {
      return usage(argv[0]);
    }
  }
  endProcess(runConsole(options));
}
