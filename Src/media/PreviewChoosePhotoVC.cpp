/*
 * Builds the two bars over the viewer's pages in code, keeps one kept-or-dropped mark per picture
 * and hands the marks back on closing. viewDidLoad makes the bars, runs the base set-up and then
 * fills hasSelectedArray with marks that all start as kept. A page change copies the mark at
 * pageIndexCurrent into the mark button; doChangeSelected flips that mark and moves
 * theNumsOfHasSelected with it, from which refreshSubmitBtn derives the submit button. Submitting
 * and going back both pass through report, whose reported_ flag lets just the first outcome out.
 */
#include "Src/media/PreviewChoosePhotoVC.h"

#include <cstdio>
#include <mutex>

#include "platform/uikit/UIFont.h"
#include "platform/uikit/UINib.h"
#include "platform/uikit/UIScreen.h"

using uikit::CGRect;
using uikit::UIColor;

namespace {

constexpr double kBarAlpha = 0.6;
constexpr double kButtonWidth = 80;
constexpr double kButtonHeight = 34;
constexpr double kMargin = 10;
constexpr double kTitleFontSize = 17;
constexpr double kButtonFontSize = 15;

std::shared_ptr<uikit::UIButton> barButton(const CGRect& frame, const std::string& title) {
  auto button = uikit::UIButton::buttonWithType(uikit::UIButtonType::Custom);
  button->setFrame(frame);
  button->setTitle(title, uikit::UIControlStateNormal);
  button->setTitleColor(UIColor::whiteColor(), uikit::UIControlStateNormal);
  button->titleLabel()->setFont(uikit::UIFont::systemFontOfSize(kButtonFontSize));
  return button;
}

// The interface file: a top bar with the back button and the page counter,
// a bottom bar with the mark button on the left and the submit button on
// the right.
void registerNib() {
  // The builder is registered once per process, but runs for each load with the controller being
  // loaded as owner, whose bar and button fields it fills. The button actions hold the owner by
  // reference, so it must outlive its buttons.
  static std::once_flag once;
  std::call_once(once, [] {
    uikit::UINib::registerNib<PreviewChoosePhotoVC>(PreviewChoosePhotoVC::kNibName, [](PreviewChoosePhotoVC& owner) {
      const uikit::CGSize screen = uikit::UIScreen::mainScreen().bounds().size;
      owner.stateView =
          std::make_shared<uikit::UIView>(CGRect{{0, 0}, {screen.width, PreviewChoosePhotoVC::kTopBarHeight}});
      owner.stateView->setBackgroundColor(UIColor::colorWithWhite(0, kBarAlpha));
      // 64 - 34 - 5 = 25, so the row spans 25 to 59 and leaves 5 points below it.
      const double barTop = PreviewChoosePhotoVC::kTopBarHeight - kButtonHeight - kMargin / 2;
      auto back = barButton({{0, barTop}, {kButtonWidth / 2, kButtonHeight}}, "<");
      back->addTarget(&owner, [&owner](uikit::UIControl&) { owner.goBack(); }, uikit::UIControlEventTouchUpInside);
      // Equal gaps of 80 on both sides keep the counter centred on the screen, although the back
      // button is just 40 wide.
      owner.titleLabel = std::make_shared<uikit::UILabel>(
          CGRect{{kButtonWidth, barTop}, {screen.width - 2 * kButtonWidth, kButtonHeight}});
      owner.titleLabel->setTextAlignment(uikit::NSTextAlignment::Center);
      owner.titleLabel->setTextColor(UIColor::whiteColor());
      owner.titleLabel->setFont(uikit::UIFont::boldSystemFontOfSize(kTitleFontSize));
      owner.stateView->addSubview(back);
      owner.stateView->addSubview(owner.titleLabel);

      const double bottom = PreviewChoosePhotoVC::kBottomBarHeight;
      owner.controlView = std::make_shared<uikit::UIView>(CGRect{{0, screen.height - bottom}, {screen.width, bottom}});
      owner.controlView->setBackgroundColor(UIColor::colorWithWhite(0, kBarAlpha));
      const double buttonTop = (bottom - kButtonHeight) / 2;
      // The button's selected state means dropped, the opposite of the mark's isSelected. Code
      // that sets the button from a mark has to negate the value.
      owner.selectedBtn = barButton({{kMargin, buttonTop}, {kButtonWidth, kButtonHeight}}, "保留");
      owner.selectedBtn->setTitle("不要", uikit::UIControlStateSelected);
      owner.selectedBtn->addTarget(&owner, [&owner](uikit::UIControl&) { owner.doChangeSelected(); },
                                   uikit::UIControlEventTouchUpInside);
      owner.submitBtn = barButton({{screen.width - kButtonWidth - kMargin, buttonTop}, {kButtonWidth, kButtonHeight}},
                                  PreviewChoosePhotoVC::kSubmitTitle);
      owner.submitBtn->setBackgroundColor(UIColor::colorWithRed(0.13, 0.7, 0.3, 1));
      owner.submitBtn->layer()->setCornerRadius(kButtonHeight / 2);
      owner.submitBtn->addTarget(&owner, [&owner](uikit::UIControl&) { owner.submit(); },
                                 uikit::UIControlEventTouchUpInside);
      owner.controlView->addSubview(owner.selectedBtn);
      owner.controlView->addSubview(owner.submitBtn);
      return std::vector<uikit::UIViewPtr>{owner.stateView, owner.controlView};
    });
  });
}

// Turns a position counted from 0 into a page counted from 1: position 1 of 3 gives "2/3".
std::string pageText(std::int32_t position, std::size_t count) {
  char text[32];
  std::snprintf(text, sizeof text, "%d/%zu", position + 1, count);
  return text;
}

}  // namespace

