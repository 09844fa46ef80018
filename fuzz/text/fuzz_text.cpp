// Text from strangers, in any script and direction, with any controls:
// the toolkit's paragraph path (direction levels in each direction, script
// runs, shaping, line breaking and drawing, through a label) and the page
// engine's (the same text as a page, in paragraphs of each direction and
// inside an inline element with its own, a <bdo> and a <bdi>, laid out,
// ordered by line and drawn) must never crash. The input is UTF-8 (what is
// not is mended). The corpus holds a run of direction controls that broke
// the bidirectional library, mixed lines of Hebrew, Arabic, Persian, Thai,
// Latin and emoji, lines with overrides and marks, and Arabic-Indic digits
// with spaces between them.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/foundation/Unicode.h"
#include "platform/services/webview/engine/WebPageLayout.h"
#include "platform/uikit/BidiLevels.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/ViewRenderer.h"

namespace {

constexpr double kWidth = 160;
constexpr double kHeight = 120;

std::string escaped(const std::string& text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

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

void page(const std::string& text) {
  const std::string body = escaped(text);
  services::WebPageLayout layout("<body><p>" + body + "</p><p dir='rtl'>" + body +
                                     "</p><p dir='auto'>a <span dir='rtl'>" + body + "</span> b <bdo dir='rtl'>" +
                                     body + "</bdo> <bdi>" + body + "</bdi></p></body>",
                                 "https://a.test/", [](const std::string&) {});
  layout.layOut({kWidth, kHeight, 0, 0, 1}, true);
  layout.draw({kWidth, kHeight, 0, 0, 1});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text = foundation::UTF8::sanitized(std::string_view(reinterpret_cast<const char*>(data), size));
  levels(text);
  label(text);
  page(text);
  return 0;
}
