/*
 * Stacks a picture on a light grey backing view and refits both to the cell at each layout.
 */
#include "Src/live/lists/HotCarouselCell.h"

#include "platform/uikit/UIColor.h"

HotCarouselCell::HotCarouselCell(const uikit::CGRect& frame)
    : uikit::UIView(frame),
      customView(std::make_shared<uikit::UIView>(bounds())),
      myImageView(std::make_shared<uikit::UIImageView>(bounds())) {
  customView->setBackgroundColor(uikit::UIColor::colorWithWhite(0.85, 1));
  myImageView->setContentMode(uikit::UIViewContentMode::ScaleAspectFill);
  // Aspect fill can make the picture larger than its frame; clipping keeps it off the neighbouring
  // pages.
  myImageView->setClipsToBounds(true);
  customView->addSubview(myImageView);
  addSubview(customView);
}

void HotCarouselCell::layoutSubviews() {
  customView->setFrame(bounds());
  myImageView->setFrame(customView->bounds());
}
