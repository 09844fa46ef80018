#pragma once
// Text helpers for layout and input: measuring with the toolkit's font
// metrics, sizing labels to their text, highlighted attributed texts,
// trimming, path pieces, the display length, URL escaping, the character
// under a touch in a label, and JSON text. Sizes are in points.
//
// Thread safety: the label helpers are main-thread only; the rest are
// stateless and callable from any thread.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/foundation/Value.h"
#include "platform/uikit/NSAttributedString.h"
#include "platform/uikit/UILabel.h"

class StringFun {
 public:
  // Height within `size`, multi-line, rounded up; 0 when the text is
  // missing, null, not a text or empty.
  static float getHeightWithText(const foundation::Value& text, uikit::CGSize size, const uikit::UIFontPtr& font);
  // Width within `size`, multi-line, rounded up.
  static float getWidthWithString(const foundation::Value& text, uikit::CGSize size, const uikit::UIFontPtr& font);
  // Height within (width, 2000).
  static float getTheHeightWithText(const foundation::Value& text, float width, const uikit::UIFontPtr& font);
  // Unrounded size with line spacing 7, paragraph spacing 21 and a first-line
  // head indent of 36.
  static uikit::CGSize getSizeWithText(const std::string& text, uikit::CGSize size, const uikit::UIFontPtr& font);

  // Set the text and fit the label's height (or width) to it.
  static float handleTheLabelHeight(uikit::UILabel& label, const std::string& text);
  static float handleTheLabelHeight(uikit::UILabel& label, const std::string& text, float maxHeight);
  static float handleTheLabelWidth(uikit::UILabel& label, const std::string& text, float addWidth);
  // UTF-16 index of the character under the point, or uikit::NSNotFound.
  static uint64_t characterIndexAtPoint(uikit::CGPoint point, const uikit::UILabel& label);

  static std::optional<std::string> getTrueDocName(const std::string& fileURL);
  static std::optional<std::string> getFolderOfTheFile(const std::string& path);
  static std::optional<std::string> getLastStringFromSlash(const std::string& path);
  static std::string removeCharacterSpace(const std::string& text);
  static std::string removeCharacterEnter(const std::string& text);
  static std::string removeCharacterSpaceAndEnter(const std::string& text);
  static std::string convertStringToUTF8(const std::string& text);
  // Half a point per ASCII character, one per wide character.
  static int32_t strLength(const std::string& text);

  // Font and colour on the first occurrence of the target; nullopt when the
  // whole text or the target is missing or null.
  static std::optional<uikit::NSMutableAttributedString> getAtrStringWithAllString(
      const foundation::Value& allString, const foundation::Value& targetString, const uikit::UIFontPtr& font,
      const uikit::UIColorPtr& color);
  static std::optional<uikit::NSMutableAttributedString> getAtrStringWithAllString(
      const foundation::Value& allString, const foundation::Value& targetString, const uikit::UIFontPtr& font,
      const uikit::UIColorPtr& color, double lineSpace);
  static std::optional<uikit::NSMutableAttributedString> getAtrStringWithAllString(
      const foundation::Value& allString, const foundation::Value& targetString,
      const foundation::Value& secondString, const uikit::UIFontPtr& font, const uikit::UIColorPtr& color);

  static std::string getJSONStrFromArray(const foundation::Value& array);
  static std::string getJSonStrFromDict(const foundation::Value& dictionary);
};
