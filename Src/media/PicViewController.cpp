/*
 * Full-screen picture viewer that shows sets of pictures as the sections of one paged collection
 * view, one picture to a page. The position is kept twice: pageIndexCurrent is the settled page,
 * pageIndexLast the page last seen while scrolling. A neighbouring set without addresses is
 * requested through getPicArrayBlock; handleTheViewAfterGetPicArrayDataFromServerWithObj takes the
 * addresses, adds the section and corrects the position. Rotation rebuilds the collection view and
 * returns to the same page. Opening and closing animate a copy of the picture between its
 * thumbnail and its resting frame. The fields must be filled before presentation, since
 * viewDidLoad reads them.
 */
#include "Src/media/PicViewController.h"

#include <cmath>
#include <cstdio>
#include <mutex>
#include <utility>

#include "Src/ui/PopManager.h"
#include "Src/ui/YYWebGetImage.h"
#include "platform/services/camera/PhotoAlbum.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIGestureRecognizer.h"
#include "platform/uikit/UINib.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIWindow.h"

using foundation::Value;
using uikit::CGRect;
using uikit::NSIndexPath;
using uikit::UIColor;
using uikit::UIView;

namespace {

constexpr int kToastTop = 2;
constexpr double kBadgeAlpha = 0.5;
constexpr double kBadgeCornerRadius = 5;
constexpr double kBadgeBorderWidth = 1;
// White on the 0 to 1 scale that colorWithWhite takes, about 0.78.
constexpr double kBadgeBorderWhite = 200.0 / 255.0;
constexpr double kLabelFontSize = 16;
constexpr double kBadgeFontSize = 13;
// Sizes in the original-picture entries are in kilobytes; the offer shows them in megabytes.
constexpr double kKilobytesPerMegabyte = 1024;

// Where the fixed views stand on a screen of a size: the page counter at
// the bottom left, the full-size offer at the bottom middle and the save
// control at the bottom right, whichever way the phone is turned.
struct FixedFrames {
  static constexpr double kBottomGap = 50;
  static constexpr double kHeight = 30;
  static constexpr double kIndexLeft = 15, kIndexWidth = 40;
  static constexpr double kAllLeft = 57, kAllWidth = 60;
  static constexpr double kOfferWidth = 110;
  static constexpr double kSaveRightGap = 75, kSaveWidth = 60;

  explicit FixedFrames(const uikit::CGSize& screen) {
    // On a 400 x 800 screen the row starts at y 750, the offer at x 145 and the save control at x
    // 325, which leaves 15 points free on the right.
    const double bottom = screen.height - kBottomGap;
    index = {{kIndexLeft, bottom}, {kIndexWidth, kHeight}};
    all = {{kAllLeft, bottom}, {kAllWidth, kHeight}};
    offer = {{(screen.width - kOfferWidth) / 2, bottom}, {kOfferWidth, kHeight}};
    save = {{screen.width - kSaveRightGap, bottom}, {kSaveWidth, kHeight}};
  }
  CGRect index, all, offer, save;
};

// The interface file: the page counter, the full-size offer and the save
// control, where FixedFrames puts them.
void registerNib() {
  static std::once_flag once;
  // Each viewer calls this when it loads, but the builder is registered once per process. The
  // builder works on the owner passed to it and captures nothing from the viewer that happened to
  // register it.
  std::call_once(once, [] {
    uikit::UINib::registerNib<PicViewController>(PicViewController::kNibName, [](PicViewController& owner) {
      const FixedFrames frames(uikit::UIScreen::mainScreen().bounds().size);
      auto label = [](const CGRect& frame, double size, uikit::NSTextAlignment alignment) {
        auto made = std::make_shared<uikit::UILabel>(frame);
        made->setFont(uikit::UIFont::systemFontOfSize(size));
        made->setTextColor(UIColor::whiteColor());
        made->setTextAlignment(alignment);
        return made;
      };
      // The counter is right-aligned and ends at x 55, the total is left-aligned from x 57, so the
      // two labels read as one text such as "3/ 9" whatever the number of digits.
      owner.indexLabel = label(frames.index, kLabelFontSize, uikit::NSTextAlignment::Right);
      owner.allLabel = label(frames.all, kLabelFontSize, uikit::NSTextAlignment::Left);
      owner.originalBgView = std::make_shared<UIView>(frames.offer);
      owner.originalLabel = label({{0, 0}, frames.offer.size}, kBadgeFontSize, uikit::NSTextAlignment::Center);
      owner.originalBgView->addSubview(owner.originalLabel);
      owner.downloadBgView = std::make_shared<UIView>(frames.save);
      auto save = uikit::UIButton::buttonWithType(uikit::UIButtonType::Custom);
      save->setFrame({{0, 0}, frames.save.size});
      save->setTitle("保存", uikit::UIControlStateNormal);
      save->setTitleColor(UIColor::whiteColor(), uikit::UIControlStateNormal);
      save->addTarget(&owner, [&owner](uikit::UIControl&) { owner.goToDownload(); },
                      uikit::UIControlEventTouchUpInside);
      owner.downloadBgView->addSubview(save);
      return std::vector<uikit::UIViewPtr>{owner.allLabel, owner.indexLabel, owner.originalBgView,
                                           owner.downloadBgView};
    });
  });
}

void styleBadge(const uikit::UIViewPtr& badge) {
  badge->setBackgroundColor(UIColor::colorWithWhite(0, kBadgeAlpha));
  badge->layer()->setCornerRadius(kBadgeCornerRadius);
  badge->setClipsToBounds(true);
  badge->layer()->setBorderWidth(kBadgeBorderWidth);
  badge->layer()->setBorderColor(UIColor::colorWithWhite(kBadgeBorderWhite, 1));
}

// The format must hold exactly one floating-point conversion, as the value is passed as a double.
// Text beyond 63 characters is cut off by snprintf.
std::string formatted(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof(text), format, value);
  return text;
}

}  // namespace

