// A stand-in for the app that starts the page programs' display as the web
// view does, writes the display server's process id and the display's
// private folder on its standard output, closes it and waits, as an app
// with pages open does, until it is killed (WebPageDisplayTest).

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/services/webview/WebPageDisplay.h"

int main() {
  services::WebPageDisplay display;
  if (!display.start()) {
    std::fprintf(stderr, "%s\n", display.error().c_str());
    return 1;
  }
  for (const std::string& entry : display.environment()) {
    const std::string name = "XAUTHORITY=";
    if (entry.rfind(name, 0) != 0) continue;
    std::printf("%d %s\n", static_cast<int>(display.serverProcess()),
                std::filesystem::path(entry.substr(name.size())).parent_path().c_str());
  }
  // Its output closed, the test reads it to the end.
  std::fclose(stdout);
  while (true) pause();
}
