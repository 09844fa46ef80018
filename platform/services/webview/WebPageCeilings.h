#pragma once
// WebPageCeilings: what one page process may take of the app's machine
// before the app ends it (WebPageProcess watches them), its descendants
// (WebKit's processes) with it: their memory, the real time of each
// request of the app's, their processor time, and how many processes it
// runs. A request may take its own share of processor time (a draw
// milliseconds, a script the app runs ten seconds, a load one core over
// its time ceiling, the spare's warm-up a few seconds), its work in a
// short tail after its answer included; past it, and whenever no request
// is open, the process works unasked, and may do so only up to a share of
// a core over each window of a few seconds, ended as soon as a window's
// unasked work passes that share of the whole window: a browser throttles
// or ends a page working in the background within seconds, long before it
// has spent a minute of a core. One ended so is ended for kWorkedUnasked.
// Over its whole life, asked or not, a process spends from one allowance
// (WebPageLifeWork): a burst of a load's worth, filling again at a tenth of
// a core, so over any window of T seconds it spends at most
// lifeBurstSeconds + lifeCoreShare * T, whatever it was asked and however
// the requests it causes follow each other. One ended so is ended for
// kSpentItsShare.
//
// Every bound on a page, and where it lives: platform/services/webview/README.md.
//
// Thread safety: a value.

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/services/webview/wire/WebPageWire.h"

namespace services {

struct WebPageCeilings {
  // The WebKit host's own share: GTK, WebKit's side of the page and the
  // buffers of a tablet-sized view at scale 2 (a window of 2048 x 2048
  // pixels takes 16 MiB a buffer).
  static constexpr std::int64_t kDefaultMemoryBytes = 512LL * 1024 * 1024;
  // A load runs the page's scripts (10 s of budget) and lays it out.
  static constexpr double kDefaultLoadSeconds = 20;
  static constexpr double kDefaultDrawSeconds = 5;
  // A draw of a whole tile of a long page takes a few hundred milliseconds
  // in the sanitized build; a script the app evaluates may take ten
  // seconds of the processor, as a browser lets a script run that long
  // before it offers to stop it.
  static constexpr double kDefaultDrawProcessorSeconds = 1;
  static constexpr double kDefaultScriptProcessorSeconds = 10;
  static constexpr double kDefaultUnaskedCoreShare = 0.25;
  static constexpr double kDefaultUnaskedWindowSeconds = 5;
  // WebKit paints the view for its display after it answered, and on two
  // busy cores that paint ends seconds after the answer.
  static constexpr double kDefaultAnswerTailSeconds = 3;
  static constexpr const char* kWorkedUnasked = "the page worked while nothing asked it to";
  // The spare's warm-up is a small page of the host's own, which starts
  // WebKit's web and network processes: a second or two, several on a
  // loaded machine.
  static constexpr double kDefaultWarmUpSeconds = 15;
  // A load at its ceiling passes; then a tenth of a core, what an honest
  // page scrolled without pause spends.
  static constexpr double kDefaultLifeBurstSeconds = kDefaultLoadSeconds;
  static constexpr double kDefaultLifeCoreShare = 0.1;
  static constexpr const char* kSpentItsShare = "the page took more than its share of the processor";
  // The processes a page program and its descendants may be: itself,
  // WebKit's network process, and for its web process the sandbox's two
  // and the web process, five; and room for a few on their way (a child
  // forked and not yet running its program, a helper the web process
  // starts).
  static constexpr std::size_t kMostProcessesPerHost = 8;
  // The web processes of one page program: WebKit runs one for its one
  // view (no process is swapped for another site or an opener policy, no
  // page kept aside for going back, no worker run for another site:
  // WebPageHostView), so the app's budget of page programs
  // (WebPageProcessBudget) bounds the processes that run pages' content.
  static constexpr int kMostWebProcessesPerHost = 1;

  // Memory of the page process and its descendants, their own and shared
  // (WebPageProcessTree).
  std::int64_t memoryBytes = kDefaultMemoryBytes;
  // Real time the page process may take for one load, width, tap, typing
  // or script request, for one drawing, and for its warm-up (processor time
  // too) when it is the spare.
  double loadSeconds = kDefaultLoadSeconds;
  double drawSeconds = kDefaultDrawSeconds;
  double warmUpSeconds = kDefaultWarmUpSeconds;
  // Processor time, the process's threads together, one drawing and one
  // script request may take; any other request may take loadSeconds of
  // it (one core over its time ceiling).
  double drawProcessorSeconds = kDefaultDrawProcessorSeconds;
  double scriptProcessorSeconds = kDefaultScriptProcessorSeconds;
  // Processor time unasked: the share of one core over each window of real
  // time.
  double unaskedCoreShare = kDefaultUnaskedCoreShare;
  double unaskedWindowSeconds = kDefaultUnaskedWindowSeconds;
  // Real time after a request's answer whose work is still the request's,
  // within its processor ceiling.
  double answerTailSeconds = kDefaultAnswerTailSeconds;
  // Processor time over the process's life, asked or not: the burst it
  // may spend at once, and the share of a core that fills it again.
  double lifeBurstSeconds = kDefaultLifeBurstSeconds;
  double lifeCoreShare = kDefaultLifeCoreShare;

  // The real time and the processor time a request of `kind` may take.
  double secondsFor(WebPageKind kind) const;
  double processorSecondsFor(WebPageKind kind) const;

  // Why a page was ended at a ceiling of `seconds`.
  static std::string tookLonger(double seconds);

  bool operator==(const WebPageCeilings&) const = default;
};

}  // namespace services
