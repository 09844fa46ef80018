/*
 * Draws the key window into numbered PNG files. captureIfChanged finds the controller in front
 * with topScreen and goes on to capture only when it is not the one remembered; capture counts a
 * picture once its file is written, so a failed one leaves its number free.
 */
#include "platform/uikit/ScreenRecorder.h"

#include <algorithm>
#include <cstdio>

#include "platform/foundation/FileManager.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/ViewDescription.h"
#include "platform/uikit/ViewRenderer.h"

namespace uikit {
namespace {
// The running number in file names, zero-padded so that the names sort in
// the order the pictures were taken.
constexpr const char* kFileNameFormat = "%s/%04zu-%s.png";
}  // namespace

ScreenRecorder::ScreenRecorder(std::string folder) : folder_(std::move(folder)) {
  foundation::FileManager::createDirectoryAtPath(folder_);
  // An app started again on the same folder numbers on after its earlier run.
  for (const std::string& name : foundation::FileManager::contentsOfDirectoryAtPath(folder_)) {
    std::size_t number = 0;
    char dash = 0;
    // Both the number and the dash after it must be read: "0012-Menu.png" counts as 12, while
    // "notes.png" is passed over.
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0 &&
        std::sscanf(name.c_str(), "%zu%c", &number, &dash) == 2 && dash == '-') {
      earlier_ = std::max(earlier_, number);
    }
  }
}

UIViewControllerPtr ScreenRecorder::topScreen(const UIWindow& window) {
  UIViewControllerPtr top = window.rootViewController();
  while (top) {
    // A presented controller covers a navigation stack, so it is asked for first. The walk repeats
    // from each controller found, and a navigation controller with an empty stack is itself the
    // answer.
    if (auto presented = top->presentedOverIt()) {
      top = presented;
    } else if (auto nav = std::dynamic_pointer_cast<UINavigationController>(top); nav && nav->topViewController()) {
      top = nav->topViewController();
    } else {
      break;
    }
  }
  return top;
}

std::string ScreenRecorder::captureIfChanged() {
  auto window = UIApplication::sharedApplication().keyWindow();
  if (!window) return {};
  UIViewControllerPtr top = topScreen(*window);
  // A controller that has been destroyed locks to null, so a new one counts as changed even if it
  // has the same address.
  if (!top || top == last_.lock()) return {};
  last_ = top;
  // Pending layout is done first, so the picture shows the views at their laid-out frames.
  window->layoutIfNeeded();
  // typeid on a reference to a polymorphic object gives its actual class, so the file is named
  // after the subclass.
  const UIViewController& screen = *top;
  return capture(className(typeid(screen)));
}

std::string ScreenRecorder::capture(const std::string& name) {
  auto window = UIApplication::sharedApplication().keyWindow();
  if (!window) return {};
  char path[4096];
  // With 12 as the highest earlier number and three pictures written, the next is 0016.
  std::snprintf(path, sizeof path, kFileNameFormat, folder_.c_str(), earlier_ + written_ + 1, name.c_str());
  if (!renderToPNG(*window, path)) return {};
  ++written_;
  return path;
}

}  // namespace uikit