// The viewer has to be owned by a shared_ptr, because initCollectView calls shared_from_this to
// set itself as data source and delegate.
std::shared_ptr<PicViewController> PicViewController::create() {
  return std::shared_ptr<PicViewController>(new PicViewController());
}

uikit::UIStatusBarStyle PicViewController::preferredStatusBarStyle() const {
  return uikit::UIStatusBarStyle::LightContent;
}

void PicViewController::viewDidLoad() {
  UIViewController::viewDidLoad();
  registerNib();
  // The fixed views come first: the init methods below style the badges, and initCollectView lifts
  // these views above the pictures.
  for (const auto& fixed : uikit::UINib::loadNibNamed(kNibName, *this)) view()->addSubview(fixed);
  view()->setBackgroundColor(UIColor::blackColor());
  const uikit::CGSize screen = uikit::UIScreen::mainScreen().bounds().size;
  // The page size must be set before initCollectView, which takes the item size from it.
  // initGestures in turn needs the collection view to exist, to attach the single tap.
  setNowWidth(static_cast<float>(screen.width));
  nowHeight = static_cast<float>(screen.height);
  view()->setFrame({{0, 0}, {nowWidth(), nowHeight}});
  initCollectView();
  initGestures();
  initDownloadView();
  initOriginalInfoArray();
  allDataArray.clear();
  // A set that already has its pictures is shown at once. Otherwise they are requested with isPre
  // false and isInit true, and the counter and total are not filled in here.
  if (curPicObj && (curPicObj->picArray || curPicObj->isLocalImageObjArray)) {
    handleTheDataAndViewWithObj(curPicObj, true);
    allLabel->setText(formatted("/ %.0f", static_cast<double>(curPicObj->count())));
    indexLabel->setText(std::to_string(pageIndexCurrent + 1));
    // Relies on initOriginalInfoArray having marked the entries as offered; before that no entry
    // would show the offer.
    handleTheOriginalViewWhenTurnPage();
  } else if (getPicArrayBlock) {
    getPicArrayBlock(curPicObj, false, true);
  }
  // Asks for the following and the preceding set a little after the first one is up. Nothing is
  // requested for a neighbour that already has its addresses.
  after(kNeighbourRequestDelay, [this] {
    handleTheNextOrPreObjToDisplayWithCurrentObj(curPicObj, false);
    handleTheNextOrPreObjToDisplayWithCurrentObj(curPicObj, true);
  });
  handleTheStateBarAnimationDur(0, false);
}

