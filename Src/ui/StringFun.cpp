/*
 * Measures, trims, cuts, escapes and highlights text. The size helpers all end in one measuring
 * function; the label helpers set the text first, measure it with the label's own font and then
 * resize the label. The touch lookup lays the label's text out afresh and walks its lines from the
 * top. The highlighters check the types of their inputs before they style the first match of a
 * target.
 */
#include "Src/ui/StringFun.h"

#include <cmath>

#include "Src/ui/Common.h"
#include "Src/ui/UIViewTarenSize.h"
#include "platform/foundation/Text.h"
#include "platform/uikit/TextLayout.h"

namespace {

// Stands for ample height where only the width should constrain the text.
constexpr float kTallMeasure = 2000;
constexpr double kSizeLineSpacing = 7;
constexpr double kSizeParagraphSpacing = 21;
constexpr double kFirstLineHeadIndent = 36;
constexpr double kParagraphSpacingPerLineSpace = 3;

using uikit::NSRange;

// Drawing from the line fragment origin makes the text wrap at the given width; without that
// option it would be measured as a single line.
uikit::CGSize measure(const std::string& text, uikit::CGSize size, const uikit::UIFontPtr& font,
                      const uikit::NSParagraphStylePtr& style = nullptr) {
  const uikit::NSAttributedString attributed(text, {font, nullptr, style});
  return uikit::TextLayout::boundingRect(attributed, size, uikit::NSStringDrawingUsesLineFragmentOrigin).size;
}

// The platform's whitespace set: tab and the Unicode space separators.
bool isSpaceOrTab(char16_t c) {
  // Each of these characters fits in one UTF-16 unit, so testing single units is enough and a trim
  // cannot split a surrogate pair.
  return c == u'\t' || c == u' ' || c == 0x00A0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}
// The platform's newline set.
bool isLineBreak(char16_t c) { return (c >= 0x000A && c <= 0x000D) || c == 0x0085 || c == 0x2028 || c == 0x2029; }

// Works on UTF-16 units so that a space such as U+3000, three bytes in UTF-8, is compared whole.
// Only the two ends are trimmed. If everything is dropped, begin meets end and the result is
// empty.
template <class Pred>
std::string trim(const std::string& text, Pred drop) {
  const std::u16string units = foundation::UTF16::fromUTF8(text);
  size_t begin = 0;
  size_t end = units.size();
  while (begin < end && drop(units[begin])) ++begin;
  while (end > begin && drop(units[end - 1])) --end;
  return foundation::UTF16::toUTF8(std::u16string_view(units).substr(begin, end - begin));
}

// Characters legal anywhere in a URL: unreserved and reserved ones and '#'.
bool isURLCharacter(unsigned char c) {
  if (std::isalnum(c)) return true;
  static const std::string legal = "-_.!~*'();/?:@&=+$,#";
  return c != 0 && legal.find(static_cast<char>(c)) != std::string::npos;
}

// Gives the whole text, still unstyled, or nullopt unless both values are texts. The target is
// only checked here; the callers look for it.
std::optional<uikit::NSMutableAttributedString> highlighted(const foundation::Value& allString,
                                                            const foundation::Value& targetString) {
  if (!allString.isString() || !targetString.isString()) return std::nullopt;
  return uikit::NSMutableAttributedString(allString.stringValue());
}

// Font and colour on the first occurrence of `target`; answers whether found.
bool highlightFirst(uikit::NSMutableAttributedString& text, const std::string& target, const uikit::UIFontPtr& font,
                    const uikit::UIColorPtr& color) {
  const NSRange range = text.rangeOfString(target);
  if (range.location == uikit::NSNotFound) return false;
  // A null font or colour leaves that attribute as it was.
  if (font) text.setFont(font, range);
  if (color) text.setForegroundColor(color, range);
  return true;
}

}  // namespace

float StringFun::getHeightWithText(const foundation::Value& text, uikit::CGSize size, const uikit::UIFontPtr& font) {
  if (!text.isString() || text.stringValue().empty()) return 0;
  return std::ceil(static_cast<float>(measure(text.stringValue(), size, font).height));
}

float StringFun::getWidthWithString(const foundation::Value& text, uikit::CGSize size, const uikit::UIFontPtr& font) {
  return std::ceil(static_cast<float>(measure(text.stringValue(), size, font).width));
}

float StringFun::getTheHeightWithText(const foundation::Value& text, float width, const uikit::UIFontPtr& font) {
  return getHeightWithText(text, {width, kTallMeasure}, font);
}

uikit::CGSize StringFun::getSizeWithText(const std::string& text, uikit::CGSize size, const uikit::UIFontPtr& font) {
  auto style = std::make_shared<uikit::NSParagraphStyle>();
  style->lineSpacing = kSizeLineSpacing;
  style->paragraphSpacing = kSizeParagraphSpacing;
  style->firstLineHeadIndent = kFirstLineHeadIndent;
  return measure(text, size, font, style);
}

