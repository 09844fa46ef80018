/*
 * Builds the share panel, slides it in and out, and passes the chosen platform on to
 * SocialManager. setUpWithParentVC stores the share object and blocks, builds the views, shows
 * them and then prepares the texts; a tap on a tile later reads that prepared object.
 * setUpShareToThirdPartyWithIndex takes the same share path without building a panel. Two
 * collection views share this object as data source and delegate, and entriesOf decides which list
 * belongs to which. A tile's title is also its key: shareIndexOfTitle maps it to a platform, and a
 * title it doesn't know belongs to an extra button.
 */
#include "Src/account/social/ShareView.h"

#include "Src/account/social/PlatformModel.h"
#include "Src/account/social/ShareText.h"
#include "Src/account/social/ShareTile.h"
#include "Src/account/social/SocialManager.h"
#include "Src/core/AppDelegate.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITapGestureRecognizer.h"

namespace {

constexpr double kRowTop = 30;
constexpr double kRowHeight = 100;
// The first row ends at 30 + 100 = 130, which leaves 14 points between the rows.
constexpr double kSecondRowTop = 144;
constexpr double kCancelHeight = 48;
// Layout of the first row where the screen mode sets none.
constexpr uikit::UIEdgeInsets kDefaultInsets{17, 10, 15, 10};
constexpr double kDefaultLineSpacing = 10;

// Compares pixels, not points: 375 by 667 points at scale 2 match 750 by 1334. The sides are
// compared in order, so a screen with width and height swapped does not match.
bool screenModeIs(double width, double height) {
  const auto& screen = uikit::UIScreen::mainScreen();
  return screen.bounds().size.width * screen.scale() == width && screen.bounds().size.height * screen.scale() == height;
}

// The view tagged `tag` in the cell's content.
uikit::UIViewPtr taggedView(const uikit::UICollectionViewCell& cell, long tag) {
  // Searches direct subviews only, so the tagged views must sit immediately in the content view.
  for (const uikit::UIViewPtr& view : cell.contentView()->subviews()) {
    if (view->tag() == tag) return view;
  }
  return nullptr;
}

class ShareCollectionCell : public uikit::UICollectionViewCell {
 public:
  // The views are made once per cell and found again by tag when the cell is filled. Their frames
  // can stay fixed because makeRow gives the items the same sharetile::kSize.
  ShareCollectionCell() {
    auto image = std::make_shared<uikit::UIImageView>();
    image->setTag(ShareView::kCellImageTag);
    auto label = std::make_shared<uikit::UILabel>();
    label->setTag(ShareView::kCellTitleTag);
    sharetile::style(*image, *label);
    label->setTextColor(uikit::UIColor::colorWithWhite(0.3, 1));
    sharetile::layOut(*image, *label, {{0, 0}, sharetile::kSize});
    contentView()->addSubview(image);
    contentView()->addSubview(label);
  }
};

std::shared_ptr<uikit::UICollectionView> makeRow(const uikit::CGRect& frame,
                                                  std::shared_ptr<uikit::UICollectionViewFlowLayout> layout) {
  layout->setItemSize(sharetile::kSize);
  layout->setScrollDirection(uikit::UICollectionViewScrollDirection::Horizontal);
  auto row = std::make_shared<uikit::UICollectionView>(frame, layout);
  row->registerClass([](const std::string&) -> uikit::UICollectionViewCellPtr { return std::make_shared<ShareCollectionCell>(); }, ShareView::kCellIdentifier);
  row->setBackgroundColor(uikit::UIColor::clearColor());
  return row;
}

}  // namespace

ShareView::ShareView() : dataArray(platformEntries()) {}

// The panel's methods call shared_from_this, so a shared_ptr has to own it from the start.
std::shared_ptr<ShareView> ShareView::create() { return std::shared_ptr<ShareView>(new ShareView()); }

// Titles are matched exactly, so a title changed in platformEntries must change here too, or its
// tile would be treated as an extra button. -1 means the title names no platform.
int ShareView::shareIndexOfTitle(const std::string& title) {
  if (title == "微博") return kShareWeibo;
  if (title == "微信") return kShareWeChatFriend;
  if (title == "朋友圈") return kShareWeChatMoments;
  if (title == "QQ") return kShareQQ;
  if (title == "QQ空间") return kShareQZone;
  return -1;
}

// Each entry is a picture name followed by a title. The order is the one shown on screen and is
// independent of the ShareIndex values.
const std::vector<ShareView::Entry>& ShareView::platformEntries() {
  static const std::vector<Entry> kEntries{{"public_button_share_wb.png", "微博"},
                                           {"public_button_share_kj.png", "QQ空间"},
                                           {"public_button_share_qq.png", "QQ"},
                                           {"public_button_share_pyq.png", "朋友圈"},
                                           {"public_button_share_wx.png", "微信"}};
  return kEntries;
}