// Builds the collection view for the current page size and direction, at load and again on each
// rotation. The old view is removed first, so position and content are lost: the caller has to
// reload and restore the offset.
void PicViewController::initCollectView() {
  if (collectionView) collectionView->removeFromSuperview();
  auto layout = std::make_shared<uikit::UICollectionViewFlowLayout>();
  layout->setItemSize({nowWidth(), nowHeight});
  layout->setMinimumLineSpacing(0);
  layout->setMinimumInteritemSpacing(0);
  layout->setSectionInset({0, 0, 0, 0});
  layout->setScrollDirection(leftRightSlider ? uikit::UICollectionViewScrollDirection::Horizontal
                                             : uikit::UICollectionViewScrollDirection::Vertical);
  collectionView = std::make_shared<uikit::UICollectionView>(CGRect{{0, 0}, {nowWidth(), nowHeight}}, layout);
  collectionView->setPagingEnabled(true);
  collectionView->setShowsHorizontalScrollIndicator(false);
  collectionView->setShowsVerticalScrollIndicator(false);
  collectionView->setBackgroundColor(UIColor::clearColor());
  auto self = std::static_pointer_cast<PicViewController>(shared_from_this());
  collectionView->setDataSource(self);
  collectionView->setDelegate(self);
  collectionView->registerClass([](const std::string&) { return std::make_shared<PicViewerCell>(); },
                                 PicViewerCell::kReuseIdentifier);
  // The single tap that closes the viewer moves to every rebuilt collection view.
  if (singleTap_) collectionView->addGestureRecognizer(singleTap_);
  view()->addSubview(collectionView);
  // The new collection view was added on top and would cover the counter, the offer and the save
  // control, so these are lifted above it again.
  for (const uikit::UIViewPtr& fixed : {uikit::UIViewPtr(allLabel), uikit::UIViewPtr(indexLabel), originalBgView,
                                        downloadBgView}) {
    if (fixed) view()->bringSubviewToFront(fixed);
  }
  didInitCollectView();
}

void PicViewController::initGestures() {
  singleTap_ = std::make_shared<uikit::UITapGestureRecognizer>();
  singleTap_->addTarget(this, whileAlive([this](uikit::UIGestureRecognizer&) { singleClicked(); }));
  auto doubleTap = std::make_shared<uikit::UITapGestureRecognizer>();
  doubleTap->setNumberOfTapsRequired(2);
  // The block holds the recognizer as a plain pointer, since a shared one inside the recognizer's
  // own block would keep it alive for good. The double tap sits on the viewer's view and therefore
  // needs no moving when the collection view is rebuilt.
  doubleTap->addTarget(this, whileAlive([this, tap = doubleTap.get()](uikit::UIGestureRecognizer&) {
                         if (auto cell = getCurrentCell()) cell->handleWhenScaleWithAnimation(true, tap);
                       }));
  // Without this the first tap of a double tap would already count as a single tap.
  singleTap_->requireGestureRecognizerToFail(doubleTap);
  collectionView->addGestureRecognizer(singleTap_);
  view()->addGestureRecognizer(doubleTap);
}

void PicViewController::initDownloadView() {
  if (!downloadBgView) return;
  styleBadge(downloadBgView);
  downloadBgView->setHidden(!canDownload);
}

// Prepares the offer of the full-size picture: it starts hidden, and
// handleTheOriginalViewWhenTurnPage shows it for pages whose entry is marked here as offered. An
// entry qualifies when it is larger than kOfferMinimumKilobytes and has an address.
void PicViewController::initOriginalInfoArray() {
  styleBadge(originalBgView);
  originalBgView->setHidden(true);
  originalBgView->setUserInteractionEnabled(false);
  if (curPicObj) {
    Value entries = Value::makeArray();
    for (const Value& entry : curPicObj->originInfoArray.arrayValue()) {
      // An entry that is no dictionary is replaced by an empty one, not skipped, because entries
      // are matched to pictures by position.
      Value copy = entry.isDictionary() ? entry : Value::makeDictionary();
      if (entry[travel::OriginImage::kSizeKey].floatValue() > kOfferMinimumKilobytes &&
          !entry[travel::OriginImage::kURLKey].stringValue().empty()) {
        copy.setObject(travel::OriginImage::kStateOffered, travel::OriginImage::kStateKey);
      }
      entries.addObject(copy);
    }
    curPicObj->originInfoArray = entries;
  }
  auto tap = std::make_shared<uikit::UITapGestureRecognizer>();
  tap->addTarget(this, whileAlive([this](uikit::UIGestureRecognizer&) { chooseOriginalImage(); }));
  originalBgView->addGestureRecognizer(tap);
}

// Appends the set as the last section and, on the first show, scrolls to startIndex. A null set
// only reloads the view. A start index of 0 or one past the end leaves the viewer on the first
// page.
void PicViewController::handleTheDataAndViewWithObj(const PictureViewerObjectPtr& set, bool isInit) {
  if (set) allDataArray.push_back(set);
  collectionView->reloadData();
  if (set && isInit && startIndex > 0 && static_cast<size_t>(startIndex) < set->count()) {
    auto offset = collectionView->contentOffset();
    // The layout has to be done before the offset is set, so that the content is already wide
    // enough for it. With pages 400 wide and startIndex 3 the offset becomes 1200, which
    // getCurrentPageIndex reads back as page 3.
    collectionView->layoutIfNeeded();
    collectionView->setContentOffset({offset.x + startIndex * collectionView->bounds().size.width, offset.y});
    pageIndexCurrent = getCurrentPageIndex();
    // Both indexes are made equal so that this jump does not count as a page turn in
    // scrollViewDidEndDecelerating.
    pageIndexLast = pageIndexCurrent;
  }
  if (isInit) {
    // Rotation stays locked until the delay has passed, and is not unlocked at that moment if
    // there is still no set to show.
    after(kRotationUnlockDelay, [this] {
      if (allDataArray.empty()) return;
      autoRotate = true;
      supportedInterfaceOri = kUnlockedOrientations;
      // A phone already held sideways turns the viewer now.
      uikit::UIViewController::attemptRotationToDeviceOrientation();
    });
  }
}

