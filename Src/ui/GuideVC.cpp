/*
 * Builds a paged picture guide in code and ties its background, page indicator and closing button
 * to scrolling. loadView registers a builder under the nib name and loads through it, which fills
 * the outlets that viewDidLoad then sizes, positions and adds pages to. While the pages move, the
 * background slides at its own slower rate; once a swipe comes to rest, the button and the
 * indicator are brought up to date. Tapping the button runs go, which dismisses the guide and
 * stores the shown value.
 */
#include "Src/ui/GuideVC.h"

#include <cmath>
#include <cstdio>
#include <mutex>

#include "Src/core/data/UserDataBasic.h"
#include "Src/ui/SysFun.h"
#include "Src/ui/UIScrollViewDovrel.h"
#include "Src/ui/UIViewTarenSize.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UINib.h"
#include "platform/uikit/UIScreen.h"

namespace {

using uikit::CGRectMake;

// The nib's layout: the button centred near the bottom, the page indicator
// above it.
constexpr double kButtonWidth = 140;
constexpr double kButtonHeight = 40;
constexpr double kDefaultButtonBottomSpace = 50;
constexpr double kPageControlHeight = 20;
constexpr double kPageControlGap = 10;
constexpr const char* kButtonTitle = "立即体验";
constexpr const char* kBackgroundImage = "guide_bg";

// The button's distance from the bottom per screen size in pixels.
struct BottomSpace {
  double pixelWidth;
  double pixelHeight;
  double space;
};
// Matched by exact pixel size: a 320 × 568 point screen at scale 2 is 640 × 1136 and gets 25. A
// size missing here keeps the default of 50.
constexpr BottomSpace kBottomSpaces[] = {{640, 1136, 25}, {640, 960, 0}, {1242, 2208, 38}};

// The builder is registered once per process and receives the controller being loaded as owner, so
// it must not capture a particular instance.
void registerNib() {
  static std::once_flag once;
  std::call_once(once, [] {
    uikit::UINib::registerNib<GuideVC>(GuideVC::kNibName, [](GuideVC& owner) {
      const uikit::CGRect screen = uikit::UIScreen::mainScreen().bounds();
      auto root = std::make_shared<uikit::UIView>(screen);
      root->setBackgroundColor(uikit::UIColor::blackColor());
      auto background = std::make_shared<uikit::UIImageView>(uikit::UIImage::imageNamed(kBackgroundImage));
      background->setFrame(screen);
      background->setContentMode(uikit::UIViewContentMode::ScaleAspectFill);
      owner.bgView = background;
      owner.myScrollView = std::make_shared<uikit::UIScrollView>(screen);
      owner.myScrollView->setPagingEnabled(true);
      owner.myScrollView->setBounces(false);
      owner.myScrollView->setShowsHorizontalScrollIndicator(false);
      // shared_from_this needs a controller already held by a shared_ptr, so the view must not be
      // loaded from a constructor.
      owner.myScrollView->setDelegate(std::dynamic_pointer_cast<uikit::UIScrollViewDelegate>(owner.shared_from_this()));
      owner.clickBtn = std::make_shared<uikit::UIButton>(CGRectMake(0, 0, kButtonWidth, kButtonHeight));
      owner.clickBtn->setTitle(kButtonTitle, uikit::UIControlStateNormal);
      owner.clickBtn->setTitleColor(uikit::UIColor::whiteColor(), uikit::UIControlStateNormal);
      owner.pageControl = std::make_shared<uikit::UIPageControl>(CGRectMake(0, 0, screen.size.width, kPageControlHeight));
      owner.pageControl->setNumberOfPages(GuideVC::kPageCount);
      owner.btnBottomSpace = kDefaultButtonBottomSpace;
      // Later subviews lie on top, so the indicator and the button stay above the pages. The
      // background is left out here because viewDidLoad adds it and sends it to the back.
      root->addSubview(owner.myScrollView);
      root->addSubview(owner.pageControl);
      root->addSubview(owner.clickBtn);
      return std::vector<uikit::UIViewPtr>{root};
    });
  });
}

}  // namespace

void GuideVC::loadView() {
  registerNib();
  auto views = uikit::UINib::loadNibNamed(kNibName, *this);
  if (views.empty()) {
    UIViewController::loadView();
    return;
  }
  setView(views.front());
}

