/*
 * Drives an app in a test through its key window: launches it, moves time, finds views, taps them
 * and renders the result. Launching and advancing both end with a layout pass, so lookups and taps
 * that follow see current frames. The searches share allViews(), and without a key window they
 * find nothing.
 */
#include "tests/support/uikit/AppHarness.h"

#include <functional>

#include "platform/uikit/ViewRenderer.h"

namespace supporttest {

void AppHarness::launch(const uikit::UIApplication::DelegateFactory& factory, const foundation::Value& options) {
  uikit::UIApplication::sharedApplication().start(factory, options);
  if (auto window = keyWindow()) window->layoutIfNeeded();
}

void AppHarness::advance(double seconds) {
  environment_.advance(seconds);
  if (auto window = keyWindow()) window->layoutIfNeeded();
}

bool AppHarness::runUntilIdle() { return environment_.runUntilIdle(); }

std::vector<uikit::UIViewPtr> AppHarness::allViews() const {
  std::vector<uikit::UIViewPtr> views;
  std::function<void(const uikit::UIViewPtr&)> walk = [&](const uikit::UIViewPtr& view) {
    views.push_back(view);
    // Parents come before their children and later siblings before earlier ones, so among siblings
    // that match, a search returns the one added last.
    for (auto it = view->subviews().rbegin(); it != view->subviews().rend(); ++it) walk(*it);
  };
  if (auto window = keyWindow()) walk(window);
  return views;
}

uikit::UIViewPtr AppHarness::findViewWithTag(long tag) const {
  for (const auto& view : allViews()) {
    if (view->tag() == tag) return view;
  }
  return nullptr;
}

uikit::UIViewPtr AppHarness::findViewWithText(const std::string& text) const {
  for (const auto& view : allViews()) {
    if (view->describedText() == text) return view;
  }
  return nullptr;
}

bool AppHarness::tap(const uikit::UIViewPtr& view) {
  auto window = keyWindow();
  // A view that belongs to another window, or to none, can't be tapped.
  if (!view || !window || view->window() != window.get() || view->isHidden()) return false;
  const uikit::CGRect b = view->bounds();
  const uikit::CGPoint inWindow = view->convertPointToView({b.midX(), b.midY()}, window.get());
  // The tap lands on the centre: bounds of 100 by 40 from the origin give (50, 20), converted to
  // window coordinates.
  uikit::UIViewPtr hit = window->hitTest(inWindow);
  // The hit may be a view inside the target, which then gets the tap; an unrelated view covering
  // the centre makes the tap fail.
  if (!hit || !hit->isDescendantOfView(view.get())) return false;
  hit->handleTap();
  return true;
}

std::string AppHarness::describe() const {
  auto window = keyWindow();
  return window ? uikit::describe(*window) : std::string();
}

bool AppHarness::snapshot(const std::string& path) const {
  auto window = keyWindow();
  return window && uikit::renderToPNG(*window, path);
}

}  // namespace supporttest