void ShareView::setUpWithParentVC(const uikit::UIViewControllerPtr& parent, const std::shared_ptr<ShareInfoObj>& obj,
                                  ShareCompletion completion, OtherButtonClickBlock otherBlock) {
  uikit::UIViewControllerPtr shownOver = parent;
  // With neither a parent nor a navigation controller the panel is still built, but it is added to
  // no view.
  if (!shownOver) {
    if (const auto nav = AppDelegate::currentRootNav()) shownOver = nav->topViewController();
  }
  parentVC = shownOver;
  shareObj = obj;
  shareCompletion = std::move(completion);
  otherButtonClickBlock = std::move(otherBlock);
  // Has to be set before buildPanel, which takes the panel's height and the second row's
  // visibility from it. The share object must not be null, here or in the later steps.
  secondArray = shareObj->otherButtonsArray;
  buildPanel();
  if (shownOver) shownOver->view()->addSubview(shared_from_this());
  show();
  handleTheShareInfoFirstAndReturnShareTitle();
}

void ShareView::buildPanel() {
  const uikit::CGRect screen = uikit::UIScreen::mainScreen().bounds();
  setFrame(screen);
  // A tap anywhere on the panel or its dimmed mask is the panel's, never the
  // screen's beneath (the room's heart).
  setKeepsTaps(true);
  maskView = std::make_shared<uikit::UIView>(uikit::CGRect{{0, 0}, screen.size});
  maskView->setBackgroundColor(uikit::UIColor::blackColor());
  maskView->setAlpha(0);
  maskView->addGestureRecognizer(
      std::make_shared<uikit::UITapGestureRecognizer>(whileAlive([this](uikit::UIGestureRecognizer&) { hideView(); })));
  addSubview(maskView);

  const double height = secondArray.empty() ? kPanelHeight : kPanelHeightWithExtras;
  // Starts just below the screen's lower edge, at y 667 on a screen 667 points high, so that show
  // can slide it up.
  customView = std::make_shared<uikit::UIView>(uikit::CGRect{{0, screen.size.height}, {screen.size.width, height}});
  customView->setBackgroundColor(uikit::UIColor::colorWithWhite(0.96, 1));
  addSubview(customView);

  // In a horizontal flow the line spacing is the gap between neighbouring columns, so it separates
  // the tiles. At 414 points wide, five tiles with gaps and side insets of 27 take 250 + 6 * 27 =
  // 412.
  flowlayout = std::make_shared<uikit::UICollectionViewFlowLayout>();
  if (screenModeIs(750, 1334)) {
    flowlayout->setSectionInset({17, 21, 15, 21});
    flowlayout->setMinimumLineSpacing(21);
  } else if (screenModeIs(1242, 2208)) {
    flowlayout->setSectionInset({17, 27, 15, 27});
    flowlayout->setMinimumLineSpacing(27);
  } else {
    flowlayout->setSectionInset(kDefaultInsets);
    flowlayout->setMinimumLineSpacing(kDefaultLineSpacing);
  }
  const auto self = std::static_pointer_cast<ShareView>(shared_from_this());
  collectionView = makeRow({{0, kRowTop}, {screen.size.width, kRowHeight}}, flowlayout);
  auto secondLayout = std::make_shared<uikit::UICollectionViewFlowLayout>();
  secondLayout->setSectionInset(kDefaultInsets);
  secondLayout->setMinimumLineSpacing(kDefaultLineSpacing);
  secondCollectionView = makeRow({{0, kSecondRowTop}, {screen.size.width, kRowHeight}}, secondLayout);
  // The second row is made even without extra buttons and merely hidden, so the code below can
  // treat both rows alike.
  secondCollectionView->setHidden(secondArray.empty());
  for (const auto& row : {collectionView, secondCollectionView}) {
    row->setDataSource(self);
    row->setDelegate(self);
    customView->addSubview(row);
  }

  // Placed from the panel's own height, which keeps it at the bottom edge with one row or two.
  auto cancel = std::make_shared<uikit::UIButton>(
      uikit::CGRect{{0, height - kCancelHeight}, {screen.size.width, kCancelHeight}});
  cancel->setTitle("取消", uikit::UIControlStateNormal);
  cancel->setTitleColor(uikit::UIColor::colorWithWhite(0.2, 1), uikit::UIControlStateNormal);
  cancel->setBackgroundColor(uikit::UIColor::whiteColor());
  cancel->addTarget(this, whileAlive([this](uikit::UIControl&) { hideView(); }), uikit::UIControlEventTouchUpInside);
  customView->addSubview(cancel);
}

void ShareView::show() {
  const double height = customView->frame().size.height;
  // The animation block shares ownership, so the panel can't be destroyed before the block has
  // run.
  const auto self = std::static_pointer_cast<ShareView>(shared_from_this());
  uikit::UIView::animateWithDuration(kAnimationDuration, [self, height] {
    uikit::CGRect frame = self->customView->frame();
    // Resting position: the panel's lower edge meets the lower edge of the full-screen view.
    frame.origin.y = self->frame().size.height - height;
    self->customView->setFrame(frame);
    self->maskView->setAlpha(kMaskShownAlpha);
  });
  collectionView->reloadData();
}

