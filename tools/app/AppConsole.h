#pragma once
// AppConsole: drives the running app as a person would, one command line at a
// time, and answers each with one line. It serves the main run loop between
// commands, so the app runs on in real time, and writes a PNG of the screen
// into its folder whenever the screen on top changes and after every tap and
// typing.
//
// Commands (the rest of the line after the verb is its argument):
//   tap TEXT      taps the button, cell, field or alert button showing TEXT
//   tap-at X Y    taps the screen at the point X,Y (points from its top left),
//                 where no title marks the spot (the room's video)
//   type TEXT     types TEXT into the field that has the focus
//   return        presses the keyboard's return key (sends what was typed)
//   wait TEXT     waits until TEXT shows on the screen
//   screen NAME   waits until the screen on top is of the class NAME
//   shot NAME     writes a PNG of the screen now
//   show          says what the screen shows
//   quit          ends the app
// tap, wait and screen wait up to the console's step time for what they look
// for. Answers: "ok <what the screen shows>" or "fail <why> | <what the
// screen shows>"; what the screen shows is "<screen class>: text | text ...".
// "wait" and "screen" take a "~" before the text to match a part of a text.
//
// Thread safety: main thread only (the line reader runs its own thread and
// hands lines over through the main run loop).

#include <optional>
#include <string>
#include <vector>

#include "platform/uikit/ScreenRecorder.h"
#include "platform/uikit/UIView.h"

class AppConsole {
 public:
  // `stepSeconds`: how long tap, wait and screen look before they fail.
  AppConsole(std::string shotFolder, double stepSeconds);

  // Runs one command line; answers the reply line. Sets done() on "quit".
  std::string execute(const std::string& line);
  bool done() const { return done_; }

  // Draws the screen when the one on top changed; answers the file or "".
  std::string captureIfChanged() { return recorder_.captureIfChanged(); }
  const std::vector<std::string>& shots() const { return recorder_.written(); }

  // "<screen class>: text | text ..." of what a person sees now.
  static std::string describeScreen();

 private:
  std::string tap(const std::string& text);
  std::string tapAt(const std::string& point);
  std::string type(const std::string& text);
  std::string pressReturn();
  std::string waitForText(const std::string& text);
  std::string waitForScreen(const std::string& name);
  std::string shot(const std::string& name);

  // Serves the main run loop until `found` answers true or the step time
  // is up; answers the last result of `found`.
  bool serveUntil(const std::function<bool()>& found);
  std::string ok() const;
  std::string fail(const std::string& why) const;

  uikit::ScreenRecorder recorder_;
  double stepSeconds_;
  bool done_ = false;
};
