#pragma once
// WebPageProcess: a web view's page engine in a process of its own (the
// WebKit page host built with the web view, on the app's display, or
// another program speaking the wire), started on the first request (a
// display that cannot start ends the channel with its error), talking over a
// socket pair (or ahead of it, by start(): a process ready before a page
// needs it). A thread of the app reads and writes the socket, so the
// main thread never waits on the page (but for request(), at most the
// seconds it names). It checks every frame as hostile: WebPageWire's
// limits, and WebPageChannelRules (one reply per request, in order; calls,
// navigations, commits and cookies only about the page it was asked to
// load, and only so many outstanding; a bridge call is answered once its
// answer is written to the socket). It stops reading while the frames it
// handed to the main queue are not yet taken past a bound
// (WebPageChannelBounds; the page process then waits on a full socket),
// and between frames it checks the process, with the processes it started
// (WebPageProcessTree: WebKit's), against its ceilings (WebPageCeilings,
// WebPageProcessWatch): their memory, the time of the request it is busy
// with, how many processes run, and the processor time they spend unasked
// (while no request of the app's is open, or past the request's own
// processor ceiling): a page that works unasked (a script or thread
// spinning once its page is shown, a process started ahead busy on
// nothing, a draw held open while its threads spin) is ended past a share
// of a core over a window of a few seconds; whatever it is asked, one
// spending past its allowance over its life (WebPageLifeWork) is ended
// too. Every end, whoever ordered it and why (a ceiling, its owner, a
// signal or exit status, a broken rule), is said once in the app's log, as
// a report, in a line of the process after its own lines; so is a program
// that could not start, with why.
// Its place in the app's count of page processes is freed once it and the
// processes it started have gone (whenGone). A process that dies, is killed from outside or breaks the
// protocol ends the channel too. A request's time counts from when the
// process starts on it (the reply to the one before has come) to its
// reply, bridge calls it makes included. While the main thread waits in
// request(), the bridge calls that come are handed to it there, so a
// script the app evaluates may call the app's objects. The process's log
// (its standard error) is a pipe another thread of the app reads
// (WebPageProcessLogReader), bounded, each line marked, stripped of
// control characters and whole (WebPageProcessLog), into the app's log
// (foundation::AppLog), which nothing waits on: the log never holds the watch
// of memory and time, and the watcher says its lines holding no lock. The
// channel's end is told once the process has gone and its log pipe is
// drained (a sanitizer report's frames named), not once the app's
// standard error has taken the lines. A process that ends by itself before
// its first frame ends the channel for the reason it gave in its log.
//
// Thread safety: main thread only (the reading thread is its own).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/services/webview/WebPageCeilings.h"
#include "platform/services/webview/WebPageProcessSpawn.h"
#include "platform/services/webview/wire/WebPageChannel.h"
#include "platform/services/webview/wire/WebPageChannelRules.h"

namespace services {

// The program that runs the pages, and what it is started with.
struct WebPageProgram {
  WebPageProgram(std::string path = pageProgramPath(), std::vector<std::string> arguments = {},
                 std::vector<std::string> environment = {})
      : path(std::move(path)), arguments(std::move(arguments)), environment(std::move(environment)) {}

  std::string path;
  std::vector<std::string> arguments;
  // "NAME=value" entries it gets besides the sanitizers' settings of the
  // app's environment (spawnPageProgram) and, when `onDisplay`, the app's
  // display's (WebPageDisplay::shared(), started on the first need).
  std::vector<std::string> environment;
  bool onDisplay = true;

  bool operator==(const WebPageProgram&) const = default;
};

class WebPageProcess final : public WebPageChannel {
 public:
  // How often the reading thread checks the process's memory and time.
  static constexpr double kWatchIntervalSeconds = 0.01;
  // Why a process ends whose owner lets its channel go without ending it
  // first: its web view was freed.
  static constexpr const char* kClosedReason = "the web view closed";

  explicit WebPageProcess(WebPageCeilings ceilings, WebPageProgram program = {});
  // Ends the process without waiting for it: the reading thread reaps it
  // and ends on its own. Nothing more reaches the handlers.
  ~WebPageProcess() override;

  // Starts the page process now, rather than at the first request, so it
  // opens what it needs and confines itself before a page waits on it;
  // false when it could not start (the channel then ended). Handlers may
  // be set later: an end that came before reaches the ones set then.
  bool start();

  void setHandlers(Received received, Ended ended) override;
  void send(WebPageFrame frame) override;
  std::optional<WebPageFrame> request(WebPageFrame frame, std::uint32_t sequence, double seconds) override;
  bool ended() const override;
  void end(const std::string& reason) override;

  int processId() const override;
  std::int64_t peakMemoryBytes() const override;

  // `gone` is called once, on the main queue, when the page process has
  // exited and been reaped, this channel destroyed or not; a channel that
  // ends (or is destroyed) before it started a process starts none and
  // tells it as it ends. Set after the end, it is told on a later turn.
  void whenGone(std::function<void()> gone);

 private:
  class Watcher;
  std::shared_ptr<Watcher> watcher_;  // the reading thread holds it too, until it ends
};

}  // namespace services
