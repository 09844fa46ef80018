/*
 * Builds the overlay that lies over a live room's video and keeps it in step with the room object.
 * Set-up loads the interface, whose builder fills the view's outlets, then binds the chat, fills
 * the host's card, badges and strip, and starts the timer of automatic hearts. Later changes
 * arrive as router events, which make the overlay read the room again or hand the event's values
 * to the heart and gift views. The room and the outlets are weak references, locked at each use,
 * so a part that is gone is skipped. destory ends the chat and the timer.
 */
#include "Src/live/room/LiveContainerView.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

#include "Src/account/people/PeopleCommon.h"
#include "Src/core/AppDelegate.h"
#include "Src/core/UserManager.h"
#include "Src/core/goToVC.h"
#include "Src/live/session/VelqMacroFile.h"
#include "Src/ui/Common.h"
#include "Src/ui/TimeFun.h"
#include "platform/uikit/FieldIsolate.h"
#include "platform/uikit/UICollectionViewLayout.h"
#include "platform/uikit/UINib.h"
#include "Src/core/DestinationScreens.h"
#include "Src/live/lists/NowWatchVC.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UITapGestureRecognizer.h"

namespace {

using foundation::Value;
using uikit::CGRectMake;

constexpr double kBadgeCornerRadius = 5;
constexpr double kCardCornerRadius = 8;
constexpr double kShadeAlpha = 0.5;
constexpr double kMillisecondsPerSecond = 1000;

// Layout of the overlay's nib, from the top left of the room.
constexpr double kMargin = 10;
constexpr double kTopBar = 25;
constexpr double kCardHeight = 40;
constexpr double kHeadSide = 36;
constexpr double kFollowWidth = 44;
constexpr double kBadgeHeight = 22;
constexpr double kBadgeWidth = 110;
constexpr double kStripWidth = 150;
constexpr double kWatermarkWidth = 120;
constexpr double kChatHeight = 200;
// Equals the hearts' width plus the margin (70 + 10), so the chat's right edge and the hearts'
// left edge meet at width - 80 and the two never overlap. Change these together.
constexpr double kChatRightSpace = 80;
constexpr double kHeartWidth = 70;
constexpr double kHeartHeight = 350;
constexpr double kLanesHeight = 120;
// Measured from the chat's top to the lanes' top: with lanes 120 tall, 10 points stay free between
// them and the chat.
constexpr double kLanesAboveChat = 130;
constexpr double kBottomBar = 60;
constexpr double kSmallFont = 12;

// The transparency sits in the background colour, not in the view's alpha, so labels and pictures
// added to the badge stay fully opaque.
std::shared_ptr<uikit::UIView> shadedBadge(const uikit::CGRect& frame, double radius) {
  auto badge = std::make_shared<uikit::UIView>(frame);
  badge->setBackgroundColor(uikit::UIColor::colorWithRed(0, 0, 0, kShadeAlpha));
  badge->layer()->setCornerRadius(radius);
  return badge;
}

std::shared_ptr<uikit::UILabel> smallLabel(const uikit::CGRect& frame) {
  auto label = std::make_shared<uikit::UILabel>(frame);
  label->setFont(uikit::UIFont::systemFontOfSize(kSmallFont));
  label->setTextColor(uikit::UIColor::whiteColor());
  return label;
}

// Must run before a nib of either name is loaded. Both the cell's create and the overlay's set-up
// call it, so neither depends on the other having come first; call_once makes the repeats free of
// effect.
void registerNibs() {
  static std::once_flag once;
  std::call_once(once, [] {
    // The head goes first in the list so that the 14-point badge, added after it, draws over its
    // lower right corner. The cell's two outlets are weak: the returned list keeps the views alive
    // until create adds them to the content view.
    uikit::UINib::registerNib<GiftPersonCVCell>(GiftPersonCVCell::kNibName, [](GiftPersonCVCell& owner) {
      auto head = std::make_shared<PersonHeadView>(CGRectMake(0, 0, GiftPersonCVCell::kSide, GiftPersonCVCell::kSide));
      auto badge = std::make_shared<uikit::UIImageView>(CGRectMake(GiftPersonCVCell::kSide - 14, GiftPersonCVCell::kSide - 14, 14, 14));
      owner.personHeaderView = head;
      owner.goldImageView = badge;
      return std::vector<uikit::UIViewPtr>{head, badge};
    });
    uikit::UINib::registerNib<LiveContainerView>(LiveContainerView::kNibName, [](LiveContainerView& owner) {
      // Every position below is worked out from the owner's bounds at the moment of loading, so
      // the overlay needs its real frame before set-up.
      const uikit::CGRect bounds = owner.bounds();
      const double width = bounds.size.width;
      const double height = bounds.size.height;
      auto root = std::make_shared<uikit::UIView>(bounds);
      root->setBackgroundColor(uikit::UIColor::clearColor());

      auto card = shadedBadge(CGRectMake(kMargin, kTopBar, width - LiveContainerView::kCardSpace, kCardHeight),
                              kCardCornerRadius);
      auto head = std::make_shared<PersonHeadView>(CGRectMake(2, 2, kHeadSide, kHeadSide));
      // What the card has left after the picture, the button and the gaps. For a card of width C
      // the text runs from 42 to C - 50 and the button starts at C - 48, so a long name stops 2
      // points short of it.
      const double textWidth = width - LiveContainerView::kCardSpace - kHeadSide - kFollowWidth - 12;
      auto name = smallLabel(CGRectMake(kHeadSide + 6, 3, textWidth, 17));
      auto country = smallLabel(CGRectMake(kHeadSide + 6, 20, textWidth, 17));
      country->setTextColor(uikit::UIColor::colorWithRed(0.85, 0.85, 0.85, 1));
      auto follow = uikit::UIButton::buttonWithType(uikit::UIButtonType::Custom);
      follow->setFrame(CGRectMake(width - LiveContainerView::kCardSpace - kFollowWidth - 4, 8, kFollowWidth, 24));
      follow->setTitle("关注", uikit::UIControlStateNormal);
      follow->setBackgroundColor(uikit::UIColor::colorWithRed(0.91, 0.65, 0.16, 1));
      card->addSubview(head);
      card->addSubview(name);
      card->addSubview(country);
      card->addSubview(follow);

      auto watch = shadedBadge(CGRectMake(kMargin, kTopBar + kCardHeight + 6, kBadgeWidth, kBadgeHeight), kBadgeCornerRadius);
      auto watchLabel = smallLabel(CGRectMake(6, 0, kBadgeWidth - 12, kBadgeHeight));
      watch->addSubview(watchLabel);
      // Stacks under the watch badge: that one spans 71 to 93 and this one starts at 25 + 40 + 12
      // + 22 = 99, a gap of 6.
      auto income = shadedBadge(CGRectMake(kMargin, kTopBar + kCardHeight + 12 + kBadgeHeight, kBadgeWidth, kBadgeHeight),
                                kBadgeCornerRadius);
      auto incomeLabel = smallLabel(CGRectMake(6, 0, kBadgeWidth - 12, kBadgeHeight));
      income->addSubview(incomeLabel);

      auto strip = std::make_shared<uikit::UIView>(CGRectMake(width - kStripWidth - kMargin, kTopBar, kStripWidth, kCardHeight));
      // The contributors' strip is a panel: a tap beside its givers is its
      // own, never the video's heart.
      strip->setKeepsTaps(true);
      auto layout = std::make_shared<uikit::UICollectionViewFlowLayout>();
      layout->setScrollDirection(uikit::UICollectionViewScrollDirection::Horizontal);
      layout->setItemSize({GiftPersonCVCell::kSide, GiftPersonCVCell::kSide});
      layout->setMinimumLineSpacing(4);
      auto stripList = std::make_shared<uikit::UICollectionView>(CGRectMake(0, 2, kStripWidth, GiftPersonCVCell::kSide), layout);
      strip->addSubview(stripList);

      auto watermark = smallLabel(CGRectMake(width - kWatermarkWidth - kMargin, kTopBar + kCardHeight + 6, kWatermarkWidth, 34));
      // Zero lifts the limit on lines; the watermark's text has a line break and needs two.
      watermark->setNumberOfLines(0);
      watermark->setTextAlignment(uikit::NSTextAlignment::Right);
      watermark->setTextColor(uikit::UIColor::colorWithRed(1, 1, 1, 0.6));

      // The chat's bottom edge rests on the bottom bar: in a room 700 high it spans 440 to 640,
      // with the last 60 left for the bar.
      const double chatTop = height - kBottomBar - kChatHeight;
      // The rows start at the card's margin, clear of the screen's edge.
      auto chat = LiveChatRoomView::create(CGRectMake(kMargin, chatTop, width - kChatRightSpace - kMargin, kChatHeight),
                                           owner.client());
      auto lanes = LiveSmallGiftView::create(CGRectMake(0, chatTop - kLanesAboveChat, LiveSmallGiftView::kLaneWidth, kLanesHeight));
      auto hearts = std::make_shared<ParticleAnimationView>(
          CGRectMake(width - kHeartWidth - kMargin, height - kBottomBar - kHeartHeight, kHeartWidth, kHeartHeight));
      auto stage = LiveBigGiftView::create(bounds);

      // List order is stacking order. The big gift stage covers the whole bounds and comes last,
      // so its animations draw over everything else.
      for (const uikit::UIViewPtr& view : std::vector<uikit::UIViewPtr>{card, watch, income, strip, watermark, chat,
                                                                         lanes, hearts, stage}) {
        root->addSubview(view);
      }
      // Outlets don't own their views; the root does, through the subviews added above. A view set
      // here but not added to the tree would be gone once the builder returns.
      owner.liveChatRoomView = chat;
      owner.heartAnimationView = hearts;
      owner.liveSmallGiftView = lanes;
      owner.liveBigGiftView = stage;
      owner.LiverBgView = card;
      owner.liverUserHeaderView = head;
      owner.liverNameLabel = name;
      owner.liverCountryLabel = country;
      owner.focusLiverBtn = follow;
      owner.watchNumsbgView = watch;
      owner.watchNumsLabel = watchLabel;
      owner.incomeBgView = income;
      owner.incomeNumsLabel = incomeLabel;
      owner.giftPersonBgView = strip;
      owner.giftPersonHeaderCV = stripList;
      owner.waterMarkingLabel = watermark;
      return std::vector<uikit::UIViewPtr>{root};
    });
  });
}

// The room's viewers list, made from its interface file and pushed on the
// root navigation stack.
void openViewersList(const std::string& liverUid) {
  // The cast gives null when the interface file yields another kind of screen. In that case, or
  // without a navigation stack, the tap does nothing.
  const auto viewers =
      std::dynamic_pointer_cast<NowWatchVC>(travel::destination::instantiateDestination(NowWatchVC::kInterfaceFile));
  const auto nav = AppDelegate::currentRootNav();
  if (!viewers || !nav) return;
  viewers->liverUid = liverUid;
  nav->pushViewController(viewers, true);
}

// The format must hold exactly one %lld. The result is cut at 63 bytes, which the two formats used
// here stay well under even with the longest 64-bit number.
std::string withNumber(const char* format, long long number) {
  char text[64];
  std::snprintf(text, sizeof text, format, number);
  return text;
}

}  // namespace

