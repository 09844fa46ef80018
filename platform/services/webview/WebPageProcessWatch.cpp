/*
 * Measures one reading of a page's process tree against its ceilings and answers the first one
 * passed, or nullopt. The order is fixed: process counts, memory, processor time over the life,
 * processor time unasked, then the real time of the open request. An early answer leaves the later
 * checks unmade for that reading.
 */
#include "platform/services/webview/WebPageProcessWatch.h"

#include <iomanip>
#include <sstream>

namespace services {
namespace {

constexpr double kMebibyte = 1024.0 * 1024.0;
// Significant figures of a number in a line of the log.
constexpr int kFiguresInText = 3;

std::string inText(double value) {
  std::ostringstream text;
  text << std::setprecision(kFiguresInText) << value;
  return text.str();
}

}  // namespace

WebPageProcessWatch::WebPageProcessWatch(const WebPageCeilings& ceilings)
    : ceilings_(ceilings),
      unasked_(ceilings.unaskedCoreShare, ceilings.unaskedWindowSeconds, ceilings.answerTailSeconds),
      life_(ceilings.lifeBurstSeconds, ceilings.lifeCoreShare) {}

std::optional<WebPageProcessWatch::End> WebPageProcessWatch::check(const Usage& usage,
                                                                   const std::optional<WebPageChannelRules::Busy>& busy,
                                                                   double now) {
  // Tested first, since a tree past this bound is read only in part, so its memory and time would
  // come out too low.
  if (usage.processes > static_cast<int>(WebPageCeilings::kMostProcessesPerHost)) {
    return End{"the page ran more than " + std::to_string(WebPageCeilings::kMostProcessesPerHost) + " processes", ""};
  }
  if (usage.webProcesses > WebPageCeilings::kMostWebProcessesPerHost) {
    return End{"the page ran more than " + std::to_string(WebPageCeilings::kMostWebProcessesPerHost) + " web process",
               ""};
  }
  // Only the watcher's thread writes the peak, so a load and a store are enough. It is raised
  // before the ceiling is tested and so includes the reading that ends the page; an unknown memory
  // of -1 never raises it.
  if (usage.memoryBytes > peak_.load()) peak_ = usage.memoryBytes;
  if (usage.memoryBytes > ceilings_.memoryBytes) {
    return End{"the page took more than " + inText(static_cast<double>(ceilings_.memoryBytes) / kMebibyte) + " MiB",
               ""};
  }
  if (const std::optional<double> past = life_.sample(now, usage.processorSeconds)) {
    return End{WebPageCeilings::kSpentItsShare, std::string(WebPageCeilings::kSpentItsShare) + ": " + inText(*past) +
                                                    " s past " + inText(life_.burstSeconds()) + " s and " +
                                                    inText(life_.coreShare()) + " of a core; ended"};
  }
  // Stays empty while no request is open, so the sample below is told that nothing was asked.
  std::optional<WebPageUnaskedWork::Asked> asked;
  if (busy) {
    asked = {busy->header.page, busy->header.sequence, ceilings_.processorSecondsFor(busy->kind)};
  }
  if (const std::optional<WebPageUnaskedWork::Passed> passed = unasked_.sample(now, usage.processorSeconds, asked)) {
    return End{WebPageCeilings::kWorkedUnasked, std::string(WebPageCeilings::kWorkedUnasked) + ": " +
                                                    inText(passed->spent) + " s of processor time in " +
                                                    inText(passed->seconds) + " s; ended"};
  }
  if (!busy) return std::nullopt;
  const double ceiling = ceilings_.secondsFor(busy->kind);
  // A request exactly at its ceiling goes on: with 5 s allowed from 100, 105 passes and 105.1 ends
  // it.
  if (now - busy->since > ceiling) return End{WebPageCeilings::tookLonger(ceiling), ""};
  return std::nullopt;
}

}  // namespace services
