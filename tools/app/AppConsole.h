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
//   clear         empties the field that has the focus, key by key
//   return        presses the keyboard's return key (sends what was typed)
//   wait TEXT     waits until TEXT shows on the screen
//   screen NAME   waits until the screen on top is of the class NAME
//   shot NAME     writes a PNG of the screen now
//   drag X1 Y1 X2 Y2 [SECONDS]
//                 a finger from X1,Y1 to X2,Y2 over SECONDS (kDragSeconds
//                 without), then lifted: scrolls, pulls to refresh, loads
//                 more, swipes back or between columns
//   scroll-to TEXT
//                 scrolls the lists on screen until TEXT shows (a row below
//                 the fold before a tap)
//   back          the back swipe of the screen on top
//   alert BUTTON  answers the alert or action sheet on top with BUTTON
//   push JSON     the user opens a remote notification with that payload
//                 (from the background the app comes to the foreground)
//   open URL      another app opens URL (the app's own scheme)
//   background    the user leaves the app; foreground: comes back to it
//   shake         the user shakes the phone
//   rotate left|right|portrait
//                 turns the phone and waits for the screen on top to stand
//                 as the phone (kTurnGraceSeconds at most, for a screen that
//                 agrees a moment later); fails when it stays, and the
//                 phone is turned back
//   login MOBILE  on the login screen: puts MOBILE in the number field (in
//                 place of what it holds), asks for the code, reads it from
//                 the phone's text messages (TextMessageBox) and puts it in,
//                 logs in and waits until the screen has gone
//   focus [N]     taps the Nth text box that shows, front to back (the
//                 first without N; past the last, counting on from the
//                 first), as a finger taps a box to type into it
//   wait-gone TEXT
//                 waits until TEXT no longer shows
//   pick N        the picture picker on top picks the library's Nth picture
//   answer PLATFORM login|pay|share ok|cancel
//                 in WeChat, QQ or Weibo the user confirms or cancels what
//                 the app sent there, and that app opens the app again
//   show          says what the screen shows
//   memory        says the bytes the app's heap holds ("ok N bytes in use")
//                 once the app is at rest: no screen coming or going, no
//                 animation and no request on its way
//   quit          ends the app
// tap, wait, wait-gone, screen and rotate wait up to the console's step time
// for what they look for. Touches (tap, tap-at, drag, back) and turns wait
// while a screen is coming or going, as the phone takes none then. While an
// alert or action sheet is up, touches (tap, tap-at, drag) reach nothing
// beneath it, as on the phone. A view shows when a part of it a person can
// read is seen (on the screen, inside every view above it that clips, above
// the keyboard), and a tap lands in the middle of that part; the keyboard
// takes the touches on it. A command that cannot be done fails and says
// why. Answers: "ok <what the screen shows>" or "fail <why> | <what the
// screen shows>"; what the screen shows is "<screen class>: text | text ...".
// "wait" and "screen" take a "~" before the text to match a part of a text.
//
// Thread safety: main thread only (the line reader runs its own thread and
// hands lines over through the main run loop).

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/uikit/ScreenRecorder.h"
#include "platform/uikit/UIView.h"
#include "tools/app/TextMessageBox.h"

class AppConsole {
 public:
  // How long a drag takes when the command gives no time, in seconds.
  static constexpr double kDragSeconds = 0.3;
  // The source application a URL opened from the console comes from.
  static constexpr const char* kURLSourceApplication = "com.apple.mobilesafari";
  // How often login looks for the code's text message, in seconds.
  static constexpr double kTextPollSeconds = 0.2;
  // How long rotate waits for a screen that agrees to turn a moment later
  // (the picture viewer after its first second), in seconds.
  static constexpr double kTurnGraceSeconds = 1.5;

  // `stepSeconds`: how long tap, wait and screen look before they fail;
  // `messages`: where login reads its codes.
  AppConsole(std::string shotFolder, double stepSeconds, TextMessageBox messages);

  // Runs one command line; answers the reply line. Sets done() on "quit".
  std::string execute(const std::string& line);
  bool done() const { return done_; }

  // Draws the screen when the one on top changed; answers the file or "".
  std::string captureIfChanged() { return recorder_.captureIfChanged(); }
  // The pictures written so far.
  std::size_t shots() const { return recorder_.written(); }

  // "<screen class>: text | text ..." of what a person sees now.
  static std::string describeScreen();

 private:
  std::string tap(const std::string& text);
  std::string tapAt(const std::string& point);
  std::string type(const std::string& text);
  std::string clear();
  std::string pressReturn();
  std::string waitForText(const std::string& text);
  std::string waitForScreen(const std::string& name);
  std::string shot(const std::string& name);
  std::string drag(const std::string& points);
  std::string scrollTo(const std::string& text);
  std::string back();
  std::string memory();
  std::string alert(const std::string& button);
  std::string push(const std::string& json);
  std::string open(const std::string& url);
  std::string background();
  std::string foreground();
  std::string shake();
  std::string rotate(const std::string& way);
  std::string login(const std::string& mobile);
  std::string focus(const std::string& number);
  std::string waitGone(const std::string& text);
  // ok() for "" from an action, else the failure it names.
  std::string outcome(const std::string& why) const { return why.empty() ? ok() : fail(why); }
  // The steps of login; each answers "" or why it failed.
  std::string enterMobile(const std::string& mobile);
  std::string readCode(const std::string& mobile, std::string& code);
  std::string fill(const std::string& placeholder, const std::string& text);

  // Serves the main run loop until `found` answers true or the step time
  // is up; answers the last result of `found`.
  bool serveUntil(const std::function<bool()>& found);
  // Serves the main run loop for `seconds`; the second form stops early
  // once `found` answers true and answers its last result.
  void serveFor(double seconds);
  bool serveFor(double seconds, const std::function<bool()>& found);
  // Serves the main run loop until no screen is coming or going (touches
  // wait for that, as on the phone); false when the step time ran out.
  bool settled();
  std::string ok() const;
  std::string fail(const std::string& why) const;

  uikit::ScreenRecorder recorder_;
  double stepSeconds_;
  TextMessageBox messages_;
  bool done_ = false;
};
