#pragma once
// A row of column titles (the tab bar) over a horizontally paged container
// with one page per column. The owner gives the titles and page views
// through its delegate; the widget makes the title buttons, places each page
// view the first time its column is shown, moves an indicator under the
// current title, keeps title and page in step whether the user taps a title
// (touch down) or swipes the pages, centres the current title in a tab bar
// wider than the view, and tells the owner what happened.
//
// The owner sets the delegate and any property first, then calls
// drawNowWithTotalPageNums once. The delegate is held weakly: when the owner
// is gone, callbacks are dropped.
//
// Thread safety: main thread only.

#include <memory>
#include <string>

#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIScrollView.h"

class MultiColumnScrollView;

class MultiColumnScrollViewDelegate {
 public:
  virtual ~MultiColumnScrollViewDelegate() = default;
  // Required: the column's title, and its page view (the same view each time).
  virtual std::string multiColumnScrollViewStringForTabBtnAtIndex(MultiColumnScrollView&, int index) = 0;
  virtual uikit::UIViewPtr multiColumnScrollViewViewForTabBtnAtIndex(MultiColumnScrollView&, int index) = 0;
  // Optional.
  virtual void multiColumnScrollViewAndContainerScrollViewDidGoToIndexAndIsInit(MultiColumnScrollView&,
                                                                               unsigned long /*index*/,
                                                                               bool /*isInit*/) {}
  virtual void multiColumnScrollViewAndTabBtnClickWithIndex(MultiColumnScrollView&, long /*index*/) {}
  virtual void multiColumnScrollViewAndTabBtnRepeatClickWithIndex(MultiColumnScrollView&, long /*index*/) {}
};

class MultiColumnScrollView : public uikit::UIView, public uikit::UIScrollViewDelegate {
 public:
  // Title buttons are tagged with their column index plus this.
  static constexpr int kTabTagBase = 10;
  // Length of the indicator's move and of the animated page turn.
  static constexpr double kMoveSeconds = 0.3;
  static constexpr double kBottomLineHeight = 0.5;
  static constexpr int kUnderlineType = 1;
  static constexpr double kUnderlineInset = 10;
  static constexpr double kUnderlineHeight = 2.5;
  static constexpr double kPillHeight = 28;
  static constexpr double kPillCornerRadius = 5;
  // The frame around all titles lies this far outside the pill.
  static constexpr double kPillFrameMargin = 2;
  static constexpr double kSeparatorHeight = 20;
  static constexpr const char* kTitleFontName = "helvetica";
  // On a tablet: the bottom line's height and the separators' width, and
  // the height of the bar under the current title.
  static constexpr double kPadLineWidth = 1;
  static constexpr double kPadBarHeight = 2;

  // initWithFrame: (initWithCoder: is the default constructor)
  explicit MultiColumnScrollView(const uikit::CGRect& frame = {});

  void drawNowWithTotalPageNums(int count, int startIndex = 0);
  int getCurrentIndex() const { return tabBarLastBtnTag - kTabTagBase; }
  float getContainerScrollHeight() const;
  void reSetTabBarBtnWidth(float width) { tabBarBtnWidth = width; }
  void autoClickedTabBarWithIndex(int index);
  void turnContainerScrollViewToPageWithIndex(int index, bool animated);
  void tabBarButtonClicked(const std::shared_ptr<uikit::UIButton>& button);
  void handleTabBarButtonClicked(const std::shared_ptr<uikit::UIButton>& button, bool animated);
  std::shared_ptr<uikit::UIButton> tabBarBtnHandle(unsigned long tag, bool animated);
  void containerScrollViewTurnToPage(unsigned long index, bool animated);
  void handleTabBarScrollViewContentOffsetX(const std::shared_ptr<uikit::UIButton>& button);
  void drawTabBarBtnNow();
  void drawContentViewWithIndex(int index);
  void resetHoverViewWithView(const uikit::UIViewPtr& view);
  std::shared_ptr<uikit::UIScrollView> drawScrollViewWithFrame(const uikit::CGRect& frame, float contentWidth,
                                                               bool pageEnable);

  void scrollViewDidEndDecelerating(uikit::UIScrollView& scrollView) override;
  // The platform's hit test; a touch on a slider inside a page turns the
  // container's scrolling off, so the slider drags without turning the
  // page, and a touch anywhere else turns it on again.
  uikit::UIViewPtr hitTest(uikit::CGPoint point) override;

  std::shared_ptr<MultiColumnScrollViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<MultiColumnScrollViewDelegate>& delegate) { delegate_ = delegate; }

  std::shared_ptr<uikit::UIScrollView> tabBarScrollView;
  std::shared_ptr<uikit::UIScrollView> containerScrollView;
  uikit::UIViewPtr bottomLineView;
  int totalPage = 0;
  int type = 0;
  int tabBarLastBtnTag = 0;
  float containerScrollViewOffsetYWithTabBar = 0;
  float containerItemOffsetX = 0;
  float containerItemOffsetY = 0;
  float tabBarBtnWidth = 100;
  float tabBarBtnHeight = 44;
  float tabBarBtnFontSize = 14;
  uikit::UIColorPtr tabBarBackgroundColor;
  float tabBarScrollViewWidth = 0;
  float tabBarScrollViewX = 0;
  float tabBarScrollViewY = 0;
  float tabBarBtnX = 0;
  uikit::UIColorPtr borderColor;
  uikit::UIImagePtr tabBarBtnNormalImage;
  uikit::UIColorPtr tabBarBtnFontNormalColor;
  uikit::UIImagePtr tabBarBtnHoverImage;
  uikit::UIColorPtr tabBarBtnFontHoverColor;
  uikit::UIColorPtr bottomLineViewColor;
  uikit::UIColorPtr lineColorThatBetweenTabBtn;
  bool isCanRepeatClick = false;
  uikit::UIViewPtr hoverView;

 private:
  void setUp();
  uikit::UIViewPtr makeIndicator(int count);
  std::shared_ptr<uikit::UIButton> tabButtonWithTag(long tag) const;

  std::weak_ptr<MultiColumnScrollViewDelegate> delegate_;
};