float StringFun::handleTheLabelHeight(uikit::UILabel& label, const std::string& text) {
  // The text is set before measuring, and the whole current frame size is the measuring box,
  // unlike the overload with a maximum, which takes only the width from the label.
  label.setText(text);
  const float height = getHeightWithText(text, label.frame().size, label.font());
  TarenSize::setHeight(label, height);
  return height;
}

float StringFun::handleTheLabelHeight(uikit::UILabel& label, const std::string& text, float maxHeight) {
  label.setText(text);
  const float measured = getHeightWithText(text, {TarenSize::width(label), kTallMeasure}, label.font());
  // A maximum of 0 or less means no limit. With a measured height of 50, a maximum of 40 gives 40
  // and a maximum of 0 gives 50.
  const float height = maxHeight > 0 && maxHeight < measured ? maxHeight : measured;
  TarenSize::setHeight(label, height);
  return height;
}

float StringFun::handleTheLabelWidth(uikit::UILabel& label, const std::string& text, float addWidth) {
  label.setText(text);
  const float width = getWidthWithString(text, label.frame().size, label.font());
  // The extra width goes to the label but not into the result: measured 80 with addWidth 10 sets
  // 90 and returns 80.
  TarenSize::setWidth(label, width + addWidth);
  return width;
}

// Rebuilds the label's layout from a styled copy of its text, then finds the line and the position
// in it that the point falls on. A point outside the label, in a gap between lines or beside a
// line gives NSNotFound.
uint64_t StringFun::characterIndexAtPoint(uikit::CGPoint point, const uikit::UILabel& label) {
  // A copy with the label's font where a run has none, and word wrapping
  // where the label would truncate the tail.
  uikit::NSMutableAttributedString text(label.attributedText());
  // The runs are taken before the loop because setting attributes changes how the text divides
  // into runs.
  const std::vector<uikit::NSAttributedString::Run> original = text.runs();
  for (const auto& run : original) {
    if (!run.attributes.font) text.setFont(label.font(), {0, text.length()});
    if (!run.attributes.paragraphStyle) {
      auto style = std::make_shared<uikit::NSParagraphStyle>();
      style->lineBreakMode = label.lineBreakMode();
      text.setParagraphStyle(style, run.range);
    }
  }
  // Read again, since the first pass may just have given runs the label's own truncating mode.
  const std::vector<uikit::NSAttributedString::Run> styled = text.runs();
  for (const auto& run : styled) {
    const auto& style = run.attributes.paragraphStyle;
    if (style && style->lineBreakMode == uikit::NSLineBreakMode::ByTruncatingTail) {
      // The style is held by a shared pointer, so it is copied before the change; otherwise other
      // holders of the same style would change too.
      auto wrapped = std::make_shared<uikit::NSParagraphStyle>(*style);
      wrapped->lineBreakMode = uikit::NSLineBreakMode::ByWordWrapping;
      text.setParagraphStyle(wrapped, run.range);
    }
  }

  const uikit::CGRect frame = label.frame();
  if (!label.bounds().containsPoint(point) || !frame.containsPoint(point)) return uikit::NSNotFound;
  const uikit::TextLayout layout(text, frame.size.width);
  std::vector<uikit::TextLayout::FrameLine> lines = layout.frameLines(frame.size);
  // A label line count of 0 means no limit. Lines beyond the limit are not displayed, so they must
  // not answer a touch.
  if (label.numberOfLines() >= 1 && lines.size() > static_cast<size_t>(label.numberOfLines())) {
    lines.resize(static_cast<size_t>(label.numberOfLines()));
  }
  if (lines.empty()) return uikit::NSNotFound;

  const double x = point.x - frame.origin.x;
  // The layout measures y upwards from the bottom, so the touch is flipped: in a frame 40 high, a
  // point 10 below the top gets y 30.
  const double y = frame.size.height - (point.y - frame.origin.y);
  for (const auto& [origin, line] : lines) {
    // Lines run from the top down. A point above this line's top that no earlier line took lies in
    // a gap or above the text, and later lines are lower still, so the search can end.
    if (y > std::ceil(origin.y + line->ascent)) return uikit::NSNotFound;
    if (x >= origin.x && x <= origin.x + line->width && y >= std::floor(origin.y - line->descent)) {
      // The index is looked up by the distance from the line's own start, which alignment or an
      // indent may move away from 0.
      return line->stringIndexForPosition(x - origin.x);
    }
  }
  return uikit::NSNotFound;
}