std::shared_ptr<PreviewChoosePhotoVC> PreviewChoosePhotoVC::create() {
  return std::shared_ptr<PreviewChoosePhotoVC>(new PreviewChoosePhotoVC());
}

void PreviewChoosePhotoVC::viewDidLoad() {
  registerNib();
  // The bars are made before the base set-up, so that an override reached from there, such as
  // didInitCollectView, already finds them. The lines below also use titleLabel, selectedBtn and
  // submitBtn without a null check, so the load must have filled them.
  for (const auto& bar : uikit::UINib::loadNibNamed(kNibName, *this)) view()->addSubview(bar);
  PicViewController::viewDidLoad();
  // The bars take the place of the viewer's counter, full-size offer and
  // save control.
  for (const uikit::UIViewPtr& replaced : {uikit::UIViewPtr(indexLabel), uikit::UIViewPtr(allLabel), originalBgView,
                                           downloadBgView}) {
    if (replaced) replaced->setHidden(true);
  }
  const std::size_t count = curPicObj ? curPicObj->count() : 0;
  titleLabel->setText(pageText(startIndex, count));
  handleTheStateBarAnimationDur(0, true);
  // Marks are rebuilt in picture order, so a page position is also the index of its mark. The
  // count below must stay equal to the number of marks with isSelected set.
  hasSelectedArray.clear();
  for (std::size_t position = 0; position < count; ++position) {
    auto mark = std::make_shared<MultiPhotoObj>();
    mark->index = static_cast<std::int32_t>(position);
    mark->isSelected = true;
    hasSelectedArray.push_back(mark);
  }
  theNumsOfHasSelected = static_cast<std::int32_t>(count);
  selectedBtn->setSelected(false);
  refreshSubmitBtn();
}

void PreviewChoosePhotoVC::didInitCollectView() {
  for (const uikit::UIViewPtr& bar : {stateView, controlView}) {
    if (bar) view()->bringSubviewToFront(bar);
  }
}

void PreviewChoosePhotoVC::handleWhenScrollViewDidEndDecelerating() {
  titleLabel->setText(pageText(pageIndexCurrent, curPicObj ? curPicObj->count() : 0));
  // The counter text changes in either case, but without a mark for the page the button keeps its
  // last state.
  if (pageIndexCurrent >= 0 && static_cast<std::size_t>(pageIndexCurrent) < hasSelectedArray.size()) {
    selectedBtn->setSelected(!hasSelectedArray[static_cast<std::size_t>(pageIndexCurrent)]->isSelected);
  }
}

