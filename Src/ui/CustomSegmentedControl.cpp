/*
 * Runs a row of buttons from a nib as a segmented control with one current segment. setUp loads
 * the nib, collects the buttons and selects the first segment to show. Taps and programmatic
 * selections meet in trueButtonClicked, which restyles the row through segmentedBtnHandle and then
 * tells the delegate. The selection is kept in lastBtnTag as a button tag but compared with
 * positions in btnArray, so tags must run from 0 in subview order.
 */
#include "Src/ui/CustomSegmentedControl.h"

#include <algorithm>
#include <cmath>

#include "Src/ui/ImageFun.h"
#include "Src/ui/UIViewTarenSize.h"
#include "platform/uikit/UINib.h"

namespace {

using uikit::UIControlStateHighlighted;
using uikit::UIControlStateNormal;
using uikit::UIControlStateSelected;

}  // namespace

std::shared_ptr<CustomSegmentedControl> CustomSegmentedControl::initWithFrame(
    const uikit::CGRect& frame, const std::string& nibName, int selectedIndex,
    const std::shared_ptr<CustomSegmentedControlDelegate>& delegate, bool isGetImageType) {
  auto control = std::make_shared<CustomSegmentedControl>(frame);
  control->setUp(nibName, selectedIndex, delegate, isGetImageType);
  return control;
}

// Resets the repeatable and keep-colour segments to none, so owners set those after this call. The
// delegate is stored early because the first selection is reported before setUp returns, and thus
// before initWithFrame hands out the control.
void CustomSegmentedControl::setUp(const std::string& nibName, int selectedIndex,
                                   const std::shared_ptr<CustomSegmentedControlDelegate>& delegate,
                                   bool getImageType) {
  isGetImageType = getImageType;
  indexOfTheBtnThatCanRepeatCliced = kNoSegment;
  indexOfTheBtnThatDoNotChangeColor = kNoSegment;
  theBtnThatCanRepeatClicedIsSelected = false;
  delegate_ = delegate;
  uikit::UINib::loadNibNamed(nibName, *this);
  if (customView) {
    customView->setFrame(bounds());
    addSubview(customView);
  }
  setBackgroundColor(uikit::UIColor::clearColor());
  btnArray.clear();
  for (const auto& subview : customView ? customView->subviews() : std::vector<uikit::UIViewPtr>{}) {
    auto button = std::dynamic_pointer_cast<uikit::UIButton>(subview);
    if (!button) continue;
    // Colours not set yet come from the first button that supplies them and then serve the whole
    // row.
    if (!normalFontColor) normalFontColor = button->titleColorForState(UIControlStateNormal);
    if (!selectedFontColor) selectedFontColor = button->titleColorForState(UIControlStateHighlighted);
    if (!look(*button, UIControlStateHighlighted)) setLook(*button, selectedBtnImage, UIControlStateHighlighted);
    if (!look(*button, UIControlStateNormal)) {
      setLook(*button, normalBtnImage, UIControlStateNormal);
      // The selected state stores the unselected look: selecting a segment overwrites its normal
      // image, and segmentedBtnHandle restores it from here.
      setLook(*button, normalBtnImage, UIControlStateSelected);
    }
    btnArray.push_back(button);
    button->addTarget(this, whileAlive([this](uikit::UIControl& sender) {
                        buttonClicked(std::static_pointer_cast<uikit::UIButton>(sender.shared_from_this()));
                      }),
                      uikit::UIControlEventTouchDown);
  }
  // An index that is out of range falls back to the first segment.
  lastBtnTag = inRange(selectedIndex) ? selectedIndex : 0;
  segmentedBtnHandle(lastBtnTag);
  tellSelected(lastBtnTag, true);
}

void CustomSegmentedControl::buttonClicked(const std::shared_ptr<uikit::UIButton>& button) {
  selectedBtn = button;
  trueButtonClicked(button, false);
}