std::optional<std::string> StringFun::getTrueDocName(const std::string& fileURL) {
  std::string path = fileURL;
  const size_t scheme = path.find("://");
  if (scheme != std::string::npos) {
    // The search starts behind "://" so that its slashes are not taken for the path. An address
    // with nothing after the host leaves an empty path and ends in nullopt.
    const size_t slash = path.find('/', scheme + 3);
    path = slash == std::string::npos ? std::string() : path.substr(slash);
  }
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return std::nullopt;
  const std::string name = path.substr(slash + 1);
  const size_t dot = name.rfind('.');
  // No dot, a leading dot only (".profile") or a trailing dot ("a.") all leave the extension
  // empty, which gives nullopt below.
  const std::string extension = dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot + 1);
  if (extension.empty()) return std::nullopt;
  // The extension is the tail of the name, so this search cannot fail; the test for 0 keeps at - 1
  // from wrapping around.
  const size_t at = name.find(extension);
  // A name that starts with its own extension text ("jpg.jpg") keeps the
  // part before the real extension.
  if (at == 0) return name.substr(0, dot);
  return name.substr(0, at - 1);
}

// "/a/b.txt" gives "/a" and "/b.txt" gives an empty text; only a path without any slash gives
// nullopt.
std::optional<std::string> StringFun::getFolderOfTheFile(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return std::nullopt;
  return path.substr(0, slash);
}

std::optional<std::string> StringFun::getLastStringFromSlash(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return std::nullopt;
  // A path that ends in a slash gives an empty text, not nullopt.
  return path.substr(slash + 1);
}

std::string StringFun::removeCharacterSpace(const std::string& text) { return trim(text, isSpaceOrTab); }

std::string StringFun::removeCharacterEnter(const std::string& text) { return trim(text, isLineBreak); }

std::string StringFun::removeCharacterSpaceAndEnter(const std::string& text) {
  // Both sets are tested in one pass, because spaces and line breaks can alternate at an end,
  // where trimming one set after the other would stop early.
  return trim(text, [](char16_t c) { return isSpaceOrTab(c) || isLineBreak(c); });
}

// Escapes byte by byte, so a character of several UTF-8 bytes becomes several escapes: C3 A9 turns
// into "%C3%A9". The percent sign is not in the legal set, so text already escaped is escaped
// again: "%20" becomes "%2520".
std::string StringFun::convertStringToUTF8(const std::string& text) {
  static const char* kHex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (isURLCharacter(c)) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xf];
    }
  }
  return out;
}

// Counts the non-zero bytes of the UTF-16 units and halves the sum, rounding up. "abc" has 3 and
// gives 2; "ab" followed by U+4E2D has 1 + 1 + 2 = 4 and also gives 2.
int32_t StringFun::strLength(const std::string& text) {
  int32_t bytes = 0;
  for (char16_t unit : foundation::UTF16::fromUTF8(text)) {
    bytes += (unit & 0xff) != 0;
    bytes += (unit >> 8) != 0;
  }
  return (bytes + 1) / 2;
}

std::optional<uikit::NSMutableAttributedString> StringFun::getAtrStringWithAllString(
    const foundation::Value& allString, const foundation::Value& targetString, const uikit::UIFontPtr& font,
    const uikit::UIColorPtr& color) {
  auto text = highlighted(allString, targetString);
  // A target that does not occur is no failure: the text comes back unstyled.
  if (text) highlightFirst(*text, targetString.stringValue(), font, color);
  return text;
}

std::optional<uikit::NSMutableAttributedString> StringFun::getAtrStringWithAllString(
    const foundation::Value& allString, const foundation::Value& targetString, const uikit::UIFontPtr& font,
    const uikit::UIColorPtr& color, double lineSpace) {
  auto text = highlighted(allString, targetString);
  // The order matters: the highlight is applied before lineSpace is tested, so a spacing of 0 or
  // less still returns highlighted text. A target not found returns the text without paragraph
  // styling.
  if (!text || !highlightFirst(*text, targetString.stringValue(), font, color) || lineSpace <= 0) return text;
  auto style = std::make_shared<uikit::NSParagraphStyle>();
  style->lineSpacing = lineSpace;
  style->paragraphSpacing = kParagraphSpacingPerLineSpace * lineSpace;
  style->firstLineHeadIndent = kFirstLineHeadIndent;
  // The spacing covers the whole text, not just the match; a lineSpace of 7 gives a paragraph
  // spacing of 21.
  text->setParagraphStyle(style, {0, text->length()});
  return text;
}

std::optional<uikit::NSMutableAttributedString> StringFun::getAtrStringWithAllString(
    const foundation::Value& allString, const foundation::Value& targetString, const foundation::Value& secondString,
    const uikit::UIFontPtr& font, const uikit::UIColorPtr& color) {
  auto text = highlighted(allString, targetString);
  // Here the second target must be a text as well, or the result is nullopt, although either may
  // be absent from the whole text.
  if (!text || !secondString.isString()) return std::nullopt;
  highlightFirst(*text, targetString.stringValue(), font, color);
  highlightFirst(*text, secondString.stringValue(), font, color);
  return text;
}

std::string StringFun::getJSONStrFromArray(const foundation::Value& array) {
  return Common::convertArrayToJsonWithArray(array);
}

std::string StringFun::getJSonStrFromDict(const foundation::Value& dictionary) {
  return Common::convertArrayToJsonWithArray(dictionary);
}
