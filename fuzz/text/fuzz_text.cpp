// Text from strangers, in any script and direction, with any controls:
// the toolkit's paragraph path (direction levels in each direction, script
// runs, shaping, line breaking and drawing, through a label) must never
// crash. The input is UTF-8 (what is not is mended). The corpus holds a run
// of direction controls that broke the bidirectional library, mixed lines
// of Hebrew, Arabic, Persian, Thai, Latin and emoji, lines with overrides
// and marks, and Arabic-Indic digits with spaces between them.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/foundation/Unicode.h"
#include "platform/uikit/BidiLevels.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/ViewRenderer.h"

namespace {

constexpr double kWidth = 160;
constexpr double kHeight = 120;

void levels(const std::string& text) {
  const std::vector<char32_t> points = foundation::UTF8::codePoints(text);
  for (const auto direction :
       {uikit::BidiDirection::Natural, uikit::BidiDirection::LeftToRight, uikit::BidiDirection::RightToLeft}) {
    if (uikit::bidiParagraph(points, direction).levels.size() != points.size()) std::abort();
  }
}

void label(const std::string& text) {
  auto view = std::make_shared<uikit::UILabel>();
  view->setFrame(uikit::CGRectMake(0, 0, kWidth, kHeight));
  view->setNumberOfLines(0);
  view->setText(text);
  if (!uikit::renderToImage(*view, 1)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text = foundation::UTF8::sanitized(std::string_view(reinterpret_cast<const char*>(data), size));
  levels(text);
  label(text);
  return 0;
}