// --- strip cell ---

std::shared_ptr<GiftPersonCVCell> GiftPersonCVCell::create() {
  registerNibs();
  auto cell = std::make_shared<GiftPersonCVCell>();
  cell->setFrame(CGRectMake(0, 0, kSide, kSide));
  for (const auto& view : uikit::UINib::loadNibNamed(kNibName, *cell)) cell->contentView()->addSubview(view);
  return cell;
}

// Places 0, 1 and 2 get gold, silver and copper. Any other index sets a null image, which matters
// because cells are reused: one that showed first place would otherwise keep its gold badge in
// fourth.
void GiftPersonCVCell::configureWithUserObj(const std::shared_ptr<OtherUserObj>& user, long index) {
  if (auto head = personHeaderView.lock()) head->setUpWithUserObjAndTapToGoToPersonPage(user);
  static constexpr const char* kBadges[] = {"live_icon_gold", "live_icon_silver", "live_icon_copper"};
  if (auto badge = goldImageView.lock()) {
    badge->setImage(index >= 0 && index < 3 ? uikit::UIImage::imageNamed(kBadges[index]) : nullptr);
  }
}

// --- overlay ---

std::shared_ptr<LiveContainerView> LiveContainerView::create(const uikit::CGRect& frame,
                                                             std::shared_ptr<vqsdk::VQClient> client) {
  // Without a client of its own the overlay uses the app's shared one. The interface builder
  // passes the same client on to the chat.
  return std::make_shared<LiveContainerView>(frame, client ? std::move(client) : vqsdk::VQClient::sharedClient());
}

