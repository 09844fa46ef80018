/*
 * Computes embedding levels for text and the order in which a line's pieces show. Text is cut at
 * paragraph separators, and each paragraph first goes through ExplicitRules, which rewrites the
 * direction controls that have no effect, one code point for one. The rewritten copy then goes to
 * FriBidi, whose levels land in the slots of the original characters. The visual order is a
 * separate later step that needs levels alone.
 */
#include "platform/uikit/BidiLevels.h"

#include <fribidi.h>

#include <algorithm>
#include <limits>
#include <optional>

namespace uikit {
namespace {

constexpr char32_t kLeftToRightIsolate = U'\u2066';
constexpr char32_t kRightToLeftIsolate = U'\u2067';
// What stands for a control that rule X9 removes: a boundary neutral, which
// the library treats as it treats the removed controls.
constexpr char32_t kRemoved = U'\u2060';
// What stands for an isolate or isolate closer left without effect: a
// neutral that the later rules (and L1) treat as they treat it.
constexpr char32_t kInert = U' ';

bool isIsolateOpener(FriBidiCharType type) {
  return type == FRIBIDI_TYPE_LRI || type == FRIBIDI_TYPE_RLI || type == FRIBIDI_TYPE_FSI;
}

// The cast relies on char32_t and FriBidiChar both being 32-bit code points.
std::vector<FriBidiCharType> typesOf(const std::vector<char32_t>& points) {
  std::vector<FriBidiCharType> types(points.size());
  fribidi_get_bidi_types(reinterpret_cast<const FriBidiChar*>(points.data()), static_cast<FriBidiStrIndex>(points.size()),
                         types.data());
  return types;
}

// For each isolate opener, where its matching closer stands (BD9), or its
// paragraph's end when nothing closes it.
std::vector<std::size_t> isolateEnds(const std::vector<FriBidiCharType>& types) {
  // An opener that meets neither a closer nor a separator keeps this initial value, one past the
  // last index.
  std::vector<std::size_t> ends(types.size(), types.size());
  std::vector<std::size_t> open;
  for (std::size_t i = 0; i < types.size(); ++i) {
    if (isIsolateOpener(types[i])) {
      open.push_back(i);
    } else if (types[i] == FRIBIDI_TYPE_PDI && !open.empty()) {
      // A closer pairs with the most recent open isolate. With openers at 0 and 2 and closers at 4
      // and 6, ends[2] is 4 and ends[0] is 6.
      ends[open.back()] = i;
      open.pop_back();
    } else if (types[i] == FRIBIDI_TYPE_BS) {
      for (const std::size_t opener : open) ends[opener] = i;
      open.clear();
    }
  }
  return ends;
}

// Whether the first strong character of [from, to), isolates skipped, runs
// right to left (P2-P3); empty when there is none.
std::optional<bool> firstStrongIsRightToLeft(const std::vector<FriBidiCharType>& types,
                                             const std::vector<std::size_t>& ends, std::size_t from, std::size_t to) {
  for (std::size_t i = from; i < to && types[i] != FRIBIDI_TYPE_BS; ++i) {
    if (types[i] == FRIBIDI_TYPE_LTR) return false;
    if (types[i] == FRIBIDI_TYPE_RTL || types[i] == FRIBIDI_TYPE_AL) return true;
    // Lands on the matching closer, which the loop's own ++i then steps over. An isolate that
    // nothing closes leads to the paragraph's end, so no strong character inside it counts.
    if (isIsolateOpener(types[i])) i = ends[i];
  }
  return std::nullopt;
}

// The next odd level above for right to left, the next even one for left to right: from 0 they are
// 1 and 2, from 1 they are 3 and 2. Levels on the stack stay at or below kMostBidiDepth, so the
// sum can't overflow a byte.
uint8_t nextLevel(uint8_t level, bool rightToLeft) {
  return rightToLeft ? static_cast<uint8_t>((level + 1) | 1) : static_cast<uint8_t>((level + 2) & ~1);
}

// Rules X1-X8 over one paragraph, which neutralise in `out` the controls
// the algorithm ignores.
class ExplicitRules {
 public:
  // Keeps references to `types` and `out`, so both must outlive the object, and `out` must be as
  // long as `types`.
  ExplicitRules(const std::vector<FriBidiCharType>& types, uint8_t base, std::vector<char32_t>& out)
      : types_(types), ends_(isolateEnds(types)), base_(base), out_(out) {
    reset();
  }

