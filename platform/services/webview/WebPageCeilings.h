#pragma once
// WebPageCeilings: what one page process may take of the app's machine
// before the app ends it (WebPageProcess watches them): its resident
// memory, the real time of each request of the app's, and its processor
// time. A request may take its own share of processor time (a draw
// milliseconds, a script within the page's script budget, a load one core
// over its time ceiling); past it, and whenever no request is open, the
// process works unasked, and may do so only up to a share of a core over
// each window of a few seconds: a browser throttles or ends a page working
// in the background within seconds, long before it has spent a minute of a
// core. One ended so is ended for kWorkedUnasked.
//
// Every bound on a page, and where it lives: platform/services/webview/README.md.
//
// Thread safety: a value.

#include <cstdint>
#include <string>

#include "platform/services/webview/engine/JSContext.h"
#include "platform/services/webview/engine/WebPageWire.h"

namespace services {

struct WebPageCeilings {
  static constexpr std::int64_t kDefaultMemoryBytes = 256LL * 1024 * 1024;
  // A load runs the page's scripts (10 s of budget) and lays it out.
  static constexpr double kDefaultLoadSeconds = 20;
  static constexpr double kDefaultDrawSeconds = 5;
  // A draw of a whole tile of a long page takes a few hundred milliseconds
  // in the sanitized build; a script the app evaluates runs within what the
  // page's scripts may take together.
  static constexpr double kDefaultDrawProcessorSeconds = 1;
  static constexpr double kDefaultScriptProcessorSeconds = JSContextLimits::kDefaultTimeBudgetSeconds;
  static constexpr double kDefaultUnaskedCoreShare = 0.25;
  static constexpr double kDefaultUnaskedWindowSeconds = 5;
  static constexpr const char* kWorkedUnasked = "the page worked while nothing asked it to";

  // Resident memory of the page process.
  std::int64_t memoryBytes = kDefaultMemoryBytes;
  // Real time the page process may take for one load, picture, width or
  // script request, and for one drawing.
  double loadSeconds = kDefaultLoadSeconds;
  double drawSeconds = kDefaultDrawSeconds;
  // Processor time, the process's threads together, one drawing and one
  // script request may take; a load, picture or width request may take
  // loadSeconds of it (one core over its time ceiling).
  double drawProcessorSeconds = kDefaultDrawProcessorSeconds;
  double scriptProcessorSeconds = kDefaultScriptProcessorSeconds;
  // Processor time unasked: the share of one core over each window of real
  // time.
  double unaskedCoreShare = kDefaultUnaskedCoreShare;
  double unaskedWindowSeconds = kDefaultUnaskedWindowSeconds;

  // The real time and the processor time a request of `kind` may take.
  double secondsFor(WebPageKind kind) const;
  double processorSecondsFor(WebPageKind kind) const;

  // Why a page was ended at a ceiling of `seconds`.
  static std::string tookLonger(double seconds);

  bool operator==(const WebPageCeilings&) const = default;
};

}  // namespace services