LiveContainerView::LiveContainerView(const uikit::CGRect& frame, std::shared_ptr<vqsdk::VQClient> client)
    : uikit::UIView(frame), client_(std::move(client)) {
  setBackgroundColor(uikit::UIColor::clearColor());
}

// The notification centre outlives this view, so the registration has to be taken back here.
LiveContainerView::~LiveContainerView() {
  if (followObserver_) foundation::NotificationCenter::defaultCenter().removeObserver(followObserver_);
}

void LiveContainerView::setUpChatWithRelatedInfo(const std::shared_ptr<LiveObj>& room) {
  if (!room) return;
  // Stored before anything else, since the steps below read the room back through this member. It
  // doesn't keep the room alive; the caller has to.
  liveObj = room;
  registerNibs();
  // Fills the outlets as well as returning the root. The chat and host set-up below rely on them
  // and quietly do nothing for one that is unset.
  const auto views = uikit::UINib::loadNibNamed(kNibName, *this);
  if (!views.empty()) {
    customView = views.front();
    customView->setFrame(bounds());
    addSubview(customView);
  }
  if (auto chat = liveChatRoomView.lock()) chat->setUpChatWithRelatedInfo(room);
  setUpLiverUserView(*room);
  autoHeart();
}

// Shortens the chat so that it ends at `bottom`, given in this view's coordinates. The top stays
// put and the chat is never made taller: at y 400 with height 200, a limit of 500 leaves height
// 100, a limit of 650 changes nothing, and a limit of 300 gives height 0.
void LiveContainerView::keepChatAbove(double bottom) {
  const auto chat = liveChatRoomView.lock();
  if (!chat) return;
  uikit::CGRect frame = chat->frame();
  // The chat's frame is in its superview's coordinates, so the limit is converted to those before
  // the two are compared.
  const double limit = chat->superview() ? chat->superview()->convertPointFromView({0, bottom}, this).y : bottom;
  if (frame.origin.y + frame.size.height <= limit) return;
  frame.size.height = std::max(0.0, limit - frame.origin.y);
  chat->setFrame(frame);
  // Its table takes the new height at once, so rows scroll within it.
  chat->layoutIfNeeded();
}

