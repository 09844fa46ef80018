#pragma once
// WebPageDisplay: the app's virtual X display (Xvfb) on which every page
// program draws its pages offscreen, and what those programs need around
// it. It starts on the first need (start()) and ends with the app: the
// server gets the parent-death signal of the thread that started it (the
// main thread, as for the page programs, spawnPageProgram), and this
// object's end ends it too.
//
// The display admits only clients holding its cookie: a random
// MIT-MAGIC-COOKIE-1 written to an authority file in a private folder
// (0700, the file 0600), never logged; the server listens on no TCP port.
// The folder also holds a home and the XDG cache, data, config and runtime
// folders (each 0700) for GTK and WebKit, and the pages' fonts file (a copy
// of kFontsFile beside this program, in XDG_CONFIG_HOME/fontconfig, a
// folder WebKit's sandbox shows its web processes). The folder goes when
// the display ends.
//
// environment() is what every page program gets (WebPageProgram's
// environment): DISPLAY, XAUTHORITY, FONTCONFIG_FILE, NO_AT_BRIDGE=1 (no
// accessibility bus), HOME, XDG_CACHE_HOME, XDG_DATA_HOME, XDG_CONFIG_HOME
// and XDG_RUNTIME_DIR.
//
// A server that cannot start, ends before naming its display or names none
// within kStartSeconds is ended; start() then answers false and error()
// says why, and the next start() tries again. A display whose server has
// ended since is started again by the next start().
//
// Thread safety: main thread only.

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

namespace services {

class WebPageDisplay {
 public:
  // The X server, and the program that starts it with the parent-death
  // signal asked for (util-linux's setpriv; posix_spawn cannot ask it).
  // setpriv asks as it starts, before the server runs: an app killed in
  // that instant leaves the server behind, as it leaves the folder.
  static constexpr const char* kServerProgram = "/usr/bin/Xvfb";
  static constexpr const char* kEndWithAppProgram = "/usr/bin/setpriv";
  // The screen the pages are drawn on: wide and tall enough for a tile of
  // a tablet-sized view at its scale; 24-bit colour.
  static constexpr int kScreenWidth = 1280;
  static constexpr int kScreenHeight = 1024;
  static constexpr int kScreenDepth = 24;
  // How long the server may take to name its display once started.
  static constexpr double kStartSeconds = 10;
  // How long an ended server may take to exit before it is killed.
  static constexpr double kEndSeconds = 5;
  // The pages' fontconfig file, beside the build's programs
  // (resources/webview/fonts.conf).
  static constexpr const char* kFontsFile = "fonts.conf";

  // The app's display.
  static WebPageDisplay& shared();

  // A display of `server`, with the fonts file `fonts`; nothing starts yet.
  explicit WebPageDisplay(std::string server = kServerProgram, std::string fonts = defaultFontsFile());
  // Ends the server (reaped) and removes the private folder.
  ~WebPageDisplay();
  WebPageDisplay(const WebPageDisplay&) = delete;
  WebPageDisplay& operator=(const WebPageDisplay&) = delete;

  // Starts the display unless it runs: whether it runs now.
  bool start();
  // Why the last start() failed.
  const std::string& error() const { return error_; }
  // The running display's environment for page programs ("NAME=value"
  // entries); empty while none runs.
  std::vector<std::string> environment() const;
  // The running server's process id; -1 while none runs.
  pid_t serverProcess() const;
  // Ends the server and removes the private folder; start() begins anew.
  void end();

  // kFontsFile beside this program.
  static std::string defaultFontsFile();

 private:
  class Running;

  std::string server_;
  std::string fonts_;
  std::unique_ptr<Running> running_;
  std::string error_;
};

}  // namespace services
