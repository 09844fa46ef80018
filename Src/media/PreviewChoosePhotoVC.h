#pragma once
// PreviewChoosePhotoVC: the picture viewer over a list of local pictures
// that lets the user mark each one as kept or dropped. It keeps the
// viewer's paging, zooming and loading, and adds a top bar with the page
// counter ("2/3") and a back button, a bottom bar with the current page's
// mark and the submit button ("确定(n)" with the kept count, disabled as
// "确定" when none is kept), and a tap that hides or shows both bars.
//
// Every way of closing reports the marks once through goBackWithMarksBlock
// (one mark per picture in picture order, index = position, isSelected =
// kept): submitting with the submitted flag on, anything else with it off.
//
// Thread safety: main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Src/media/MultiPhotoObj.h"
#include "Src/media/PicViewController.h"
#include "platform/uikit/UIButton.h"

class PreviewChoosePhotoVC : public PicViewController {
 public:
  static constexpr const char* kNibName = "PreviewChoosePhotoVC";
  static constexpr const char* kSubmitTitle = "确定";
  static constexpr double kBarsSeconds = 0.3;
  static constexpr double kTopBarHeight = 64;
  static constexpr double kBottomBarHeight = 50;

  using GoBackBlock = std::function<void(const std::vector<MultiPhotoObjPtr>& marks, bool submitted)>;

  // Made from the interface file "PreviewChoosePhotoVC".
  static std::shared_ptr<PreviewChoosePhotoVC> create();

  std::vector<MultiPhotoObjPtr> hasSelectedArray;
  std::int32_t theNumsOfHasSelected = 0;
  GoBackBlock goBackWithMarksBlock;

  uikit::UIViewPtr stateView;
  std::shared_ptr<uikit::UILabel> titleLabel;
  uikit::UIViewPtr controlView;
  std::shared_ptr<uikit::UIButton> selectedBtn;
  std::shared_ptr<uikit::UIButton> submitBtn;

  void viewDidLoad() override;
  // Actions.
  void goBack();
  void submit();
  void doChangeSelected();
  void singleClicked() override;
  // Closing without submitting reports the marks first.
  void handleWhenGoBack() override;

 protected:
  PreviewChoosePhotoVC() = default;
  void didInitCollectView() override;
  void handleWhenScrollViewDidEndDecelerating() override;

 private:
  void refreshSubmitBtn();
  void showPageTitle();
  void report(bool submitted);

  bool reported_ = false;
};