  // Decisions read only the original types, so a replacement written to `out_` can't influence how
  // a later control is judged.
  void apply() {
    for (std::size_t i = 0; i < types_.size(); ++i) {
      switch (types_[i]) {
        case FRIBIDI_TYPE_LRE:
        case FRIBIDI_TYPE_LRO:
        case FRIBIDI_TYPE_RLE:
        case FRIBIDI_TYPE_RLO:
          embed(i, types_[i] == FRIBIDI_TYPE_RLE || types_[i] == FRIBIDI_TYPE_RLO);
          break;
        case FRIBIDI_TYPE_LRI:
        case FRIBIDI_TYPE_RLI:
        case FRIBIDI_TYPE_FSI:
          isolate(i);
          break;
        case FRIBIDI_TYPE_PDI:
          closeIsolate(i);
          break;
        case FRIBIDI_TYPE_PDF:
          closeEmbedding(i);
          break;
        case FRIBIDI_TYPE_BS:
          reset();
          break;
        default:
          break;
      }
    }
  }

 private:
  struct Entry {
    uint8_t level;
    bool isolate;
  };

  // The bottom entry stands for the paragraph itself and is never popped: closeEmbedding needs two
  // entries, and closeIsolate stops at an isolate entry, which this one is not.
  void reset() {
    stack_.assign(1, {base_, false});
    overflowIsolates_ = overflowEmbeddings_ = validIsolates_ = 0;
  }
  // After one overflow nothing opens until it is closed, even where the level would fit. At level
  // 124 a left-to-right embedding needs 126 and overflows; a right-to-left one after it would need
  // only 125, yet is refused too, which keeps closers paired with their openers.
  bool opens(uint8_t level) const {
    return level <= kMostBidiDepth && overflowIsolates_ == 0 && overflowEmbeddings_ == 0;
  }

  void embed(std::size_t i, bool rightToLeft) {
    const uint8_t level = nextLevel(stack_.back().level, rightToLeft);
    if (opens(level)) {
      stack_.push_back({level, false});
      return;
    }
    // Inside an overflowed isolate the embedding is not counted, because closeEmbedding ignores
    // closers there as well.
    if (overflowIsolates_ == 0) ++overflowEmbeddings_;
    out_[i] = kRemoved;
  }
  void isolate(std::size_t i) {
    bool rightToLeft = types_[i] == FRIBIDI_TYPE_RLI;
    if (types_[i] == FRIBIDI_TYPE_FSI) {
      rightToLeft = firstStrongIsRightToLeft(types_, ends_, i + 1, ends_[i]).value_or(false);
      // Written before the depth check; if the isolate overflows, kInert replaces it below.
      out_[i] = rightToLeft ? kRightToLeftIsolate : kLeftToRightIsolate;
    }
    const uint8_t level = nextLevel(stack_.back().level, rightToLeft);
    if (opens(level)) {
      ++validIsolates_;
      stack_.push_back({level, true});
      return;
    }
    ++overflowIsolates_;
    out_[i] = kInert;
  }
  // Overflowed isolates are the innermost ones, so they are closed before any valid one.
  void closeIsolate(std::size_t i) {
    if (overflowIsolates_ > 0) {
      --overflowIsolates_;
      out_[i] = kInert;
    } else if (validIsolates_ == 0) {
      out_[i] = kInert;
    } else {
      // Closing a valid isolate also ends every embedding opened inside it, whether it overflowed
      // or sits on the stack. A nonzero validIsolates_ guarantees an isolate entry for the popping
      // loop to stop at.
      overflowEmbeddings_ = 0;
      while (!stack_.back().isolate) stack_.pop_back();
      stack_.pop_back();
      --validIsolates_;
    }
  }
  // An embedding closer has no effect across an isolate's boundary: with an isolate entry on top
  // it is neutralised, and the embedding outside stays open.
  void closeEmbedding(std::size_t i) {
    if (overflowIsolates_ > 0) {
      out_[i] = kRemoved;
    } else if (overflowEmbeddings_ > 0) {
      --overflowEmbeddings_;
      out_[i] = kRemoved;
    } else if (!stack_.back().isolate && stack_.size() >= 2) {
      stack_.pop_back();
    } else {
      out_[i] = kRemoved;
    }
  }