void CustomSegmentedControl::trueButtonClicked(const std::shared_ptr<uikit::UIButton>& button, bool isAutoClicked) {
  const int index = static_cast<int>(button->tag());
  // The repeatable segment counts as a new selection on every tap. Another segment tapped while
  // current is reported as a repeat, and a programmatic repeat is ignored.
  if (index == indexOfTheBtnThatCanRepeatCliced || index != lastBtnTag) {
    segmentedBtnHandle(index);
    tellSelected(index, isAutoClicked);
  } else if (!isAutoClicked) {
    if (auto d = delegate()) d->customSegmentedControlAndRepeatSelectedIndex(*this, index);
  }
}

void CustomSegmentedControl::autoClickedTheTabWithIndex(int index) {
  if (inRange(index)) trueButtonClicked(btnArray[index], true);
}

// Applies the same test as trueButtonClicked but only restyles; the delegate hears nothing, even
// for a real change.
void CustomSegmentedControl::autoClickedTheTabWithIndexAndNoCallTheDelegate(int index) {
  if (!inRange(index)) return;
  const int tag = static_cast<int>(btnArray[index]->tag());
  if (tag == indexOfTheBtnThatCanRepeatCliced || tag != lastBtnTag) segmentedBtnHandle(tag);
}

void CustomSegmentedControl::segmentedBtnHandle(int index) {
  lastBtnTag = index;
  for (int j = 0; j < static_cast<int>(btnArray.size()); ++j) {
    auto& button = *btnArray[j];
    if (j == index) {
      restyleSelected(button, index);
    } else {
      setLook(button, look(button, UIControlStateSelected), UIControlStateNormal);
      button.setTitleColor(normalFontColor, UIControlStateNormal);
    }
  }
}

void CustomSegmentedControl::restyleSelected(uikit::UIButton& button, int index) {
  if (hoverView) {
    const double left = TarenSize::left(button);
    // The animation block holds its own reference to the hover view, so it does not depend on this
    // control or on hoverView staying the same.
    auto hover = hoverView;
    uikit::UIView::animateWithDuration(kHoverSlideSeconds, [hover, left] { TarenSize::setLeft(*hover, left); });
  }
  if (index == indexOfTheBtnThatCanRepeatCliced) {
    if (isGetImageType) theBtnThatCanRepeatClicedHasAutoClickedOnce = false;
    // The repeatable segment alternates between two looks: the first selection shows the
    // highlighted image, the next the selected one, and so on, as the flag flips each time.
    const unsigned shown = theBtnThatCanRepeatClicedIsSelected ? UIControlStateSelected : UIControlStateHighlighted;
    setLook(button, look(button, shown), UIControlStateNormal);
    theBtnThatCanRepeatClicedIsSelected = !theBtnThatCanRepeatClicedIsSelected;
  } else {
    setLook(button, look(button, UIControlStateHighlighted), UIControlStateNormal);
  }
  // A segment set to keep its colour keeps its title colour when selected.
  if (index != indexOfTheBtnThatDoNotChangeColor) button.setTitleColor(selectedFontColor, UIControlStateNormal);
}

void CustomSegmentedControl::theCanRepeatClicedBtnToClicked() {
  if (theBtnThatCanRepeatClicedHasAutoClickedOnce) return;
  segmentedBtnHandle(indexOfTheBtnThatCanRepeatCliced);
  tellSelected(indexOfTheBtnThatCanRepeatCliced, true);
  // Set last, because in image mode restyling the repeatable segment clears this flag. Set
  // earlier, it would be lost and the next call would select the segment again.
  theBtnThatCanRepeatClicedHasAutoClickedOnce = true;
}

void CustomSegmentedControl::setUpBtnsTextWithArray(const std::vector<std::string>& titles) {
  for (size_t i = 0; i < std::min(titles.size(), btnArray.size()); ++i) {
    btnArray[i]->setTitle(titles[i], UIControlStateNormal);
  }
}