// Rounds an offset to the nearest page, changing over at the half. With a page of 400, offset 199
// gives page 0, 200 gives page 1 and 900 gives page 2.
int32_t PicViewController::pageIndexOf(double offset) const {
  const double page = leftRightSlider ? collectionView->bounds().size.width : collectionView->bounds().size.height;
  // A view without a size yet counts as page 0; this also keeps the division below from dividing
  // by zero.
  if (page <= 0) return 0;
  return static_cast<int32_t>(std::floor((offset - page / 2) / page)) + 1;
}

int32_t PicViewController::getCurrentPageIndex() const {
  const auto offset = collectionView->contentOffset();
  return pageIndexOf(leftRightSlider ? offset.x : offset.y);
}

// Finds the cell of the settled page by its left edge: page 2 with items 400 wide is the cell at x
// 800. The result is null when no visible cell stands exactly there, so callers have to check it.
std::shared_ptr<PicViewerCell> PicViewController::getCurrentCell() const {
  auto* layout = dynamic_cast<uikit::UICollectionViewFlowLayout*>(collectionView->collectionViewLayout().get());
  const double itemWidth = layout ? layout->itemSize().width : nowWidth_;
  for (const auto& cell : collectionView->visibleCells()) {
    if (cell->frame().origin.x == pageIndexCurrent * itemWidth) return std::dynamic_pointer_cast<PicViewerCell>(cell);
  }
  return nullptr;
}

long PicViewController::numberOfSectionsInCollectionView(uikit::UICollectionView&) {
  return static_cast<long>(allDataArray.size());
}

long PicViewController::collectionViewNumberOfItemsInSection(uikit::UICollectionView&, long section) {
  // Also keeps the unsigned index below within the list, since a negative section would turn into
  // a huge number.
  if (section < 0 || static_cast<size_t>(section) >= allDataArray.size()) return 0;
  return static_cast<long>(allDataArray[static_cast<size_t>(section)]->count());
}

uikit::UICollectionViewCellPtr PicViewController::collectionViewCellForItemAtIndexPath(
    uikit::UICollectionView& view, const NSIndexPath& indexPath) {
  auto cell = std::dynamic_pointer_cast<PicViewerCell>(
      view.dequeueReusableCellWithReuseIdentifier(PicViewerCell::kReuseIdentifier, indexPath));
  // Remembers the cell prepared last, which while scrolling is the page coming into view. The
  // scroll callbacks use it to tell which set and row the user is reaching.
  currentIndexPath = indexPath;
  const auto& set = allDataArray.at(static_cast<size_t>(indexPath.section));
  const long row = indexPath.row;
  if (set->isLocalImageObjArray) {
    // A row without a picture is still configured, with null, so that a reused cell does not keep
    // the picture of another page.
    cell->configureWithImage(static_cast<size_t>(row) < set->imageArray.size() ? set->imageArray[row] : nullptr, row,
                             nullptr);
  } else {
    const auto start = static_cast<size_t>(row) < startImageViewsArray.size() ? startImageViewsArray[row] : nullptr;
    cell->configureWithURL(getURLWithIndex(row, set), row, start, nullptr);
  }
  return cell;
}

// Picks the address for a row: the normal one from the set, replaced by the full-size one once the
// user has chosen it and it is not empty. A row past the end of the list gives an empty string.
std::string PicViewController::getURLWithIndex(long row, const PictureViewerObjectPtr& set) const {
  std::string address =
      set->picArray && static_cast<size_t>(row) < set->picArray->size() ? (*set->picArray)[row] : std::string();
  if (curPicObj && static_cast<size_t>(row) < curPicObj->originInfoArray.count()) {
    const Value entry = curPicObj->originInfoArray[static_cast<size_t>(row)];
    const std::string url = entry[travel::OriginImage::kURLKey].stringValue();
    if (entry[travel::OriginImage::kStateKey].stringValue() == travel::OriginImage::kStateChosen && !url.empty())
      address = url;
  }
  return address;
}

