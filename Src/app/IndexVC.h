#pragma once
// IndexVC: the first home tab. Three live-list columns side by side under a
// row of titles — the lives of followed hosts, the hot ("全球") and the
// newest list — with a search button and a system-message button carrying
// the red dot for unread system messages. It opens on "全球", builds its
// columns the first time it appears, refreshes the red dot each time it
// appears, and decides when a column reloads: a repeated tap on its title
// or on the home tab, and every settling on a column after the first
// drawing. It passes its appearance on to the column shown, and moves the
// appearance from column to column as the user switches, so that a column
// knows whether it is on screen.
//
// Thread safety: main thread only.

#include <memory>
#include <string>
#include <vector>

#include "Src/core/HomeScreen.h"
#include "Src/ui/BaseViewController.h"
#include "Src/ui/MultiColumnScrollView.h"
#include "platform/uikit/UIButton.h"

class IndexVC : public BaseViewController, public HomeLiveListTab, public MultiColumnScrollViewDelegate {
 public:
  static constexpr double kStatusBarHeight = 20;
  static constexpr double kTitleButtonWidth = 75;
  static constexpr double kTitleFontSize = 16;
  static constexpr double kTitleButtonHeight = 44;
  static constexpr int kStartColumn = 1;
  static constexpr int kFocusColumn = 0;
  static constexpr int kLayoutType = 1;

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void viewDidDisappear(bool animated) override;
  std::shared_ptr<MultiColumnScrollView> liveListColumns() const override { return myColumnScrollView; }

  void setUpColumnScrollView();
  void creatArrayViews();
  // Reloads the current column, with its wait view.
  void handleWhenHomeBottomTabBarRepeatClick();
  void goToSearch();
  void goToMsg();

  std::string multiColumnScrollViewStringForTabBtnAtIndex(MultiColumnScrollView&, int index) override;
  uikit::UIViewPtr multiColumnScrollViewViewForTabBtnAtIndex(MultiColumnScrollView&, int index) override;
  void multiColumnScrollViewAndTabBtnRepeatClickWithIndex(MultiColumnScrollView&, long index) override;
  void multiColumnScrollViewAndContainerScrollViewDidGoToIndexAndIsInit(MultiColumnScrollView&, unsigned long index,
                                                                       bool isInit) override;

  std::vector<std::string> titleArray;
  std::vector<uikit::UIViewControllerPtr> arrayViews;
  std::shared_ptr<uikit::UIButton> searchBtn;
  uikit::UIViewPtr msgBtnBgView;
  std::shared_ptr<MultiColumnScrollView> myColumnScrollView;

 private:
  void reloadColumn(long index);
  // The column controller at `index`, or null.
  uikit::UIViewController* column(long index) const;
  // Begins or ends the shown column's appearance transition.
  void forwardColumnAppearance(bool appearing, bool begin, bool animated);
  long shownColumn_ = kStartColumn;
  // Keeps the red dot alive (the outlet is weak): it lives in msgBtnBgView.
  uikit::UIViewPtr redDot_;
};