  const std::vector<FriBidiCharType>& types_;
  const std::vector<std::size_t> ends_;
  const uint8_t base_;
  std::vector<char32_t>& out_;
  std::vector<Entry> stack_;
  std::size_t overflowIsolates_ = 0;
  std::size_t overflowEmbeddings_ = 0;
  // Equals the number of isolate entries on the stack.
  std::size_t validIsolates_ = 0;
};

// The levels of one paragraph, into `levels`; whether it runs right to left.
bool paragraphLevels(const std::vector<char32_t>& points, BidiDirection direction, uint8_t* levels) {
  const BidiGuarded guarded = bidiGuarded(points, direction);
  const auto n = static_cast<FriBidiStrIndex>(points.size());
  // Taken from the rewritten points, so that replaced controls carry the types of their
  // replacements.
  std::vector<FriBidiCharType> types = typesOf(guarded.points);
  std::vector<FriBidiBracketType> brackets(points.size());
  fribidi_get_bracket_types(reinterpret_cast<const FriBidiChar*>(guarded.points.data()), n, types.data(),
                            brackets.data());
  FriBidiParType base = guarded.rightToLeft ? FRIBIDI_PAR_RTL : FRIBIDI_PAR_LTR;
  // A result of 0 means the library failed; the whole paragraph then gets its base level, 1 or 0.
  if (fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), n, &base,
                                          reinterpret_cast<FriBidiLevel*>(levels)) == 0) {
    std::fill(levels, levels + points.size(), guarded.rightToLeft ? 1 : 0);
  }
  return guarded.rightToLeft;
}

}  // namespace

BidiGuarded bidiGuarded(const std::vector<char32_t>& points, BidiDirection direction) {
  const std::vector<FriBidiCharType> types = typesOf(points);
  BidiGuarded guarded;
  guarded.points = points;
  guarded.rightToLeft = direction == BidiDirection::RightToLeft;
  if (direction == BidiDirection::Natural) {
    guarded.rightToLeft = firstStrongIsRightToLeft(types, isolateEnds(types), 0, types.size()).value_or(false);
  }
  ExplicitRules(types, guarded.rightToLeft ? 1 : 0, guarded.points).apply();
  return guarded;
}

BidiParagraph bidiParagraph(const std::vector<char32_t>& points, BidiDirection direction) {
  const std::vector<FriBidiCharType> types = typesOf(points);
  BidiParagraph paragraph;
  paragraph.levels.assign(points.size(), 0);
  for (std::size_t start = 0; start < points.size();) {
    std::size_t stop = start;
    while (stop < points.size() && types[stop] != FRIBIDI_TYPE_BS) ++stop;
    // The separator belongs to the paragraph it ends. With five points and a separator at index 2,
    // the pieces are [0, 3) and [3, 5); the min keeps the last piece in range when no separator
    // ends it.
    stop = std::min(stop + 1, points.size());
    const std::vector<char32_t> one(points.begin() + static_cast<long>(start), points.begin() + static_cast<long>(stop));
    const bool rightToLeft = paragraphLevels(one, direction, paragraph.levels.data() + start);
    if (start == 0) paragraph.rightToLeft = rightToLeft;
    start = stop;
  }
  if (points.empty()) paragraph.rightToLeft = direction == BidiDirection::RightToLeft;
  return paragraph;
}

bool bidiMayRunRightToLeft(char32_t c) {
  switch (fribidi_get_bidi_type(c)) {
    case FRIBIDI_TYPE_RTL:
    case FRIBIDI_TYPE_AL:
    case FRIBIDI_TYPE_AN:
    case FRIBIDI_TYPE_RLE:
    case FRIBIDI_TYPE_RLO:
    case FRIBIDI_TYPE_RLI:
    case FRIBIDI_TYPE_FSI:
      return true;
    default:
      return false;
  }
}

std::vector<std::size_t> bidiVisualOrder(const std::vector<uint8_t>& levels) {
  std::vector<std::size_t> order(levels.size());
  uint8_t highest = 0;
  // With no odd level this stays at 255, above any level a paragraph gets, so the loop below
  // leaves the order as it is.
  uint8_t lowestOdd = std::numeric_limits<uint8_t>::max();
  for (std::size_t i = 0; i < levels.size(); ++i) {
    order[i] = i;
    highest = std::max(highest, levels[i]);
    if (levels[i] & 1) lowestOdd = std::min(lowestOdd, levels[i]);
  }
  // Levels 0 1 1 2 2 0 start as 0 1 2 3 4 5. Level 2 reverses the middle pair, giving 0 1 2 4 3 5,
  // and level 1 then reverses four places, giving 0 3 4 2 1 5. The level 2 run is turned twice and
  // so reads forwards again.
  for (uint8_t level = highest; level >= lowestOdd && level > 0; --level) {
    for (std::size_t i = 0; i < order.size();) {
      if (levels[order[i]] < level) {
        ++i;
        continue;
      }
      std::size_t j = i;
      while (j < order.size() && levels[order[j]] >= level) ++j;
      std::reverse(order.begin() + static_cast<long>(i), order.begin() + static_cast<long>(j));
      i = j;
    }
  }
  return order;
}

}  // namespace uikit