void LiveContainerView::layoutSubviews() {
  if (customView) customView->setFrame(bounds());
  uikit::UIView::layoutSubviews();
}

void LiveContainerView::setUpLiverUserView(const LiveObj& room) {
  if (auto name = liverNameLabel.lock()) name->setText(room.liverUser ? room.liverUser->username : std::string());
  if (auto country = liverCountryLabel.lock()) country->setText(room.countryobj ? room.countryobj->name : std::string());
  if (auto head = liverUserHeaderView.lock()) head->setUpWithUserObjAndTapToGoToPersonPage(room.liverUser);
  if (auto bar = LiverBgView.lock()) {
    // Her name and country beside the picture open her card, as the picture does.
    const std::string host = room.liverUser ? room.liverUser->uid : std::string();
    // The tap holds its own copy of the host's id and nothing of the view or the room, so it needs
    // no lifetime guard. The badges' taps below work the same way.
    bar->addGestureRecognizer(std::make_shared<uikit::UITapGestureRecognizer>(
        [host](uikit::UIGestureRecognizer&) { travel::people::showPersonCard(host); }));
  }
  if (auto button = focusLiverBtn.lock()) {
    button->layer()->setCornerRadius(kBadgeCornerRadius);
    // This handler uses `this`, so unlike the taps it is wrapped in whileAlive.
    button->addTarget(this, whileAlive([this](uikit::UIControl&) { doFocus(); }), uikit::UIControlEventTouchUpInside);
  }
  followTheHostsFollow(room);
  showWatchNum();
  if (auto badge = watchNumsbgView.lock()) {
    const std::string host = room.liverUid;
    badge->addGestureRecognizer(std::make_shared<uikit::UITapGestureRecognizer>(
        [host](uikit::UIGestureRecognizer&) { openViewersList(host); }));
  }
  if (auto strip = giftPersonHeaderCV.lock()) {
    strip->setBackgroundColor(uikit::UIColor::clearColor());
    strip->registerClass([](const std::string&) { return GiftPersonCVCell::create(); }, GiftPersonCVCell::kIdentifier);
    // shared_from_this needs a view already owned by a shared_ptr. Use create, and don't call
    // set-up from a constructor.
    strip->setDataSource(std::static_pointer_cast<LiveContainerView>(shared_from_this()));
  }
  // The strip keeps the taps that fall on it, so with no contributors it is hidden rather than
  // left as an empty panel over the video.
  if (auto stripBackground = giftPersonBgView.lock()) stripBackground->setHidden(room.richGuysArray.empty());
  showIncome();
  if (auto badge = incomeBgView.lock()) {
    const std::string host = room.liverUid;
    badge->addGestureRecognizer(std::make_shared<uikit::UITapGestureRecognizer>(
        [host](uikit::UIGestureRecognizer&) { goToVC::sharedInstance()->goToRichGuysVCWithUid(host); }));
  }
  if (auto watermark = waterMarkingLabel.lock()) {
    // Prefers the id in the host's user object and falls back on the room's own field when that
    // object is absent.
    const std::string uid = room.liverUser ? room.liverUser->uid : room.liverUid;
    // The room's time is in milliseconds. The divisor is cast to an integer so that the fraction
    // is dropped: 61999 becomes 61.
    const auto seconds = static_cast<foundation::TimeInterval>(room.nowTime / static_cast<std::int64_t>(kMillisecondsPerSecond));
    watermark->setText("护照号:" + uikit::isolatedField(uid) + "\n" + TimeFun::dateToStringMethor2(seconds));
  }
}

