#pragma once
// WebPageProcessSpawn: where the page program lies, how the app starts
// it, and how it tells the process's end. The build puts the page program beside every program that links the
// web view (WebPageProgramPlacement.cmake), so a program finds it in its own
// folder wherever the build or an install puts the two, and a moved or
// copied program finds the one moved with it. The environment variable
// kPageProgramVariable, when set, names another.
//
// The page program gets the socket to the app as descriptor kPageSocket,
// its standard input and output from /dev/null (never the app's terminal),
// a descriptor the app chose as its standard error (its log: the web view
// gives it a pipe it reads, WebPageProcess) and no other descriptor; it
// runs in a session of its own, with only the sanitizers' settings of the
// app's environment and what the app adds (the display's, WebPageDisplay),
// and its first argument is the app's process id, so it can end
// when the app does (WebPageHostMain.cpp); a program standing in for
// it in tests takes its own arguments after that one.
//
// Thread safety: constants and functions without shared state.

#include <sys/types.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/services/webview/wire/WebPageProcessProgram.h"

namespace services {

// The page program on WebKitGTK (host/).
inline constexpr const char* kPageProgramName = "platform_services_webview_host";
inline constexpr const char* kPageProgramVariable = "TL_WEB_PAGE_PROGRAM";

// The file `name` in the folder of the program this process runs.
std::string besideThisProgram(const std::string& name);

// The page program's path: kPageProgramVariable's value, or the WebKit
// page host beside this program.
std::string pageProgramPath();

// A program started in a session of its own (no controlling terminal, no
// signal meant for the app's process group), its standard input and output
// from /dev/null, `errorOutput` as its standard error (/dev/null when -1),
// each of `descriptors` under the number paired with it and no other
// descriptor of the app's, with only the sanitizers' settings of the app's
// environment and `environment` ("NAME=value" entries).
struct SessionProgram {
  // The program's path, then its arguments.
  std::vector<std::string> line;
  std::vector<std::string> environment;
  int errorOutput = -1;
  // The app's descriptor, then its number in the program.
  std::vector<std::pair<int, int>> descriptors;
};
// Starts `program`: its process id, or -1 (with errno set) when it could
// not start.
pid_t spawnInSession(const SessionProgram& program);

// Starts `program` as a page program with `socket` as its kPageSocket, `log`
// as its standard error, `arguments` after the app's process id and
// `environment` ("NAME=value" entries) besides the sanitizers' settings;
// its process id, or -1 (with errno set) when it could not start. The page
// process ends when the thread that called this ends (the parent-death
// signal follows the thread), so the caller is a thread that lives as long
// as the app: its main thread.
pid_t spawnPageProgram(const std::string& program, const std::vector<std::string>& arguments, int socket, int log,
                       const std::vector<std::string>& environment = {});

// A page program started on a socket pair and a log pipe: the process, the
// app's end of its socket (non-blocking, its send buffer
// `socketBufferBytes`) and the read end of its log.
struct StartedPageProgram {
  pid_t pid = -1;
  int socket = -1;
  int log = -1;
};
// Starts `program` with `arguments` and `environment` as spawnPageProgram
// does, on a socket pair and a log pipe made for it; nullopt (nothing left
// open, errno saying why) when it could not start.
std::optional<StartedPageProgram> startPageProgram(const std::string& program,
                                                   const std::vector<std::string>& arguments, int socketBufferBytes,
                                                   const std::vector<std::string>& environment = {});

// How a page process ended: by itself (its wait status), or killed.
struct ReapedPageProgram {
  bool exited = false;
  int status = 0;
};
// Reaps page process `pid` (a child): what it ended with, if it exits by
// itself within `seconds`; else it is killed.
ReapedPageProgram reapPageProgram(pid_t pid, double seconds);

// Why a page process that ended by itself with wait status `status` ended.
std::string pageProcessEnding(int status);

}  // namespace services
