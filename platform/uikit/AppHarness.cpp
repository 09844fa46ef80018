/*
 * Drives an app without a display, putting shared toolkit state into a known condition, starting
 * the app, moving time along, and finding and tapping views. Launching and advancing both lay out
 * the key window afterwards, so a search or tap made next sees current frames. Lookups, the
 * description and the picture each ask for the key window afresh, and yield an empty or false
 * result when there is none.
 */
#include "platform/uikit/AppHarness.h"

#include <functional>

#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UIPasteboard.h"
#include "platform/uikit/ButtonAlert.h"
#include "platform/uikit/SimulatedKeyboard.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/ViewRenderer.h"

namespace uikit {

// Clears what an earlier harness may have left in the shared objects, since they outlive it.
AppHarness::AppHarness() {
  UIScreen::mainScreen().reset();
  SimulatedKeyboard::shared().reset();
  ButtonAlert::reset();
  UIDevice::currentDevice().reset();
  UIPasteboard::generalPasteboard().reset();
  UIApplication::sharedApplication().reset();
}

AppHarness::~AppHarness() { UIApplication::sharedApplication().reset(); }

void AppHarness::launch(const UIApplication::DelegateFactory& factory, const foundation::Value& options) {
  UIApplication::sharedApplication().start(factory, options);
  if (auto window = keyWindow()) window->layoutIfNeeded();
}

void AppHarness::advance(double seconds) {
  environment_.advance(seconds);
  if (auto window = keyWindow()) window->layoutIfNeeded();
}

// Unlike advance, this does no layout pass of its own.
bool AppHarness::runUntilIdle() { return environment_.runUntilIdle(); }

// Parents come before their children and later siblings before earlier ones: a window holding A
// (with child A1) and then B gives window, B, A, A1. The two finders return the first match in
// this order, hidden views included.
std::vector<UIViewPtr> AppHarness::allViews() const {
  std::vector<UIViewPtr> views;
  std::function<void(const UIViewPtr&)> walk = [&](const UIViewPtr& view) {
    views.push_back(view);
    for (auto it = view->subviews().rbegin(); it != view->subviews().rend(); ++it) walk(*it);
  };
  if (auto window = keyWindow()) walk(window);
  return views;
}

UIViewPtr AppHarness::findViewWithTag(long tag) const {
  for (const auto& view : allViews()) {
    if (view->tag() == tag) return view;
  }
  return nullptr;
}

UIViewPtr AppHarness::findViewWithText(const std::string& text) const {
  for (const auto& view : allViews()) {
    if (view->describedText() == text) return view;
  }
  return nullptr;
}

// The tap goes to whatever the window's hit test finds at the view's centre, which may be a view
// inside it. It fails when something else covers that point.
bool AppHarness::tap(const UIViewPtr& view) {
  auto window = keyWindow();
  if (!view || !window || view->window() != window.get() || view->isHidden()) return false;
  const CGRect b = view->bounds();
  const CGPoint inWindow = view->convertPointToView({b.midX(), b.midY()}, window.get());
  UIViewPtr hit = window->hitTest(inWindow);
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
  return window && renderToPNG(*window, path);
}

}  // namespace uikit
