#pragma once
// WebPageSpareProcess: the page process ready ahead, as a browser keeps a
// spare renderer. Starting a page process (the page program's loading,
// GTK's and WebKit's set-up, WebKit's web and network processes) costs a
// load more than an ordinary page does: the app starts one before a load
// needs it, once a web view that runs its pages in page processes exists,
// and again each time a load takes it, so a load finds its process started and warmed up.
//   - The spare has served no page, so a load of any site may take it; it
//     is taken once and then serves that load and the page it shows, as any
//     page process does: never handed out again.
//   - It counts in the WebPageProcessBudget from its start until it has
//     gone, is the first process given up when a view needs room, and is
//     started only where there is room (a process ahead makes none): one
//     refused for lack of room, or given up to make room, starts once a
//     place no view waits for is freed.
//   - It is started from the main queue, in a task of its own after the one
//     that asks for it, and it prepares in its own process: no load waits on
//     its start, and the main thread never waits on it.
//   - Once started, it is asked to warm up (WarmUp): it works a small
//     page of its own through, so the page that takes it finds the page's
//     first-use costs paid, as a process that served a page before. The
//     warm-up has a ceiling of its own (WebPageCeilings::warmUpSeconds, in
//     real and processor time). Only a spare that has answered its warm-up
//     is taken: a load never waits behind a spare that is late, it takes a
//     process of its own, and the spare stays for the next load.
//   - It is started with the ceilings and program of the view that asked
//     last; a view of others starts its own process.
//   - It ends with the last web view that asked for one. A spare that ends
//     by itself is started again only at the next take.
//   - Whoever ends it, the app's log says why (WebPageProcess): given up to
//     make room, gone with the views, or giving way to another spare.
//
// Thread safety: main thread only.

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/services/webview/WebPageProcess.h"
#include "platform/services/webview/WebPageProcessBudget.h"

namespace services {

class WebPageSpareProcess {
 public:
  // A spare handed to a load: its channel, and its process as the budget
  // counts it (now as the load's).
  struct Taken {
    std::unique_ptr<WebPageProcess> channel;
    WebPageProcessBudget::Process process = 0;
  };

  // Why the app ends a spare, as its log says: to make room for a view's
  // process, with the last web view (or all of them forgotten), for a
  // spare of other ceilings or another program.
  static constexpr const char* kGivenUpReason = "the spare page process was given up to make room for a page";
  static constexpr const char* kEndedWithTheViewsReason = "the spare page process ended with the last web view";
  static constexpr const char* kGaveWayReason =
      "the spare page process gave way to one for other ceilings or another page program";

  // The app's spare.
  static WebPageSpareProcess& shared();

  // A web view whose pages run in processes of `program` under `ceilings`
  // now exists: a spare for them is started soon.
  void viewCreated(const WebPageCeilings& ceilings, const WebPageProgram& program);
  // One such web view went: the spare ends with the last.
  void viewGone();
  // The spare, for a load of `view`, when one of `ceilings` and `program`
  // lives; another is started soon, whether it was taken or not.
  std::optional<Taken> take(const std::shared_ptr<WebPageProcessBudget::Member>& view,
                            const WebPageCeilings& ceilings, const WebPageProgram& program);

  // The spare's process id; 0 while none lives.
  int processId() const;
  // Whether a spare lives that has warmed up, which a load may take.
  bool ready() const;

  // Back to a new process: no views, no spare.
  void reset();

 private:
  class Keeper;

  Keeper& keeper();
  void startSoon();
  void startNow();
  // The budget freed a place no view waits for.
  void placeFreed();

  std::shared_ptr<Keeper> keeper_;  // the budget's member for the spare
  int views_ = 0;
  WebPageCeilings ceilings_;
  WebPageProgram program_;
  bool startAsked_ = false;
  std::uint64_t resets_ = 0;  // a start asked before a reset is dropped
};

}  // namespace services