void ShareView::hideView() {
  // A share started without a panel has no customView, yet its completion calls this too.
  if (!customView) return;
  const auto self = std::static_pointer_cast<ShareView>(shared_from_this());
  uikit::UIView::animateWithDuration(
      kAnimationDuration,
      [self] {
        uikit::CGRect frame = self->customView->frame();
        frame.origin.y = self->frame().size.height;
        self->customView->setFrame(frame);
        self->maskView->setAlpha(0);
      },
      [self](bool) { self->removeFromSuperview(); });
}

void ShareView::setUpShareToThirdPartyWithIndex(int index, const std::shared_ptr<ShareInfoObj>& obj,
                                                ShareCompletion completion) {
  shareObj = obj;
  shareCompletion = std::move(completion);
  // The texts have to be prepared before sharing, because shareToThirdPartyWithIndex reads the
  // link and content from shareObj.
  const std::string title = handleTheShareInfoFirstAndReturnShareTitle();
  // The range check relies on the ShareIndex values running without a gap from 0 to 4. An index
  // outside it, such as the -1 of an unknown title, shares nothing and leaves the completion
  // uncalled.
  if (index < kShareWeChatFriend || index > kShareQZone) return;
  shareToThirdPartyWithIndex(index, title);
}

// Works on the share object in place, so the caller's object carries the shortened texts and the
// changed link afterwards.
std::string ShareView::handleTheShareInfoFirstAndReturnShareTitle() {
  shareObj->shareTitle = ShareText::cut(shareObj->shareTitle, kMaxTextLength, kCutLength);
  shareObj->shareContent = ShareText::cut(shareObj->shareContent, kMaxTextLength, kCutLength);
  // Without a link the registry shares the store page instead.
  if (!shareObj->shareURL.empty()) {
    // Leaves the link open for one more parameter: "/a" becomes "/a?" and "/a?id=1" becomes
    // "/a?id=1&". An empty link stays empty.
    shareObj->shareURL += shareObj->shareURL.find('?') == std::string::npos ? "?" : "&";
  }
  return shareObj->shareTitle;
}

void ShareView::shareToThirdPartyWithIndex(int index, const std::string& title) {
  std::string shareTitle = title;
  // Weibo gets the link inside the text, after ">>", and its own title if there is one. The title
  // passed in is not used for it.
  if (index == kShareWeibo) {
    const std::string& sinaTitle = shareObj->shareSinaTitle.empty() ? shareObj->shareTitle : shareObj->shareSinaTitle;
    shareTitle = sinaTitle + ">>" + shareObj->shareURL;
  }
  const auto self = std::static_pointer_cast<ShareView>(shared_from_this());
  SocialManager::sharedInstance()->shareToPlayformWithIndex(
      index, shareObj->shareURL, shareTitle, shareObj->shareContent, shareObj->shareImageUrl,
      shareObj->shareLocalImage, [self](bool success) {
        self->hideView();
        if (self->shareCompletion) self->shareCompletion(success);
      });
}

const std::vector<ShareView::Entry>& ShareView::entriesOf(const uikit::UICollectionView& view) const {
  // Compared by address, not by content: any view other than the first row gets the extra buttons'
  // list.
  return &view == collectionView.get() ? dataArray : secondArray;
}

long ShareView::collectionViewNumberOfItemsInSection(uikit::UICollectionView& view, long) {
  return static_cast<long>(entriesOf(view).size());
}

uikit::UICollectionViewCellPtr ShareView::collectionViewCellForItemAtIndexPath(uikit::UICollectionView& view,
                                                                               const uikit::NSIndexPath& path) {
  auto cell = view.dequeueReusableCellWithReuseIdentifier(kCellIdentifier, path);
  const Entry& entry = entriesOf(view).at(static_cast<std::size_t>(path.item()));
  // Cells are reused, so picture and title are both written each time; a missed one would show the
  // previous entry's. The cast also covers a tag that was not found.
  if (auto image = std::dynamic_pointer_cast<uikit::UIImageView>(taggedView(*cell, kCellImageTag))) {
    image->setImage(uikit::UIImage::imageNamed(entry[0]));
  }
  if (auto label = std::dynamic_pointer_cast<uikit::UILabel>(taggedView(*cell, kCellTitleTag))) {
    label->setText(entry[1]);
  }
  return cell;
}

void ShareView::collectionViewDidSelectItemAtIndexPath(uikit::UICollectionView& view, const uikit::NSIndexPath& path) {
  const std::string title = entriesOf(view).at(static_cast<std::size_t>(path.item()))[1];
  const int index = shareIndexOfTitle(title);
  // For a platform the panel stays open until the share reports back. The title was already cut
  // when the panel was set up, so it is not prepared again.
  if (index >= 0) return shareToThirdPartyWithIndex(index, shareObj->shareTitle);
  // An extra button is known to the caller only by its title. The panel then closes at once,
  // whether or not a block was given, and shareCompletion is not called.
  if (otherButtonClickBlock) otherButtonClickBlock(title);
  hideView();
}