void PicViewController::scrollViewDidScroll(uikit::UIScrollView&) {
  // The calls to front() and back() below need at least one set.
  if (!collectionView || allDataArray.empty()) return;
  const int32_t p = getCurrentPageIndex();
  if (currentIndexPath) {
    const long lastSection = static_cast<long>(allDataArray.size()) - 1;
    // Forward, the next set is requested when the last picture of the last section comes up. Since
    // pageIndexLast is updated at the end, a branch is entered only by the callback in which the
    // page number changes, not by every small movement.
    if (p > pageIndexLast && currentIndexPath->section == lastSection &&
        currentIndexPath->row == static_cast<long>(allDataArray.back()->count()) - 1) {
      handleTheNextOrPreObjToDisplayWithCurrentObj(allDataArray.back(), false);
    } else if (p < pageIndexLast && currentIndexPath->section == 0 &&
               currentIndexPath->row == (allDataArray.front()->count() > 1 ? 1 : 0)) {
      handleTheNextOrPreObjToDisplayWithCurrentObj(allDataArray.front(), true);
    }
  }
  pageIndexLast = p;
}

void PicViewController::scrollViewDidEndDecelerating(uikit::UIScrollView&) {
  // scrollViewDidScroll keeps pageIndexLast up to date, so equal values mean the drag fell back to
  // the page it started from.
  if (pageIndexCurrent == pageIndexLast) return;
  if (currentIndexPath && static_cast<size_t>(currentIndexPath->section) < allDataArray.size()) {
    curPicObj = allDataArray[static_cast<size_t>(currentIndexPath->section)];
  }
  handleTheNextOrPreObjToDisplayWithCurrentObj(curPicObj, false);
  handleTheNextOrPreObjToDisplayWithCurrentObj(curPicObj, true);
  // The set and the page must both be updated before the next call, which reads them for the
  // counter and the full-size offer.
  pageIndexCurrent = getCurrentPageIndex();
  handleWhenScrollViewDidEndDecelerating();
}

void PicViewController::handleWhenScrollViewDidEndDecelerating() {
  indexLabel->setText(std::to_string(pageIndexCurrent + 1));
  handleTheOriginalViewWhenTurnPage();
}

// Shows the offer only while the entry of the current page is in the offered state; a chosen entry
// or a page without an entry hides it. A set without any entries leaves the badge as it is.
void PicViewController::handleTheOriginalViewWhenTurnPage() {
  if (!curPicObj || curPicObj->originInfoArray.count() == 0) return;
  const bool inRange = pageIndexCurrent >= 0 && static_cast<size_t>(pageIndexCurrent) < curPicObj->originInfoArray.count();
  const Value entry = inRange ? curPicObj->originInfoArray[static_cast<size_t>(pageIndexCurrent)] : Value();
  const bool offered = entry[travel::OriginImage::kStateKey].stringValue() == travel::OriginImage::kStateOffered;
  originalBgView->setHidden(!offered);
  originalBgView->setUserInteractionEnabled(offered);
  if (offered) {
    // An entry of 2560 kilobytes reads 原图(2.50M).
    originalLabel->setText(
        formatted("原图(%.2fM)", entry[travel::OriginImage::kSizeKey].floatValue() / kKilobytesPerMegabyte));
  }
}

void PicViewController::chooseOriginalImage() {
  if (!curPicObj || pageIndexCurrent < 0 ||
      static_cast<size_t>(pageIndexCurrent) >= curPicObj->originInfoArray.count()) {
    return;
  }
  // The changed entry is stored back before the two calls below, as both depend on it: the offer
  // hides because the state is no longer "offered", and the reloaded cell gets the full-size
  // address from getURLWithIndex.
  Value entry = curPicObj->originInfoArray[static_cast<size_t>(pageIndexCurrent)];
  entry.setObject(travel::OriginImage::kStateChosen, travel::OriginImage::kStateKey);
  (*curPicObj->originInfoArray.mutableArray())[static_cast<size_t>(pageIndexCurrent)] = entry;
  handleTheOriginalViewWhenTurnPage();
  collectionView->reloadItemsAtIndexPaths({NSIndexPath{0, pageIndexCurrent}});
}

// Neighbours are found by their index field, not by their place in originAllDataArray: from a set
// with index 4, the next is the one with 5 and the previous the one with 3. Returns null at either
// end and for a null set.
PictureViewerObjectPtr PicViewController::neighbourOf(const PictureViewerObjectPtr& set, bool isPre) const {
  if (!set) return nullptr;
  const int32_t wanted = set->index + (isPre ? -1 : 1);
  for (const auto& candidate : originAllDataArray) {
    if (candidate && candidate->index == wanted) return candidate;
  }
  return nullptr;
}

