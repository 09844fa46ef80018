#include "platform/uikit/ScreenRecorder.h"

#include <cstdio>

#include "platform/foundation/FileManager.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/ViewDescription.h"
#include "platform/uikit/ViewRenderer.h"

namespace uikit {
namespace {
// Digits of the running number in file names.
constexpr const char* kFileNameFormat = "%s/%02zu-%s.png";
}  // namespace

ScreenRecorder::ScreenRecorder(std::string folder) : folder_(std::move(folder)) {
  foundation::FileManager::createDirectoryAtPath(folder_);
}

UIViewControllerPtr ScreenRecorder::topScreen(const UIWindow& window) {
  UIViewControllerPtr top = window.rootViewController();
  while (top) {
    if (auto presented = top->presentedViewController()) {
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
  if (!top || top == last_.lock()) return {};
  last_ = top;
  window->layoutIfNeeded();
  const UIViewController& screen = *top;
  return capture(className(typeid(screen)));
}

std::string ScreenRecorder::capture(const std::string& name) {
  auto window = UIApplication::sharedApplication().keyWindow();
  if (!window) return {};
  char path[4096];
  std::snprintf(path, sizeof path, kFileNameFormat, folder_.c_str(), written_.size() + 1, name.c_str());
  if (!renderToPNG(*window, path)) return {};
  written_.push_back(path);
  return path;
}

}  // namespace uikit
