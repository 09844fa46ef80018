/*
 * Gathers evidence over a walk and turns it into the reason it failed, or an empty text while it
 * holds. afterStep, afterLog and afterHeap each keep their own state between calls, so they need
 * their input in the order it arose; atEnd judges only the text it is given.
 */
#include "tools/demo/monkey/WalkJudge.h"

#include <algorithm>
#include <cstring>

namespace monkey {
namespace {

constexpr double kMegabyte = 1024.0 * 1024.0;

std::string megabytes(std::size_t bytes) {
  return std::to_string(static_cast<long long>(static_cast<double>(bytes) / kMegabyte + 0.5)) + " MB";
}

// The report from `start` on, its first kQuotedReportLines lines.
std::string quoted(const std::string& text, std::size_t start) {
  std::size_t end = start;
  for (std::size_t line = 0; line < WalkJudge::kQuotedReportLines && end != std::string::npos; ++line) {
    end = text.find('\n', end + 1);
  }
  std::string report = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
  while (!report.empty() && report.back() == '\n') report.pop_back();
  return report;
}

}  // namespace

std::string WalkJudge::afterStep(bool answered, const ScreenSeen& seen) {
  if (!answered) return "the step had no answer: the app hung or ended";
  if (!seen.refused) {
    refused_ = 0;
    return {};
  }
  const std::string screen = seen.name + (seen.alertUp() ? " under an alert" : "");
  // An alert coming up or going away counts as another screen, so the count starts over.
  if (screen != refusedRun_) {
    refusedRun_ = screen;
    refused_ = 0;
  }
  if (++refused_ < kMostRefusedInARow) return {};
  return std::to_string(refused_) + " steps in a row were refused on " + screen;
}

std::string WalkJudge::afterLog(const std::string& text) {
  const std::string looked = logTail_ + text;
  std::size_t first = std::string::npos;
  // npos is the largest size_t, so a mark that is not found cannot win the minimum.
  for (const char* mark : kReportMarks) first = std::min(first, looked.find(mark));
  if (first != std::string::npos) {
    const std::size_t lineStart = looked.rfind('\n', first);
    return "a sanitizer report:\n" + quoted(looked, lineStart == std::string::npos ? 0 : lineStart + 1);
  }
  std::size_t longest = 0;
  for (const char* mark : kReportMarks) longest = std::max(longest, std::strlen(mark));
  // A mark may be split between two calls. The longest has 39 characters, so the last 38 bytes are
  // enough to complete it next time.
  logTail_ = looked.substr(looked.size() - std::min(looked.size(), longest - 1));
  return {};
}

std::string WalkJudge::afterHeap(std::size_t bytes) {
  window_.push_back(bytes);
  if (window_.size() < kMemoryWindow) return {};
  const std::size_t least = *std::min_element(window_.begin(), window_.end());
  window_.clear();
  if (firstLeast_ == 0) {
    firstLeast_ = least;
    return {};
  }
  // With a first least of 10 MB, a later window whose least is 42 MB still holds and one of 43 MB
  // fails.
  if (least <= firstLeast_ + kMostHeapGrowth) return {};
  return "the memory keeps growing: the heap held at least " + megabytes(firstLeast_) +
         " over the first samples and at least " + megabytes(least) + " over the last";
}

std::string WalkJudge::atEnd(const std::string& ended) const {
  return ended == "exit status 0" ? std::string() : "the app did not end cleanly when quit: " + ended;
}

}  // namespace monkey