void PicViewController::handleTheNextOrPreObjToDisplayWithCurrentObj(const PictureViewerObjectPtr& set, bool isPre) {
  auto neighbour = neighbourOf(set, isPre);
  // A set with addresses has been loaded before, so it is not requested again.
  if (neighbour && !neighbour->picArray && getPicArrayBlock) getPicArrayBlock(neighbour, isPre, false);
}

void PicViewController::handleTheViewAfterGetPicArrayDataFromServerWithObj(const PictureViewerObjectPtr& set,
                                                                           const std::vector<std::string>& picArray,
                                                                           bool isPre, bool isInit) {
  if (!set) return;
  // From here on the set counts as loaded, which stops further requests for it.
  set->picArray = picArray;
  if (isPre) {
    allDataArray.insert(allDataArray.begin(), set);
    collectionView->reloadData();
    const auto offset = collectionView->contentOffset();
    // Sections inserted in front push the picture on screen to the right, so the offset moves
    // along by the same number of pages. With 5 new pictures and pages 400 wide, offset 0 becomes
    // 2000 and the user still sees the same picture.
    collectionView->setContentOffset(
        {offset.x + collectionView->bounds().size.width * static_cast<double>(picArray.size()), offset.y});
  } else {
    handleTheDataAndViewWithObj(set, isInit);
  }
  // The page numbers have shifted with the new section; taking both from the offset keeps the
  // correction from looking like a page turn.
  pageIndexCurrent = getCurrentPageIndex();
  pageIndexLast = pageIndexCurrent;
}

void PicViewController::handleWhenGoBack() {
  // The cache is cleared after the dismissal has finished. The block captures nothing, so it does
  // not depend on the viewer still being there.
  dismissViewControllerAnimated(true, [] { YYWebGetImage::removeCacheIsNeedMemory(true, false); });
}

void PicViewController::didReceiveMemoryWarning() {
  UIViewController::didReceiveMemoryWarning();
  YYWebGetImage::removeCacheIsNeedMemory(true, false);
}

void PicViewController::showToast(const std::string& text) {
  PopManager::sharedInstance().showMessage(text, kToastTop, view());
}

void PicViewController::delayShowFailedWithText(const std::string& text) {
  showToast(text);
  // The delay leaves the message on screen for a while before the viewer closes.
  after(kFailedCloseDelay, [this] { handleWhenGoBack(); });
}

// Computes where a picture rests on the screen, which is the end of the opening animation and the
// start of the closing one. The picture's pixel size is used as points and scaled down to the
// screen width where it is wider, never enlarged.
CGRect PicViewController::getBigImageLastFrameWithImage(const uikit::UIImagePtr& image) {
  const CGRect bounds = uikit::UIScreen::mainScreen().bounds();
  const double screenScale = uikit::UIScreen::mainScreen().scale();
  const double W = bounds.size.width, H = bounds.size.height;
  const double pw = image ? image->size().width * screenScale : 0;
  const double ph = image ? image->size().height * screenScale : 0;
  // An empty picture rests as a point in the middle (no ratio to take).
  if (pw <= 0 || ph <= 0) return {{W / 2, H / 2}, {0, 0}};
  const float rw = static_cast<float>(W / pw), rh = static_cast<float>(H / ph);
  const float s = std::min(rw, rh);
  double scale = 1;
  bool topAligned = false;
  // Examples on a 400 x 800 screen: 200 x 300 pixels fit both ways and stay as they are, centred.
  // 800 x 3200 is tall, so it becomes 400 x 1600 and starts at the top. 800 x 800 becomes 400 x
  // 400, centred at y 200.
  if (s > 1) {
    scale = 1;
  } else if (rw > rh) {
    // A picture that is tall but narrower than the screen is limited to scale 1: 200 x 1600 keeps
    // its size and starts at x 100, y 0.
    scale = std::min(rw, 1.0f);
    topAligned = true;
  } else {
    scale = rw;
  }
  const double width = pw * scale, height = ph * scale;
  return {{(W - width) / 2, topAligned ? 0 : (H - height) / 2}, {width, height}};
}

void PicViewController::goToDownload() {
  // Saves the picture as the current cell holds it, so a full-size picture is saved only once it
  // has been chosen and loaded. No cell or no picture yet gives the "not loaded" message.
  auto cell = getCurrentCell();
  auto image = cell && cell->imagePlayerScrollView && cell->imagePlayerScrollView->imageView
                   ? cell->imagePlayerScrollView->imageView->image()
                   : nullptr;
  if (!image) {
    showToast(kNotLoadedMessage);
    return;
  }
  services::UIImageWriteToSavedPhotosAlbum(image, whileAlive([this](const std::string& error) {
                                             showToast(error.empty() ? kSavedMessage : kSaveFailedMessage);
                                           }));
}