// Reads the count from the room, not from the event that asks for it, so the room must be updated
// before Router_WatchNumChange is raised. showIncome has the same rule.
void LiveContainerView::showWatchNum() {
  const auto room = liveObj.lock();
  if (auto label = watchNumsLabel.lock(); label && room) label->setText(withNumber("%lld人观看", room->viewerNum));
}

void LiveContainerView::showIncome() {
  const auto room = liveObj.lock();
  if (auto label = incomeNumsLabel.lock(); label && room) label->setText(withNumber("里程：%lld", room->incomeOfLiver));
}

void LiveContainerView::followTheHostsFollow(const LiveObj& room) {
  // The follow UserManager holds is the word every screen shows: it may be
  // newer than the one the room's entry said (which the room told it).
  if (room.liverUser && !room.isLiver) {
    // When UserManager has no answer for this host, value_or leaves the room's own word in place.
    room.liverUser->is_focus =
        UserManager::sharedInstance()->follows(room.liverUser->uid).value_or(room.liverUser->is_focus);
  }
  // Registers once however often this runs, as followObserver_ can hold, and the destructor
  // remove, a single registration.
  if (!followObserver_) {
    followObserver_ = foundation::NotificationCenter::defaultCenter().addObserverForName(
        UserManager::kFollowChangeNotification, nullptr, nullptr,
        whileAlive([this](const foundation::Notification& notification) {
          // Locks the room afresh instead of using the `room` parameter, a reference that may no
          // longer be valid when a notification comes.
          const auto room = liveObj.lock();
          // The notification is raised for follows of other people too; only one that names this
          // host counts.
          if (!room || !room->liverUser || room->liverUser->uid != notification.object["id"].stringValue()) return;
          room->liverUser->is_focus = notification.object["is_focus"].boolValue();
          refreshTheFocusBtnState();
        }));
  }
  refreshTheFocusBtnState();
}

