#pragma once
// Storyboards as a registry of named factories: the app registers, under a
// storyboard name and a screen identifier, a function that builds the
// screen; looking a screen up builds a new one.
//
// Thread safety: main thread only.

#include <functional>
#include <memory>
#include <string>

#include "platform/uikit/UIViewController.h"

namespace uikit {

class UIStoryboard {
 public:
  using Factory = std::function<UIViewControllerPtr()>;

  static void registerViewController(const std::string& storyboard, const std::string& identifier, Factory factory);
  // nullptr when nothing is registered under the name.
  static std::shared_ptr<UIStoryboard> storyboardWithName(const std::string& name);
  // A new screen; nullptr for an unknown identifier.
  UIViewControllerPtr instantiateViewControllerWithIdentifier(const std::string& identifier) const;

  explicit UIStoryboard(std::string name) : name_(std::move(name)) {}
  const std::string& name() const { return name_; }

 private:
  std::string name_;
};

}  // namespace uikit
