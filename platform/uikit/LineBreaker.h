#pragma once
// Where a line may break in a paragraph, by the Unicode line-breaking rules
// (ICU's line break iterator): after spaces, between ideographs, after
// hyphens, never before closing punctuation such as "。" or "，" nor after
// opening punctuation, and between the words of scripts written without
// spaces (Thai) by ICU's dictionaries. The iterator is made once, as making
// one reads the rules.
//
// Thread safety: all members may be called from any thread (one mutex).

#include <mutex>
#include <string>
#include <vector>

namespace uikit {

class LineBreaker {
 public:
  LineBreaker();
  ~LineBreaker();

  LineBreaker(const LineBreaker&) = delete;
  LineBreaker& operator=(const LineBreaker&) = delete;

  // For each UTF-16 index of `paragraph`, whether a line may break before
  // it; none at index 0. Without ICU's rules, none anywhere.
  std::vector<bool> opportunities(const std::u16string& paragraph);

 private:
  std::mutex mutex_;
  void* iterator_ = nullptr;  // UBreakIterator
};

}  // namespace uikit
