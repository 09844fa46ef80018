/*
 * Builds a label from the given values in a single call; the caller gets a shared pointer and has
 * to add the label to a view itself.
 */
#include "Src/ui/CreateViewsFun.h"

std::shared_ptr<uikit::UILabel> CreateViewsFun::createLabelWithFrame(const uikit::CGRect& frame,
                                                                    const std::string& text,
                                                                    const uikit::UIColorPtr& textColor,
                                                                    int32_t fontSize, uikit::NSTextAlignment alignment) {
  auto label = std::make_shared<uikit::UILabel>(frame);
  label->setText(text);
  label->setTextColor(textColor);
  label->setTextAlignment(alignment);
  // The whole-number size is passed on as the point size of the system font.
  label->setFont(uikit::UIFont::systemFontOfSize(fontSize));
  label->setBackgroundColor(uikit::UIColor::clearColor());
  return label;
}