void PicViewController::willAnimateRotationToInterfaceOrientation(uikit::UIInterfaceOrientation orientation, double) {
  handleViewSizeIsLandscape(orientation == uikit::UIInterfaceOrientation::LandscapeLeft ||
                            orientation == uikit::UIInterfaceOrientation::LandscapeRight);
}

void PicViewController::handleViewSizeIsLandscape(bool isLandscape) {
  // The offset restored at the end runs along x, so the rebuilt view has to scroll sideways.
  leftRightSlider = true;
  const uikit::CGSize bounds = uikit::UIScreen::mainScreen().bounds().size;
  // The screen bounds may still be those of the old orientation, so they are swapped only when
  // they disagree with the new one. For landscape, 400 x 800 is swapped to 800 x 400, while 800 x
  // 400 is kept.
  const bool turn = isLandscape == (bounds.width < bounds.height);
  setNowWidth(static_cast<float>(turn ? bounds.height : bounds.width));
  nowHeight = static_cast<float>(turn ? bounds.width : bounds.height);
  view()->setFrame({{0, 0}, {nowWidth(), nowHeight}});
  placeFixedViews();
  initCollectView();
  collectionView->reloadData();
  // The rebuilt view starts at offset 0. It needs its content laid out before it can be moved back
  // to the settled page, now measured in the new page width.
  collectionView->layoutIfNeeded();
  collectionView->setContentOffset({pageIndexCurrent * nowWidth(), 0});
}

void PicViewController::placeFixedViews() {
  // The page width includes the gap between pages; without taking it off, the save control would
  // stand too far to the right and the offer off centre.
  const FixedFrames frames(uikit::CGSize{nowWidth() - kPageGap, nowHeight});
  const std::pair<uikit::UIViewPtr, CGRect> placed[] = {{indexLabel, frames.index},
                                                        {allLabel, frames.all},
                                                        {originalBgView, frames.offer},
                                                        {downloadBgView, frames.save}};
  for (const auto& [fixed, frame] : placed) {
    if (fixed) fixed->setFrame(frame);
  }
}

void PicViewController::handleTheStateBarAnimationDur(float duration, bool display) {
  // Set before the update, which makes the system ask the controller again for its status bar
  // settings.
  stateBarDisplay = display;
  UIView::animateWithDuration(duration, [this] { setNeedsStatusBarAppearanceUpdate(); });
}

// Opening animation: grows the picture out of its thumbnail. It runs only if the picture is cached
// and the thumbnail still exists; otherwise the collection view simply stays visible.
void PicViewController::startShowWithAnimationInContainerView(const uikit::UIViewPtr&) {
  if (startIndex < 0 || static_cast<size_t>(startIndex) >= startImageViewsArray.size() || !curPicObj) return;
  for (size_t i = 0; i < startImageViewsArray.size(); ++i) {
    auto& start = startImageViewsArray[i];
    if (!start) continue;
    const bool present = curPicObj->picArray && i < curPicObj->picArray->size();
    start->bigImageSrc = present ? (*curPicObj->picArray)[i] : std::string();
    if (present) {
      start->isCached =
          YYWebGetImage::isWebAddress(start->bigImageSrc) ? YYWebGetImage::theImageIsInCache(start->bigImageSrc) : true;
    }
  }
  auto start = startImageViewsArray[static_cast<size_t>(startIndex)];
  if (!start || !start->isCached || start->startImageView.expired()) return;
  // Hidden while the copy grows. Each way out from here has to show it again: a failed load, a
  // lost thumbnail and the end of the animation all do.
  collectionView->setHidden(true);
  YYWebGetImage::downloadImageWithURL(start->bigImageSrc,
                                      whileAlive([this, start](const uikit::UIImagePtr& image, bool success,
                                                               services::WebImageFromType, const std::string&) {
                                        if (success && image) {
                                          growFromThumbnail(start, image);
                                        } else {
                                          collectionView->setHidden(false);
                                        }
                                      }));
}

