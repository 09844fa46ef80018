#pragma once
// Label factory.
//
// Thread safety: main thread only.

#include "platform/uikit/UILabel.h"

class CreateViewsFun {
 public:
  // A label with the frame, text, colour, alignment and a system font of the
  // size, on a clear background.
  static std::shared_ptr<uikit::UILabel> createLabelWithFrame(const uikit::CGRect& frame, const std::string& text,
                                                             const uikit::UIColorPtr& textColor, int32_t fontSize,
                                                             uikit::NSTextAlignment alignment);
};
