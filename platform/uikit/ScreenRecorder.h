#pragma once
// Writes the screens an app passes through as PNG files for a person to look
// at: the key window drawn each time the screen on top (the presented
// controller, else the navigation stack's top, else the window's root)
// changes, as "NN-ClassName.png" in a folder, numbered on after the
// pictures an earlier recorder left there. The demo and tools/snapshot
// call captureIfChanged as they serve the main run loop.
//
// Thread safety: main thread only.

#include <cstddef>
#include <memory>
#include <string>

#include "platform/uikit/UIViewController.h"

namespace uikit {

class UIWindow;

class ScreenRecorder {
 public:
  // `folder` is created when missing.
  explicit ScreenRecorder(std::string folder);

  // The controller whose screen is on top in `window`, or nullptr.
  static UIViewControllerPtr topScreen(const UIWindow& window);

  // Draws the key window when its top screen differs from the last one
  // drawn; answers the file written, or empty.
  std::string captureIfChanged();
  // Draws the key window now as "NN-name.png"; empty without a key window
  // or when the file cannot be written.
  std::string capture(const std::string& name);
  // How many pictures it has written. It keeps no record of each, so a
  // long walk through the app costs it nothing per picture.
  std::size_t written() const { return written_; }

 private:
  std::string folder_;
  std::weak_ptr<UIViewController> last_;
  std::size_t written_ = 0;
  std::size_t earlier_ = 0;  // the highest number already in the folder
};

}  // namespace uikit