void PicViewController::growFromThumbnail(const PicViewerAnimationObjPtr& start, const uikit::UIImagePtr& image) {
  // Looked up again, because the thumbnail is held weakly and may have gone while the picture was
  // being loaded.
  auto thumbnail = start->startImageView.lock();
  if (!thumbnail || !thumbnail->superview()) {
    collectionView->setHidden(false);
    return;
  }
  auto moving = std::make_shared<uikit::UIImageView>(image);
  moving->setContentMode(uikit::UIViewContentMode::ScaleAspectFill);
  moving->setClipsToBounds(true);
  // The thumbnail's frame is relative to its own superview, so its origin is converted to the
  // viewer's coordinates first.
  const uikit::CGPoint origin = thumbnail->superview()->convertPointToView(thumbnail->frame().origin, view().get());
  moving->setFrame({origin, thumbnail->frame().size});
  view()->insertSubview(moving, 0);
  const CGRect rest = getBigImageLastFrameWithImage(image);
  UIView::animateWithDuration(
      kGrowDuration, [moving, rest] { moving->setFrame(rest); },
      [moving, shown = whileAlive([this] { collectionView->setHidden(false); })](bool) {
        moving->removeFromSuperview();
        shown();
      });
}

// Closing animation: shrinks the current picture back to its thumbnail, inside the container of
// the transition. All conditions are checked before anything is hidden, so when one fails the
// views are left untouched.
void PicViewController::endShowWithAnimationInContainerView(const uikit::UIViewPtr& containerView) {
  const int32_t page = getCurrentPageIndex();
  if (page < 0 || static_cast<size_t>(page) >= startImageViewsArray.size()) return;
  auto start = startImageViewsArray[static_cast<size_t>(page)];
  auto cell = getCurrentCell();
  auto image = cell && cell->imagePlayerScrollView && cell->imagePlayerScrollView->imageView
                   ? cell->imagePlayerScrollView->imageView->image()
                   : nullptr;
  auto thumbnail = start ? start->startImageView.lock() : nullptr;
  if (!image || !thumbnail || !thumbnail->image() || !start->isCached || !thumbnail->superview()) return;
  collectionView->setHidden(true);
  thumbnail->setHidden(true);
  // The thumbnail takes over the viewer's picture while hidden, so nothing changes visibly when it
  // reappears under the copy at the end.
  thumbnail->setImage(image);
  auto moving = std::make_shared<uikit::UIImageView>(image);
  moving->setClipsToBounds(true);
  moving->setContentMode(uikit::UIViewContentMode::ScaleAspectFill);
  moving->setFrame(getBigImageLastFrameWithImage(image));
  containerView->addSubview(moving);
  const uikit::CGPoint origin =
      thumbnail->superview()->convertPointToView(thumbnail->frame().origin, containerView.get());
  const CGRect target{origin, thumbnail->frame().size};
  UIView::animateWithDuration(kGrowDuration, [moving, target] { moving->setFrame(target); },
                              [thumbnail](bool) { thumbnail->setHidden(false); });
}

// Builds a viewer for a single set and presents it. Returns null, with nothing presented, when
// there are no pictures or the presenter is not in a window.
std::shared_ptr<PicViewController> PicViewerFun::watchPictureWithTitle(
    const std::string& title, const std::vector<std::string>& dataArray, int32_t startIndex, bool isLocalImage,
    const Value& originalInfoArray, const std::vector<PicViewerAnimationObjPtr>& startImageViewsArray,
    bool canDownload, const uikit::UIViewControllerPtr& presenter) {
  auto set = std::make_shared<PictureViewerObject>();
  set->title = title;
  set->picArray = dataArray;
  set->isLocalImageObjArray = isLocalImage;
  set->originInfoArray = Value::makeArray();
  for (const Value& entry : originalInfoArray.arrayValue()) set->originInfoArray.addObject(entry);
  if (dataArray.empty()) return nullptr;
  // isViewLoaded is asked first because calling view() on a controller would load its view.
  if (!presenter || !presenter->isViewLoaded() || !presenter->view()->window()) return nullptr;

  auto viewer = PicViewController::create();
  viewer->curPicObj = set;
  // A start index outside the list falls back to the first picture: with 3 pictures, 3 and -1 both
  // become 0.
  viewer->startIndex = startIndex >= 0 && static_cast<size_t>(startIndex) < dataArray.size() ? startIndex : 0;
  viewer->canDownload = canDownload;
  viewer->startImageViewsArray = startImageViewsArray;
  // A presenter that does not implement the transitioning protocol gives null here, which means
  // the standard transition.
  viewer->setTransitioningDelegate(std::dynamic_pointer_cast<uikit::UIViewControllerTransitioningDelegate>(presenter));
  // This style keeps the presenter's views in the window beneath the viewer, where the thumbnails
  // for the animations are.
  viewer->setModalPresentationStyle(uikit::UIModalPresentationStyle::OverFullScreen);
  presenter->presentViewController(viewer, true);
  return viewer;
}
