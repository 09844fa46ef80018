/*
 * Shows the card that closes a broadcast, with figures and buttons that differ for the host and
 * for a viewer. The constructor builds the card from a nib registered in code and wires its
 * buttons; showWithRelatedInfo then fills in the figures and decides on the follow button, and
 * showOverRoom lays the card on the room screen. The card does not own the room's LiveObj: the
 * follow code locks liveObj first and does nothing once it is gone. Follow changes arrive as
 * notifications and update that same object.
 */
#include "Src/live/screens/LiveCompleteView.h"

#include <mutex>

#include "Src/account/social/ShareTile.h"
#include "Src/account/social/ShareView.h"
#include "Src/core/DestinationScreens.h"
#include "Src/core/MHandle.h"
#include "Src/core/UserManager.h"
#include "Src/live/screens/ShareResultToast.h"
#include "Src/live/session/VelqMacroFile.h"
#include "Src/ui/StringFun.h"
#include "platform/uikit/FieldIsolate.h"
#include "platform/uikit/UINib.h"

namespace {

using uikit::CGRectMake;

// The card's layout, centred on the screen.
constexpr double kTitleTop = 150;
constexpr double kTitleHeight = 40;
constexpr double kTitleFontSize = 24;
constexpr double kCountTop = 220;
constexpr double kLineHeight = 36;
constexpr double kCountFontSize = 18;
constexpr double kShareTop = 330;
constexpr double kShareGap = 20;
constexpr double kButtonWidth = 220;
constexpr double kButtonHeight = 40;
constexpr double kFocusTop = 420;
constexpr double kButtonGap = 16;

const uikit::UIColorPtr& red() {
  static const uikit::UIColorPtr color = uikit::UIColor::colorWithRed(255 / 255.0, 88 / 255.0, 88 / 255.0, 1);
  return color;
}

const uikit::UIColorPtr& gold() {
  static const uikit::UIColorPtr color = uikit::UIColor::colorWithRed(232 / 255.0, 166 / 255.0, 40 / 255.0, 1);
  return color;
}

std::shared_ptr<uikit::UILabel> centredLabel(const uikit::CGRect& frame, double fontSize) {
  auto label = std::make_shared<uikit::UILabel>(frame);
  label->setFont(uikit::UIFont::systemFontOfSize(fontSize));
  label->setTextColor(uikit::UIColor::whiteColor());
  label->setTextAlignment(uikit::NSTextAlignment::Center);
  return label;
}

std::shared_ptr<uikit::UIButton> textButton(const uikit::CGRect& frame, const char* title) {
  auto button = uikit::UIButton::buttonWithType(uikit::UIButtonType::Custom);
  button->setFrame(frame);
  button->setTitle(title, uikit::UIControlStateNormal);
  button->setTitleColor(uikit::UIColor::whiteColor(), uikit::UIControlStateNormal);
  return button;
}

// The interface file: a title, the two counts, a row of share buttons (one
// per platform of the share panel, tagged with its index), the follow
// button and the back button.
void registerNib() {
  static std::once_flag once;
  // The registration is needed once per process, while the builder inside it runs for each card
  // that loads the nib.
  std::call_once(once, [] {
    uikit::UINib::registerNib<LiveCompleteView>(LiveCompleteView::kNibName, [](LiveCompleteView& owner) {
      const uikit::CGRect bounds = owner.bounds();
      const double width = bounds.size.width;
      auto root = std::make_shared<uikit::UIView>(bounds);
      auto title = centredLabel(CGRectMake(0, kTitleTop, width, kTitleHeight), kTitleFontSize);
      title->setText("直播已结束");
      root->addSubview(title);
      auto watch = centredLabel(CGRectMake(0, kCountTop, width, kLineHeight), kCountFontSize);
      auto money = centredLabel(CGRectMake(0, kCountTop + kLineHeight, width, kLineHeight), kCountFontSize);
      root->addSubview(watch);
      root->addSubview(money);
      for (const auto& share :
           ShareTileButton::platformRow(width, kShareTop, kShareGap, uikit::UIColor::whiteColor())) {
        root->addSubview(share);
        owner.shareButtons.push_back(share);
      }
      const double buttonLeft = (width - kButtonWidth) / 2;
      auto focus = textButton(CGRectMake(buttonLeft, kFocusTop, kButtonWidth, kButtonHeight), "关注主播");
      auto back = textButton(CGRectMake(buttonLeft, kFocusTop + kButtonHeight + kButtonGap, kButtonWidth, kButtonHeight),
                             "返回首页");
      root->addSubview(focus);
      root->addSubview(back);
      // The owner's outlets for labels and buttons only watch them; root holds those views, and
      // customView keeps root.
      owner.customView = root;
      owner.watchNumsLabel = watch;
      owner.receivedMoneyLabel = money;
      owner.focusBtn = focus;
      owner.focusBtnHeight = kButtonHeight;
      owner.goBackBtn = back;
      return std::vector<uikit::UIViewPtr>{root};
    });
  });
}

// The count as the card writes it: a number in decimals, a text as it is,
// anything else nothing.
foundation::Value countText(const foundation::Value& value) {
  // Null tells the caller to empty the label. A count of 0 is still a number and is written as
  // "0".
  if (value.isNull() || value.isArray() || value.isDictionary()) return foundation::Value();
  return foundation::Value(value.stringValue());
}

}  // namespace

