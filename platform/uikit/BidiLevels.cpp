#include "platform/uikit/BidiLevels.h"

#include <fribidi.h>

#include <algorithm>
#include <limits>

namespace uikit {
namespace {

FriBidiParType parTypeOf(BidiDirection direction) {
  switch (direction) {
    case BidiDirection::LeftToRight:
      return FRIBIDI_PAR_LTR;
    case BidiDirection::RightToLeft:
      return FRIBIDI_PAR_RTL;
    case BidiDirection::Natural:
      break;
  }
  return FRIBIDI_PAR_ON;
}

}  // namespace

BidiParagraph bidiParagraph(const std::vector<char32_t>& points, BidiDirection direction) {
  const auto n = static_cast<FriBidiStrIndex>(points.size());
  const auto* chars = reinterpret_cast<const FriBidiChar*>(points.data());
  std::vector<FriBidiCharType> types(points.size());
  std::vector<FriBidiBracketType> brackets(points.size());
  BidiParagraph paragraph;
  paragraph.levels.assign(points.size(), 0);
  fribidi_get_bidi_types(chars, n, types.data());
  fribidi_get_bracket_types(chars, n, types.data(), brackets.data());
  FriBidiParType base = parTypeOf(direction);
  if (fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), n, &base,
                                          reinterpret_cast<FriBidiLevel*>(paragraph.levels.data())) == 0) {
    std::fill(paragraph.levels.begin(), paragraph.levels.end(), direction == BidiDirection::RightToLeft ? 1 : 0);
    base = direction == BidiDirection::RightToLeft ? FRIBIDI_PAR_RTL : FRIBIDI_PAR_LTR;
  }
  paragraph.rightToLeft = FRIBIDI_IS_RTL(base);
  return paragraph;
}

std::vector<std::size_t> bidiVisualOrder(const std::vector<uint8_t>& levels) {
  std::vector<std::size_t> order(levels.size());
  uint8_t highest = 0;
  uint8_t lowestOdd = std::numeric_limits<uint8_t>::max();
  for (std::size_t i = 0; i < levels.size(); ++i) {
    order[i] = i;
    highest = std::max(highest, levels[i]);
    if (levels[i] & 1) lowestOdd = std::min(lowestOdd, levels[i]);
  }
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
