#pragma once
// A bar of buttons of which one is selected. Its content comes from a nib
// named by the owner: the nib's root view (connected as customView) fills
// the control and its direct button subviews, tagged 0, 1, 2 …, are the
// segments. The control keeps the segments' looks in step with the
// selection, can slide an indicator under the selected segment and tells
// its delegate of selections and of repeated taps on the selected segment.
//
// Each segment keeps two looks (its image, or its background image when the
// control is not of the image type): the highlighted-state look is the
// selected look and the selected-state look the unselected one; the
// normal-state look, the one on show, is overwritten with one of them
// whenever the selection changes. One segment may be made repeat-clickable:
// it alternates between its two looks on every tap, and every tap on it is
// reported as a selection.
//
// The delegate is held weakly: a delegate that is gone hears nothing, and
// the reference goes with the control.
//
// Thread safety: main thread only.

#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/UIButton.h"

class CustomSegmentedControl;

// Both methods are optional.
class CustomSegmentedControlDelegate {
 public:
  virtual ~CustomSegmentedControlDelegate() = default;
  // customSegmentedControl:andSelectedIndex:andIsAutoClicked:
  virtual void customSegmentedControlAndSelectedIndexAndIsAutoClicked(CustomSegmentedControl&, int /*index*/,
                                                                      bool /*isAutoClicked*/) {}
  // customSegmentedControl:andRepeatSelectedIndex:
  virtual void customSegmentedControlAndRepeatSelectedIndex(CustomSegmentedControl&, int /*index*/) {}
};

class CustomSegmentedControl : public uikit::UIView {
 public:
  // No segment: the repeat-clickable and keep-colour settings are off.
  static constexpr int kNoSegment = -2;
  // Time the indicator takes to slide under a newly selected segment.
  static constexpr double kHoverSlideSeconds = 0.2;
  // Width of a separator drawn between segments.
  static constexpr double kSeparatorWidth = 0.5;

  // initWithFrame:andNibName:andSelectedIndex:andDelegate:(andGetImageType:)
  static std::shared_ptr<CustomSegmentedControl> initWithFrame(
      const uikit::CGRect& frame, const std::string& nibName, int selectedIndex,
      const std::shared_ptr<CustomSegmentedControlDelegate>& delegate, bool isGetImageType = false);
  // initWithCoder: a control placed in a storyboard; loads nothing until
  // the owner calls setUp.
  CustomSegmentedControl() = default;
  explicit CustomSegmentedControl(const uikit::CGRect& frame) : uikit::UIView(frame) {}

  void setUp(const std::string& nibName, int selectedIndex,
             const std::shared_ptr<CustomSegmentedControlDelegate>& delegate, bool isGetImageType);
  // Target of every segment (touch down).
  void buttonClicked(const std::shared_ptr<uikit::UIButton>& button);
  void trueButtonClicked(const std::shared_ptr<uikit::UIButton>& button, bool isAutoClicked);
  void autoClickedTheTabWithIndex(int index);
  void autoClickedTheTabWithIndexAndNoCallTheDelegate(int index);
  // Makes the index selected and restyles every segment.
  void segmentedBtnHandle(int index);
  void theCanRepeatClicedBtnToClicked();
  void setUpBtnsTextWithArray(const std::vector<std::string>& titles);
  // Keeps the first n segments; with reset, spreads them evenly over the
  // width. Answers the first kept segment's width, 0 when none is kept.
  double setUpBtnsNumsTo(int n, bool resetBtnWidth);
  void drawBetweenLineWithColor(const uikit::UIColorPtr& color, double height);
  // Solid looks for buttons the nib gives none; they apply from the next setUp.
  void handleBtnNoImageButWithNoramlColor(const uikit::UIColorPtr& normal, const uikit::UIColorPtr& selected,
                                          const uikit::CGSize& size);
  void resetHoverImageViewWithView(const uikit::UIViewPtr& view);
  void drawOtherViewInCucstomView(const uikit::UIViewPtr& view);

  std::shared_ptr<CustomSegmentedControlDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<CustomSegmentedControlDelegate>& delegate) { delegate_ = delegate; }

  uikit::UIViewPtr customView;
  std::vector<std::shared_ptr<uikit::UIButton>> btnArray;
  std::shared_ptr<uikit::UIButton> selectedBtn;
  int lastBtnTag = 0;
  int indexOfTheBtnThatCanRepeatCliced = kNoSegment;
  bool theBtnThatCanRepeatClicedIsSelected = false;
  bool theBtnThatCanRepeatClicedHasAutoClickedOnce = false;
  int indexOfTheBtnThatDoNotChangeColor = kNoSegment;
  bool isGetImageType = false;
  uikit::UIColorPtr normalFontColor;
  uikit::UIColorPtr selectedFontColor;
  uikit::UIImagePtr normalBtnImage;
  uikit::UIImagePtr selectedBtnImage;
  uikit::UIViewPtr hoverView;
  uikit::UIViewPtr otherView;

 private:
  uikit::UIImagePtr look(const uikit::UIButton& button, unsigned state) const;
  void setLook(uikit::UIButton& button, uikit::UIImagePtr image, unsigned state) const;
  void restyleSelected(uikit::UIButton& button, int index);
  void tellSelected(int index, bool isAutoClicked);
  bool inRange(int index) const { return index >= 0 && index < static_cast<int>(btnArray.size()); }

  std::weak_ptr<CustomSegmentedControlDelegate> delegate_;
};
