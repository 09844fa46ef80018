#pragma once
// PlaceholderScreen: stands in for a screen that another part of the app
// provides, until that part registers it under its interface file name. It
// shows the name on a plain background, so a missing screen is plain to see.
//
// Thread safety: main thread only.

#include <string>

#include "platform/uikit/UIViewController.h"

class PlaceholderScreen : public uikit::UIViewController {
 public:
  explicit PlaceholderScreen(std::string interfaceFile) : interfaceFile_(std::move(interfaceFile)) {}

  void loadView() override;
  const std::string& interfaceFile() const { return interfaceFile_; }

  // The registered screen of the interface file, or a placeholder.
  static uikit::UIViewControllerPtr instantiate(const std::string& interfaceFile);

 private:
  std::string interfaceFile_;
};
