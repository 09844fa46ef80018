#include "platform/services/webview/engine/WebPageTextDirection.h"

#include <algorithm>

#include <cctype>
#include <string>
#include <vector>

#include "platform/foundation/Unicode.h"
#include "platform/uikit/BidiLevels.h"

namespace services {
namespace {

enum class Named { None, LeftToRight, RightToLeft, ByText };

std::string lowercase(const char* value) {
  std::string lower(value);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

bool isTag(const litehtml::element::ptr& element, const char* tag) {
  const char* name = element->get_tagName();
  return name && litehtml::t_strcasecmp(name, tag) == 0;
}

// The direction an element names: its CSS direction, else its dir
// attribute, else auto for a <bdi>.
Named namedDirection(const litehtml::element::ptr& element) {
  if (const char* css = element->get_style_property("direction", false, nullptr)) {
    const std::string value = lowercase(css);
    if (value == "rtl") return Named::RightToLeft;
    if (value == "ltr") return Named::LeftToRight;
  }
  if (const char* dir = element->get_attr("dir")) {
    const std::string value = lowercase(dir);
    if (value == "rtl") return Named::RightToLeft;
    if (value == "ltr") return Named::LeftToRight;
    if (value == "auto") return Named::ByText;
  }
  return isTag(element, "bdi") ? Named::ByText : Named::None;
}

// Whether the first strong letter of `element`'s text runs right to left.
bool firstStrongIsRightToLeft(const litehtml::element::ptr& element) {
  litehtml::tstring text;
  element->get_text(text);
  return uikit::bidiParagraph(foundation::UTF8::codePoints(text), uikit::BidiDirection::Natural).rightToLeft;
}

// The side litehtml aligns by for text-align `keyword` in a paragraph
// running right to left or not; null where litehtml reads the keyword itself.
const char* sideOf(const std::string& keyword, bool rightToLeft) {
  if (keyword == "start") return rightToLeft ? "right" : "left";
  if (keyword == "end") return rightToLeft ? "left" : "right";
  return nullptr;
}

}  // namespace

WebPageTextDirection::WebPageTextDirection(const litehtml::element::ptr& root) {
  resolve(root, false, "start", "left");
}

bool WebPageTextDirection::anyRightToLeft() const {
  return std::any_of(own_.begin(), own_.end(), [](const auto& entry) { return entry.second; });
}

bool WebPageTextDirection::rightToLeft(const litehtml::element* element, bool inherited) const {
  const auto found = own_.find(element);
  return found == own_.end() ? inherited : found->second;
}

// Resolves `element` and what it holds, top down. `inheritedAlign` is the
// text-align keyword its parent holds; `inheritedRead` what litehtml read
// for its parent, which it read for each element alone: an element whose
// side differs from what litehtml read is given its side (over its own
// style attribute, which litehtml reads again) and parsed again.
void WebPageTextDirection::resolve(const litehtml::element::ptr& element, bool inherited,
                                   const std::string& inheritedAlign, const std::string& inheritedRead) {
  if (element->get_display() == litehtml::display_inline_text) return;
  bool rightToLeft = inherited;
  if (const Named named = namedDirection(element); named != Named::None) {
    rightToLeft = named == Named::ByText ? firstStrongIsRightToLeft(element) : named == Named::RightToLeft;
    own_[element.get()] = rightToLeft;
  }
  if (isTag(element, "bdo")) overriding_.insert(element.get());
  const char* declared = element->get_style_property("text-align", false, nullptr);
  const bool declares = declared && lowercase(declared) != "inherit";
  const std::string align = declares ? lowercase(declared) : inheritedAlign;
  const std::string read = declares ? declared : inheritedRead;
  if (const char* side = sideOf(align, rightToLeft);
      side && litehtml::value_index(read, text_align_strings, litehtml::text_align_left) !=
                  litehtml::value_index(side, text_align_strings, litehtml::text_align_left)) {
    element->add_style(std::string("text-align:") + side + " !important", "");
    element->parse_styles(true);
  }
  for (std::size_t i = 0; i < element->get_children_count(); ++i) {
    resolve(element->get_child(static_cast<int>(i)), rightToLeft, align, read);
  }
}

}  // namespace services
