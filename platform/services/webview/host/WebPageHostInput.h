#pragma once
// WebPageHostInput: a person's taps and typing on the page, as real input
// events of the view's window, so WebKit handles each as a user's gesture
// (focus, labels, check boxes, details, selects, links). A tap at a point
// of the page scrolls it into view first when it is outside it, then
// presses and releases the pointer's first button there; typing is a key
// press and release for each character ("\n" Return, "\b" BackSpace) into
// what has the focus. Each ends once the page handled its last event; a
// tap then tells whether it left the focus where typing goes (a field of a
// text kind, a text area, an element the page made editable).
//
// Thread safety: the main thread only.

#include <functional>
#include <string>

#include "platform/services/webview/host/WebPageHostScript.h"
#include "platform/services/webview/host/WebPageHostView.h"

namespace services {

class WebPageHostInput {
 public:
  WebPageHostInput(WebPageHostView& view, WebPageHostScript& scripts) : view_(view), scripts_(scripts) {}

  void tap(uikit::CGPoint point, std::function<void(bool editing)> done);
  void type(const std::string& text, std::function<void()> done);

 private:
  void press(uikit::CGPoint inView);
  void key(guint keyval);
  // Types the characters of `text` from byte `at` on.
  void typeFrom(std::string text, std::size_t at, std::function<void()> done);
  // Calls `done` once the page handled the events sent so far: WebKit sends
  // an event's release once the page took its press, so two round trips
  // through the page see both.
  void afterHandled(std::function<void()> done);

  WebPageHostView& view_;
  WebPageHostScript& scripts_;
};

}  // namespace services
