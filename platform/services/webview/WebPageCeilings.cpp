/*
 * Picks a request's real-time and processor-time ceilings by its kind, and words the reason for
 * passing one.
 */
#include "platform/services/webview/WebPageCeilings.h"

#include <sstream>

namespace services {

double WebPageCeilings::secondsFor(WebPageKind kind) const {
  switch (kind) {
    case WebPageKind::Draw:
      return drawSeconds;
    case WebPageKind::WarmUp:
      return warmUpSeconds;
    // Script requests land here too: by default 20 s of real time, against 10 s of processor time.
    default:
      return loadSeconds;
  }
}

double WebPageCeilings::processorSecondsFor(WebPageKind kind) const {
  switch (kind) {
    case WebPageKind::Draw:
      return drawProcessorSeconds;
    case WebPageKind::Evaluate:
    case WebPageKind::CallFunction:
      return scriptProcessorSeconds;
    case WebPageKind::WarmUp:
      return warmUpSeconds;
    default:
      return loadSeconds;
  }
}

std::string WebPageCeilings::tookLonger(double seconds) {
  std::ostringstream text;
  // A stream writes 20 as "20", where std::to_string would give "20.000000".
  text << "the page took longer than " << seconds << " s";
  return text.str();
}

}  // namespace services