LiveCompleteView::LiveCompleteView(const uikit::CGRect& frame) : uikit::UIView(frame) { setUp(); }

LiveCompleteView::~LiveCompleteView() {
  // The notification centre outlives the card, so the registration is taken back here.
  foundation::NotificationCenter::defaultCenter().removeObserver(followObserver_);
}

void LiveCompleteView::setUp() {
  setBackgroundColor(uikit::UIColor::clearColor());
  // Registration has to come before loadNibNamed, which builds the views and fills the outlets
  // used below.
  registerNib();
  const auto views = uikit::UINib::loadNibNamed(kNibName, *this);
  if (views.empty()) return;
  customView = views.front();
  customView->setFrame(bounds());
  addSubview(customView);
  customView->setBackgroundColor(uikit::UIColor::colorWithRed(0, 0, 0, kCardAlpha));
  if (auto focus = focusBtn.lock()) {
    focus->layer()->setCornerRadius(kButtonCornerRadius);
    focus->layer()->setBorderWidth(kButtonBorderWidth);
    focus->layer()->setBorderColor(red());
    // The button holds its own action, so a strong pointer to the button in there would keep it
    // alive for ever.
    std::weak_ptr<uikit::UIButton> weakFocus = focus;
    focus->addTarget(this, whileAlive([this, weakFocus](uikit::UIControl&) { doFocus(weakFocus.lock()); }),
                     uikit::UIControlEventTouchUpInside);
  }
  if (auto back = goBackBtn.lock()) {
    back->layer()->setCornerRadius(kButtonCornerRadius);
    back->layer()->setBorderWidth(kButtonBorderWidth);
    back->layer()->setBorderColor(uikit::UIColor::whiteColor());
    back->addTarget(this, whileAlive([this](uikit::UIControl&) { goHome(); }), uikit::UIControlEventTouchUpInside);
  }
  followObserver_ = foundation::NotificationCenter::defaultCenter().addObserverForName(
      UserManager::kFollowChangeNotification, nullptr, nullptr,
      whileAlive([this](const foundation::Notification& note) { followTheFollow(note.object); }));
  for (const auto& weakShare : shareButtons) {
    if (auto share = weakShare.lock()) {
      // The tapped button is passed along because its tag tells doShare which platform was chosen.
      share->addTarget(this, whileAlive([this, weakShare](uikit::UIControl&) { doShare(weakShare.lock()); }),
                       uikit::UIControlEventTouchUpInside);
    }
  }
}

