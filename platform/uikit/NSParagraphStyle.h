#pragma once
// Paragraph attributes of attributed text, and the text enums.
//
// Thread safety: plain values.

#include <memory>

namespace uikit {

enum class NSTextAlignment { Left = 0, Center = 1, Right = 2, Justified = 3, Natural = 4 };

enum class NSLineBreakMode {
  ByWordWrapping = 0,
  ByCharWrapping = 1,
  ByClipping = 2,
  ByTruncatingHead = 3,
  ByTruncatingTail = 4,
  ByTruncatingMiddle = 5,
};

struct NSParagraphStyle {
  double lineSpacing = 0;
  double paragraphSpacing = 0;
  double firstLineHeadIndent = 0;
  NSTextAlignment alignment = NSTextAlignment::Natural;
  NSLineBreakMode lineBreakMode = NSLineBreakMode::ByWordWrapping;
  bool operator==(const NSParagraphStyle&) const = default;
};

using NSParagraphStylePtr = std::shared_ptr<NSParagraphStyle>;

}  // namespace uikit
