#pragma once
// A font: one of the toolkit's type families (FontFamily.h) at a point size,
// with its line metrics (the same in both families, so lines of either keep
// one height).
//
// Thread safety: immutable value; safe from any thread.

#include <memory>
#include <string>

#include "platform/uikit/FontFamily.h"

namespace uikit {

class UIFont {
 public:
  UIFont(std::string fontName, double pointSize, bool bold, FontFamily family = FontFamily::System);

  static std::shared_ptr<UIFont> systemFontOfSize(double size);
  static std::shared_ptr<UIFont> boldSystemFontOfSize(double size);
  static std::shared_ptr<UIFont> fontWithName(const std::string& name, double size);
  static std::shared_ptr<UIFont> monospacedSystemFontOfSize(double size, bool bold);

  const std::string& fontName() const { return fontName_; }
  double pointSize() const { return pointSize_; }
  bool isBold() const { return bold_; }
  FontFamily family() const { return family_; }
  double ascender() const;
  // Positive distance below the baseline.
  double descender() const;
  double leading() const;
  // ascender + descender + leading: the height of one line.
  double lineHeight() const;
  // Advance of one Unicode code point, alone or followed by `next` (a
  // variation selector after an emoji picks its presentation).
  double advance(char32_t codePoint) const;
  double advance(char32_t codePoint, char32_t next) const;
  // Advance of a whole text (UTF-8) on one line, shaped as it is drawn.
  double advanceOfText(const std::string& text) const;

  bool operator==(const UIFont& other) const {
    return fontName_ == other.fontName_ && pointSize_ == other.pointSize_ && bold_ == other.bold_ &&
           family_ == other.family_;
  }

 private:
  std::string fontName_;
  double pointSize_;
  bool bold_;
  FontFamily family_;
};

using UIFontPtr = std::shared_ptr<UIFont>;

}  // namespace uikit