void LiveCompleteView::showWithRelatedInfo(const foundation::Value& info, const std::shared_ptr<LiveObj>& live,
                                           GoBackBlock block) {
  liveObj = live;
  goBackBlock = std::move(block);
  const bool isLiver = live && live->isLiver;
  const foundation::Value count = countText(info[isLiver ? kHostViewerNumKey : chatCmdSysMessageDataNum]);
  if (auto label = watchNumsLabel.lock()) {
    // A count of 128 gives "128 人看过" with 128 in red. With no count, or no attributed text, the
    // label is emptied, so that nothing from an earlier call stays.
    const auto text = count.isNull() ? std::nullopt
                                     : StringFun::getAtrStringWithAllString(
                                           foundation::Value(uikit::isolatedField(count.stringValue()) + " 人看过"),
                                           count, nullptr, red());
    if (text) {
      label->setAttributedText(*text);
    } else {
      label->setText("");
    }
  }
  auto money = receivedMoneyLabel.lock();
  if (isLiver) {
    const foundation::Value amount = countText(info[kHostMoneyKey]);
    const auto text = amount.isNull()
                          ? std::nullopt
                          : StringFun::getAtrStringWithAllString(
                                foundation::Value("收获 " + uikit::isolatedField(amount.stringValue()) + " 里程"),
                                amount, uikit::UIFont::systemFontOfSize(kMoneyFontSize), gold());
    if (money && text) {
      money->setAttributedText(*text);
    } else if (money) {
      money->setText("");
    }
    // The host has no one to follow on this card, so the button goes and the viewer's part below
    // is skipped.
    handleTheFocusBtnState();
    return;
  }
  if (money) money->setText("");
  // A host the viewer follows, as UserManager holds it, is not offered.
  const bool followed = live && live->liverUser &&
                        UserManager::sharedInstance()->follows(live->liverUser->uid).value_or(live->liverUser->is_focus);
  // UserManager's answer wins over the is_focus of the host object, which counts only when
  // UserManager has none: an answer of false with is_focus true leaves the button in place.
  if (followed) handleTheFocusBtnState();
}

void LiveCompleteView::showOverRoom(uikit::UIView& screen) {
  // A copy: closing takes views out of the screen.
  const std::vector<uikit::UIViewPtr> opened = screen.subviews();
  // A person card or share panel opened in the room is closed first; other views are left as they
  // are.
  for (const uikit::UIViewPtr& view : opened) {
    if (auto* card = dynamic_cast<PersonCenterCard*>(view.get())) card->close();
    if (auto* panel = dynamic_cast<ShareView*>(view.get())) panel->hideView();
  }
  // Added last, the card lies above what is left. shared_from_this requires that a shared_ptr
  // already owns the card.
  screen.addSubview(shared_from_this());
}

void LiveCompleteView::handleTheFocusBtnState() {
  // Height 0 goes into both the field and the frame, besides hiding the button; the back button
  // has a frame of its own and does not move.
  focusBtnHeight = 0;
  if (auto focus = focusBtn.lock()) {
    focus->setHidden(true);
    uikit::CGRect frame = focus->frame();
    frame.size.height = 0;
    focus->setFrame(frame);
  }
}

void LiveCompleteView::followTheFollow(const foundation::Value& person) {
  const auto live = liveObj.lock();
  // Only news about this room's host counts, and only on a viewer's card. The id is compared as
  // text, so a numeric 42 matches uid "42".
  if (!live || live->isLiver || !live->liverUser || live->liverUser->uid != person["id"].stringValue()) return;
  live->liverUser->is_focus = person["is_focus"].boolValue();
  if (auto focus = focusBtn.lock()) focus->setSelected(live->liverUser->is_focus);
}

void LiveCompleteView::doFocus(const std::shared_ptr<uikit::UIButton>& sender) {
  const auto live = liveObj.lock();
  if (!live || !live->liverUser) return;
  // The method sets no state itself; a change announced under kFollowChangeNotification comes back
  // through followTheFollow, which sets the button.
  UserManager::sharedInstance()->doFocusWithObj(live->liverUser, sender, nullptr, roomRequests);
}

void LiveCompleteView::goHome() {
  // The card does not take itself off the screen; leaving is up to the block, and without one the
  // tap does nothing.
  if (goBackBlock) goBackBlock();
}

void LiveCompleteView::doShare(const std::shared_ptr<uikit::UIButton>& sender) {
  // The sender is null when the button has gone before the tap is handled; without it there is no
  // index to share with.
  if (!sender) return;
  ShareView::create()->setUpShareToThirdPartyWithIndex(
      static_cast<int>(sender->tag()), MHandle::sharedInstance()->getShareObj(), travel::shareresult::show);
}