void LiveContainerView::refreshTheFocusBtnState() {
  const auto room = liveObj.lock();
  auto button = focusLiverBtn.lock();
  if (!room || !button) return;
  // Offered only to a viewer who doesn't follow the host yet. The width is set from the constant
  // each time, 44 or 0, so the button comes back at full size when the follow is taken away.
  const bool offered = !room->isLiver && room->liverUser && !room->liverUser->is_focus;
  uikit::CGRect frame = button->frame();
  frame.size.width = offered ? kFollowWidth : 0;
  button->setFrame(frame);
  button->setHidden(!offered);
}

void LiveContainerView::doFocus() {
  const auto room = liveObj.lock();
  if (!room || !room->liverUser) return;
  // Asks again at the tap, because the follow may have changed since the button was drawn. If it
  // already stands, the button is only brought up to date: no request goes out and the room gets
  // no second notice.
  if (UserManager::sharedInstance()->follows(room->liverUser->uid).value_or(room->liverUser->is_focus)) {
    return refreshTheFocusBtnState();
  }
  UserManager::sharedInstance()->doFocusWithObj(
      room->liverUser, focusLiverBtn.lock(), whileAlive([this](bool success) {
        // A failed request leaves the button as it was, so the viewer can try again, and nothing
        // is announced.
        if (!success) return;
        refreshTheFocusBtnState();
        const auto user = UserManager::sharedInstance()->loginUser();
        const std::string notice = VelqMacroFile::followNoticeWithName(user ? user->username : std::string());
        if (auto chat = liveChatRoomView.lock())
          chat->displaySystemMessageWithType(kRoomNoticeSysType, notice, "", true);
      }),
      roomRequests);
}

// The flag is read for this message and set afterwards, so the order matters: the first praise may
// show a row in the chat, while the following ones ask for none as long as the flag stays set.
void LiveContainerView::sendPraiseHeartMessage() {
  auto hearts = heartAnimationView.lock();
  auto chat = liveChatRoomView.lock();
  if (!hearts || !chat) return;
  chat->sendPraiseMessageWithText(kPraiseMessageText, hearts->isNoNeedShowMessagInView, hearts->heartImageId);
  hearts->isNoNeedShowMessagInView = true;
}

// Only Router_LeavePlayLiveRoom travels on to the next responder. Every other event ends here, an
// unknown name included, so a new event meant for the room's screen needs a branch of its own.
void LiveContainerView::routerEventWithName(const std::string& eventName, const uikit::RouterUserInfo& userInfo) {
  if (eventName == Router_LeavePlayLiveRoom) {
    uikit::UIView::routerEventWithName(eventName, userInfo);
  } else if (eventName == Router_WatchNumChange) {
    showWatchNum();
  } else if (eventName == Router_RichGuysChange) {
    refreshRichGuys();
  } else if (eventName == Router_IncomeOfLiverChange) {
    showIncome();
  } else if (eventName == Router_ShowPraiseHeart) {
    // The image name is carried under a key equal to the event's own name.
    if (auto hearts = heartAnimationView.lock()) hearts->showHeartWithImageName(userInfo.values[Router_ShowPraiseHeart].stringValue());
  } else if (eventName == Router_ShowSmallGift) {
    if (auto lanes = liveSmallGiftView.lock()) lanes->showWithExtDic(userInfo.values);
  } else if (eventName == Router_ShowBigGift) {
    if (auto stage = liveBigGiftView.lock()) stage->showWithExtDic(userInfo.values);
  }
}