// Keeps the first n buttons, with n clamped to the buttons present, and returns the width of the
// first one, or 0 when none is left. With resetBtnWidth, four buttons in a 320 wide content view
// become 80 wide, at 0, 80, 160 and 240. Removed buttons are not brought back by a larger n.
double CustomSegmentedControl::setUpBtnsNumsTo(int n, bool resetBtnWidth) {
  const size_t kept = static_cast<size_t>(std::clamp(n, 0, static_cast<int>(btnArray.size())));
  for (size_t i = kept; i < btnArray.size(); ++i) btnArray[i]->removeFromSuperview();
  btnArray.resize(kept);
  if (kept == 0) return 0;
  if (resetBtnWidth && customView) {
    const double width = TarenSize::width(*customView) / static_cast<double>(kept);
    for (size_t i = 0; i < kept; ++i) {
      TarenSize::setWidth(*btnArray[i], width);
      TarenSize::setLeft(*btnArray[i], static_cast<double>(i) * width);
    }
  }
  return TarenSize::width(*btnArray.front());
}

void CustomSegmentedControl::drawBetweenLineWithColor(const uikit::UIColorPtr& color, double height) {
  // Writing i + 1 < size() gives one line fewer than there are buttons and avoids unsigned
  // wrap-around on an empty row. Positions are read once, so change the button widths first.
  for (size_t i = 0; i + 1 < btnArray.size(); ++i) {
    const auto& button = *btnArray[i];
    auto line = std::make_shared<uikit::UIView>(uikit::CGRectMake(
        TarenSize::right(button), (TarenSize::height(button) - height) * 0.5, kSeparatorWidth, height));
    line->setBackgroundColor(color);
    addSubview(line);
  }
}

void CustomSegmentedControl::handleBtnNoImageButWithNoramlColor(const uikit::UIColorPtr& normal,
                                                                const uikit::UIColorPtr& selected,
                                                                const uikit::CGSize& size) {
  // A nil colour counts as clear.
  const auto solid = [&size](const uikit::UIColorPtr& color) {
    return ImageFun::createImageWithColorAndSize(color ? color : uikit::UIColor::clearColor(), size);
  };
  // These are just stored here; setUp gives them to buttons that lack a look of their own.
  normalBtnImage = solid(normal);
  selectedBtnImage = solid(selected);
}

void CustomSegmentedControl::resetHoverImageViewWithView(const uikit::UIViewPtr& view) {
  if (hoverView) hoverView->removeFromSuperview();
  hoverView = view;
  if (!view) return;
  if (customView) customView->addSubview(view);
  // Jumps to the current segment without animation. The check matters because setUpBtnsNumsTo can
  // shrink the row and leave lastBtnTag past its end.
  if (inRange(lastBtnTag)) TarenSize::setLeft(*view, TarenSize::left(*btnArray[lastBtnTag]));
}

void CustomSegmentedControl::drawOtherViewInCucstomView(const uikit::UIViewPtr& view) {
  if (otherView) otherView->removeFromSuperview();
  otherView = view;
  if (view && customView) customView->addSubview(view);
}

// Reads and writes of a segment's look go through this pair, so that isGetImageType alone decides
// between the image and the background image.
uikit::UIImagePtr CustomSegmentedControl::look(const uikit::UIButton& button, unsigned state) const {
  return isGetImageType ? button.imageForState(state) : button.backgroundImageForState(state);
}

void CustomSegmentedControl::setLook(uikit::UIButton& button, uikit::UIImagePtr image, unsigned state) const {
  if (isGetImageType) {
    button.setImage(std::move(image), state);
  } else {
    button.setBackgroundImage(std::move(image), state);
  }
}

void CustomSegmentedControl::tellSelected(int index, bool isAutoClicked) {
  if (auto d = delegate()) d->customSegmentedControlAndSelectedIndexAndIsAutoClicked(*this, index, isAutoClicked);
}