void PreviewChoosePhotoVC::doChangeSelected() {
  if (pageIndexCurrent < 0 || static_cast<std::size_t>(pageIndexCurrent) >= hasSelectedArray.size()) return;
  MultiPhotoObj& mark = *hasSelectedArray[static_cast<std::size_t>(pageIndexCurrent)];
  mark.isSelected = !mark.isSelected;
  selectedBtn->setSelected(!mark.isSelected);
  // The count follows the flip instead of being recounted: with 3 kept, dropping one gives 2 and
  // the title "确定(2)".
  theNumsOfHasSelected += mark.isSelected ? 1 : -1;
  refreshSubmitBtn();
}

void PreviewChoosePhotoVC::refreshSubmitBtn() {
  if (theNumsOfHasSelected > 0) {
    submitBtn->setEnabled(true);
    char title[32];
    std::snprintf(title, sizeof title, "%s(%d)", kSubmitTitle, theNumsOfHasSelected);
    submitBtn->setTitle(title, uikit::UIControlStateNormal);
  } else {
    submitBtn->setEnabled(false);
    // Titles are stored per control state. The normal title may still hold an old count here, but
    // it does not show while the button is disabled, and the branch above rewrites it before it is
    // needed again.
    submitBtn->setTitle(kSubmitTitle, uikit::UIControlStateDisabled);
  }
}

void PreviewChoosePhotoVC::singleClicked() {
  // An alpha other than 1 counts as hidden, and the top bar decides for both, so the two bars and
  // the status bar change together.
  const bool show = stateView->alpha() != 1;
  uikit::UIView::animateWithDuration(kBarsSeconds, whileAlive([this, show] {
                                       stateView->setAlpha(show ? 1 : 0);
                                       controlView->setAlpha(show ? 1 : 0);
                                     }));
  handleTheStateBarAnimationDur(static_cast<float>(kBarsSeconds), show);
}

void PreviewChoosePhotoVC::report(bool submitted) {
  if (reported_) return;
  // The flag is set before the call, so a callback that closes the viewer again cannot cause a
  // second report.
  reported_ = true;
  if (goBackWithMarksBlock) goBackWithMarksBlock(hasSelectedArray, submitted);
}

void PreviewChoosePhotoVC::goBack() { handleWhenGoBack(); }

void PreviewChoosePhotoVC::submit() {
  report(true);
  // Goes straight to the base closing step, since the override here would first try to report the
  // marks as not submitted.
  PicViewController::handleWhenGoBack();
}

void PreviewChoosePhotoVC::handleWhenGoBack() {
  report(false);
  PicViewController::handleWhenGoBack();
}

void PicViewerFun::watchLocalPictureWithTitle(const std::string& title, const std::vector<uikit::UIImagePtr>& dataArray,
                                              int32_t startIndex, bool /*isDissMissWithAnimation*/,
                                              const uikit::UIViewControllerPtr& parentVC, bool isLocalImage,
                                              LocalGoBackBlock goBackBlock) {
  // Returns without calling goBackBlock, so a caller gets no marks when nothing was shown.
  if (dataArray.empty() || !parentVC) return;
  auto set = std::make_shared<PictureViewerObject>();
  set->title = title;
  set->imageArray = dataArray;
  set->isLocalImageObjArray = isLocalImage;
  auto preview = PreviewChoosePhotoVC::create();
  preview->curPicObj = set;
  // A start outside the list falls back to the first picture: 5 with 3 pictures becomes 0.
  preview->startIndex = startIndex >= 0 && static_cast<std::size_t>(startIndex) < dataArray.size() ? startIndex : 0;
  preview->goBackWithMarksBlock = std::move(goBackBlock);
  // The picture set, start page and callback are filled in before presenting, because viewDidLoad
  // reads the first two to build the marks and the counter.
  parentVC->presentViewController(preview, true);
}