void LiveContainerView::refreshRichGuys() {
  const auto room = liveObj.lock();
  if (auto strip = giftPersonHeaderCV.lock()) {
    // Scrolls back to the left end, where the top contributors stand, before the cells are
    // rebuilt.
    strip->setContentOffset({0, strip->contentOffset().y});
    strip->reloadData();
  }
  if (auto stripBackground = giftPersonBgView.lock()) stripBackground->setHidden(!room || room->richGuysArray.empty());
}

void LiveContainerView::handleWhenDisplayOrNot(bool shown) {
  if (auto lanes = liveSmallGiftView.lock()) lanes->setHidden(!shown);
}

// The hearts show only while the keyboard is away, hence the negation: `hidden` true makes them
// visible.
void LiveContainerView::theKeyboardIsHidden(bool hidden) {
  if (auto hearts = heartAnimationView.lock()) hearts->setHidden(!hidden);
}

void LiveContainerView::destory() {
  if (auto chat = liveChatRoomView.lock()) {
    // The chat has to leave its room before it is taken out of the tree, which may drop its last
    // owner. With the outlet reset, a late follow answer or praise finds no chat and sends
    // nothing.
    chat->destory();
    chat->removeFromSuperview();
  }
  liveChatRoomView.reset();
  autoHeartTimer.stop();
}

void LiveContainerView::autoHeart() {
  const auto room = liveObj.lock();
  // Only the host's own device runs the timer; viewers get no automatic hearts.
  if (!room || !room->isLiver) return;
  autoHeartTimer.start(kAutoHeartSeconds, whileAlive([this](foundation::Timer&) { startShowAutoHeart(); }));
}

// One timer tick. Nothing is shown while the room has no viewers, and the heart is drawn on this
// device alone, with no message sent.
void LiveContainerView::startShowAutoHeart() {
  const auto room = liveObj.lock();
  if (!room || room->viewerNum <= 0) return;
  // One draw decides both whether a heart appears and which: a number above kAutoHeartLast skips
  // this tick, any other picks the picture of that number.
  const int draw = Common::getRandomNumber(0, kAutoHeartDrawMax);
  if (draw > kAutoHeartLast) return;
  if (auto hearts = heartAnimationView.lock()) {
    hearts->showHeartWithImageName(VelqMacroFile::accordPraiseHeartImageIdCreateImageName(std::to_string(draw)));
  }
}

long LiveContainerView::collectionViewNumberOfItemsInSection(uikit::UICollectionView&, long) {
  const auto room = liveObj.lock();
  return room ? static_cast<long>(room->richGuysArray.size()) : 0;
}

uikit::UICollectionViewCellPtr LiveContainerView::collectionViewCellForItemAtIndexPath(uikit::UICollectionView& list,
                                                                                      const uikit::NSIndexPath& path) {
  auto cell = std::dynamic_pointer_cast<GiftPersonCVCell>(
      list.dequeueReusableCellWithReuseIdentifier(GiftPersonCVCell::kIdentifier, path));
  // Covers a list that hands back no cell or one of another class, so the caller gets a usable
  // cell either way.
  if (!cell) cell = GiftPersonCVCell::create();
  const auto room = liveObj.lock();
  // The contributors may have changed since the list counted them, so the index is checked against
  // the array as it is now.
  if (room && path.item() >= 0 && static_cast<size_t>(path.item()) < room->richGuysArray.size()) {
    cell->configureWithUserObj(room->richGuysArray[path.item()], path.item());
  }
  return cell;
}
