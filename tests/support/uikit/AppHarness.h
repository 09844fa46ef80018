#pragma once
// Runs an app headless for a test: a fresh environment (virtual clock, new
// home folder, every single instance as in a new process: empty run loop and
// defaults, the default screen, device and keyboard, no alerts, no app), and
// the application started with a delegate exactly as the app's main starts
// it. The test then moves the clock, finds views by tag, class or
// text, taps them and prints the tree. Test support only.
//
// Thread safety: the test's main thread only.

#include <memory>
#include <string>
#include <vector>

#include "tests/support/TestEnvironment.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/ViewDescription.h"

namespace supporttest {

class AppHarness {
 public:
  AppHarness() = default;
  AppHarness(const AppHarness&) = delete;
  AppHarness& operator=(const AppHarness&) = delete;

  TestEnvironment& environment() { return environment_; }
  void launch(const uikit::UIApplication::DelegateFactory& factory, const foundation::Value& options = foundation::Value());
  // Moves the virtual clock, runs what falls due and lays the window out.
  void advance(double seconds);
  bool runUntilIdle();

  std::shared_ptr<uikit::UIWindow> keyWindow() const { return uikit::UIApplication::sharedApplication().keyWindow(); }
  // Searches the key window's tree (depth first, front to back).
  uikit::UIViewPtr findViewWithTag(long tag) const;
  uikit::UIViewPtr findViewWithText(const std::string& text) const;
  template <class T>
  std::vector<std::shared_ptr<T>> findViews() const {
    std::vector<std::shared_ptr<T>> found;
    for (const auto& view : allViews()) {
      if (auto typed = std::dynamic_pointer_cast<T>(view)) found.push_back(typed);
    }
    return found;
  }
  template <class T>
  std::shared_ptr<T> findView() const {
    auto found = findViews<T>();
    return found.empty() ? nullptr : found.front();
  }

  // Taps the centre of a view as a finger would: the touch goes to the view
  // the window's hit test finds there. Answers whether that view is `view`
  // or inside it (false: something covers it, or it is hidden or disabled).
  bool tap(const uikit::UIViewPtr& view);
  std::string describe() const;
  // Draws the key window to a PNG file for a person to look at; false
  // without a key window or when the file cannot be written.
  bool snapshot(const std::string& path) const;

 private:
  std::vector<uikit::UIViewPtr> allViews() const;

  TestEnvironment environment_;
};

}  // namespace supporttest
