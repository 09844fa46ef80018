/*
 * Turns the boundaries ICU reports for a paragraph into one flag per UTF-16 unit.
 */
#include "platform/uikit/LineBreaker.h"

#include <unicode/ubrk.h>

namespace uikit {

LineBreaker::LineBreaker() {
  UErrorCode status = U_ZERO_ERROR;
  UBreakIterator* iterator = ubrk_open(UBRK_LINE, "", nullptr, 0, &status);
  if (U_SUCCESS(status)) iterator_ = iterator;
}

LineBreaker::~LineBreaker() {
  if (iterator_) ubrk_close(static_cast<UBreakIterator*>(iterator_));
}

std::vector<bool> LineBreaker::opportunities(const std::u16string& paragraph) {
  std::vector<bool> breaks(paragraph.size(), false);
  // The one iterator holds the current text and position, so the lock lasts until the walk ends.
  std::lock_guard<std::mutex> lock(mutex_);
  auto* iterator = static_cast<UBreakIterator*>(iterator_);
  UErrorCode status = U_ZERO_ERROR;
  if (!iterator || paragraph.empty()) return breaks;
  ubrk_setText(iterator, paragraph.data(), static_cast<int32_t>(paragraph.size()), &status);
  if (U_FAILURE(status)) return breaks;
  for (int32_t at = ubrk_first(iterator); at != UBRK_DONE; at = ubrk_next(iterator)) {
    // Boundaries at 0 and at the paragraph's end are dropped: "ab cd" gives 0, 3 and 5, and sets
    // only index 3.
    if (at > 0 && static_cast<size_t>(at) < paragraph.size()) breaks[static_cast<size_t>(at)] = true;
  }
  return breaks;
}

}  // namespace uikit