void GuideVC::viewDidLoad() {
  const auto& root = view();
  const uikit::CGSize screen = uikit::UIScreen::mainScreen().bounds().size;
  root->addSubview(bgView);
  root->sendSubviewToBack(bgView);
  // Three screens wide, so that after sliding two screens to the left it still covers the view.
  TarenSize::setWidth(*bgView, 3 * screen.width);
  TarenSize::setHeight(*bgView, screen.height);

  clickBtn->addTarget(this, whileAlive([this](uikit::UIControl&) { go(); }), uikit::UIControlEventTouchUpInside);
  clickBtn->layer()->setCornerRadius(kButtonCornerRadius);
  clickBtn->layer()->setBorderColor(uikit::UIColor::whiteColor());
  clickBtn->layer()->setBorderWidth(kButtonBorderWidth);
  // Has to come before the button is placed, which reads btnBottomSpace.
  adjustButtonBottomSpace();
  clickBtn->setCenter({screen.width / 2, 0});
  // Replaces the provisional y of 0 from setCenter; the indicator is then placed from the button's
  // final top. On a screen 667 high with space 50, the button spans 577 to 617 and the indicator
  // ends at 567.
  TarenSize::setBottom(*clickBtn, screen.height - btnBottomSpace);
  TarenSize::setBottom(*pageControl, TarenSize::top(*clickBtn) - kPageControlGap);

  for (int i = 0; i < kPageCount; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, kPageImageFormat, i);
    auto page = std::make_shared<uikit::UIImageView>(CGRectMake(i * screen.width, 0, screen.width, screen.height));
    page->setImage(uikit::UIImage::imageNamed(name));
    page->setContentMode(uikit::UIViewContentMode::ScaleAspectFill);
    // Aspect fill can draw beyond the frame, which would spill into the neighbouring pages.
    page->setClipsToBounds(true);
    myScrollView->addSubview(page);
  }
  dovrel::setContentWidth(*myScrollView, kPageCount * screen.width);
  clickBtn->setHidden(true);
  pageControl->setCurrentPage(0);
}

void GuideVC::adjustButtonBottomSpace() {
  const uikit::UIScreen& screen = uikit::UIScreen::mainScreen();
  // Rounded because the table is compared with ==, where a tiny error in the product would miss
  // the entry.
  const double pixelWidth = std::round(screen.bounds().size.width * screen.scale());
  const double pixelHeight = std::round(screen.bounds().size.height * screen.scale());
  if (SysFun::isPadRunWithJustIPhoneAPP()) {
    btnBottomSpace = 0;
    return;
  }
  for (const auto& size : kBottomSpaces) {
    if (size.pixelWidth == pixelWidth && size.pixelHeight == pixelHeight) btnBottomSpace = size.space;
  }
}

void GuideVC::scrollViewDidScroll(uikit::UIScrollView& scrollView) {
  if (!bgView) return;
  const float screenWidth = static_cast<float>(uikit::UIScreen::mainScreen().bounds().size.width);
  // Fraction of the whole swipe, 0 on the first page and 1 on the last. The 3 is kPageCount - 1
  // and must change with it. With a 320 wide screen, page 1 gives 320 / 960, so the background
  // moves to about -213; the last page gives -640.
  const float travelled = static_cast<float>(dovrel::contentOffsetLeft(scrollView)) / (3 * screenWidth);
  TarenSize::setLeft(*bgView, -2 * screenWidth * travelled);
}

void GuideVC::scrollViewDidEndDecelerating(uikit::UIScrollView& scrollView) {
  const double offset = dovrel::contentOffsetLeft(scrollView);
  const double width = TarenSize::width(scrollView);
  // The largest offset is the content width less one screen, so the exact comparison relies on
  // paging coming to rest precisely there.
  clickBtn->setHidden(offset != dovrel::contentWidth(scrollView) - width);
  // Rounds to the nearest page: offset 640 at width 320 gives floor(1.5) + 1 = 2. The check avoids
  // dividing by a zero width.
  if (width > 0) pageControl->setCurrentPage(static_cast<long>(std::floor((offset - 0.5 * width) / width)) + 1);
}

void GuideVC::go() { remove(); }

void GuideVC::remove() {
  dismissViewControllerAnimated(false, nullptr);
  UserDataBasic::setObject(kShownValue, kShownKey);
}
