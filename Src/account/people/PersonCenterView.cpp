/*
 * Shows a person's card over the top screen of the root navigation stack. showWithPersonUid slides
 * the card in with its contents hidden and requests the person; the reply fills the labels, sets
 * the card's height and reveals the contents. The buttons then act on userObj, the person last
 * loaded. Showing, closing and losing the window each raise opening_, and delayed work compares
 * the number it remembered with the current one, so a late reply or timer cannot touch a newer
 * opening. The card's requests share requests_, which is cancelled at the same moments.
 */
#include "Src/account/people/PersonCenterView.h"

#include <algorithm>

#include "Src/account/people/CountryFlagsCVCell.h"
#include "Src/account/people/PeopleCommon.h"
#include "Src/core/AppDelegate.h"
#include "Src/core/AuthorizeURL.h"
#include "Src/core/UserManager.h"
#include "Src/core/goToVC.h"
#include "Src/ui/PopManager.h"
#include "platform/uikit/FieldIsolate.h"
#include "platform/uikit/UIScreen.h"

using foundation::Value;
using uikit::CGRectMake;

namespace {

// The card's inside, top to bottom; the countries row and the buttons
// below it move with the row's height.
constexpr double kHeadSide = 80;
constexpr double kHeadTop = 20;
constexpr double kCornerButtonSide = 30;
constexpr double kCornerButtonInset = 10;
constexpr double kNameTop = 108;
constexpr double kLineHeight = 20;
constexpr double kTextInset = 20;
constexpr double kFirstDividerTop = 200;
constexpr double kStatsTop = 208;
constexpr double kStatsHeight = 46;
// The numbers above end at 208 + 46 = 254, which leaves 8 points before this line.
constexpr double kThirdDividerTop = 262;
constexpr double kButtonHeight = 44;
constexpr double kButtonBottomInset = 13;
constexpr double kButtonGap = 10;
constexpr double kFlagSpacing = 8;

const uikit::UIColorPtr& accentColor() {
  static const uikit::UIColorPtr color = uikit::UIColor::colorWithRed(255 / 255.0, 83 / 255.0, 83 / 255.0, 1);
  return color;
}

std::shared_ptr<uikit::UILabel> makeLabel(double fontSize, double white, bool bold = false) {
  auto label = std::make_shared<uikit::UILabel>();
  label->setFont(bold ? uikit::UIFont::boldSystemFontOfSize(fontSize) : uikit::UIFont::systemFontOfSize(fontSize));
  label->setTextColor(uikit::UIColor::colorWithWhite(white, 1));
  label->setTextAlignment(uikit::NSTextAlignment::Center);
  return label;
}

uikit::UIViewPtr makeDivider() {
  auto line = std::make_shared<uikit::UIView>();
  line->setBackgroundColor(uikit::UIColor::colorWithWhite(0.85, 1));
  return line;
}

std::shared_ptr<uikit::UIButton> makeButton(const std::string& title, const std::function<void()>& action) {
  auto button = std::make_shared<uikit::UIButton>();
  button->setTitle(title, uikit::UIControlStateNormal);
  button->setTitleColor(uikit::UIColor::colorWithWhite(0.3, 1), uikit::UIControlStateNormal);
  // The handler keeps its own copy of the action. An action that uses the card should come wrapped
  // in whileAlive, as buildCard does it.
  button->addTarget(nullptr, [action](uikit::UIControl&) { action(); }, uikit::UIControlEventTouchUpInside);
  return button;
}

std::string countText(std::int32_t count) { return std::to_string(count); }

}  // namespace

PersonCenterView::PersonCenterView() : uikit::UIView(uikit::UIScreen::mainScreen().bounds()) {}

std::shared_ptr<PersonCenterView> PersonCenterView::create() {
  // Creation takes two steps because setUp calls self(), which works only once a shared_ptr owns
  // the card.
  std::shared_ptr<PersonCenterView> card(new PersonCenterView());
  card->setUp();
  return card;
}

void PersonCenterView::registerCard() {
  travel::destination::registerPersonCenterView([] { return create(); });
}

std::shared_ptr<PersonCenterView> PersonCenterView::self() {
  return std::static_pointer_cast<PersonCenterView>(shared_from_this());
}

void PersonCenterView::setUp() {
  // Registered once for the card's whole life and not per opening, so follow notices also reach a
  // card that is off screen.
  foundation::NotificationCenter::defaultCenter().addObserver(
      self(), UserManager::kFollowChangeNotification,
      whileAlive([this](const foundation::Notification& note) { followTheFollow(note); }));
  setBackgroundColor(uikit::UIColor::clearColor());
  // A tap on the card, or on the dimmed screen that closes it, is the card's
  // alone: it never reaches the screen under it.
  setKeepsTaps(true);
  const uikit::CGRect screen = bounds();

  backgroundView = std::make_shared<uikit::UIView>(screen);
  backgroundView->setBackgroundColor(uikit::UIColor::clearColor());
  // The background fills the screen behind the card, so a tap beside the card closes it.
  backgroundView->addGestureRecognizer(
      std::make_shared<uikit::UITapGestureRecognizer>(whileAlive([this](auto&) { doClose(); })));
  addSubview(backgroundView);

  buildCard();
  // Parked just below the bottom edge, where the opening slide starts.
  customView->setFrame(
      CGRectMake((screen.size.width - kCardWidth) / 2, screen.size.height, kCardWidth, kCardHeightWithoutCountries));
  addSubview(customView);
}

void PersonCenterView::buildCard() {
  // Turns a member function into a callback that does nothing once the card is gone.
  const auto on = [this](void (PersonCenterView::*member)()) {
    return whileAlive([this, member] { (this->*member)(); });
  };

  customView = std::make_shared<uikit::UIView>();
  customView->setBackgroundColor(uikit::UIColor::whiteColor());
  customView->layer()->setCornerRadius(kCornerRadius);
  customView->setClipsToBounds(true);

  // Built at the taller of the two heights; layoutSubviews later cuts it to the card's current
  // height.
  containerView = std::make_shared<uikit::UIView>(CGRectMake(0, 0, kCardWidth, kCardHeightWithCountries));
  customView->addSubview(containerView);
  closeBtn = makeButton("×", on(&PersonCenterView::doClose));
  customView->addSubview(closeBtn);  // the close button works while the person loads

  setBtn = makeButton("···", on(&PersonCenterView::goToSet));
  personHeaderView = std::make_shared<PersonHeadView>(CGRectMake(0, 0, kHeadSide, kHeadSide));
  nameLabel = makeLabel(17, 0.15, true);
  passportLabel = makeLabel(13, 0.5);
  praiseNumLabel = makeLabel(13, 0.5);
  praiseIconView = std::make_shared<uikit::UIImageView>();
  praiseIconView->setImage(uikit::UIImage::imageNamed(kPraiseIconImage));
  praiseIconView->setContentMode(uikit::UIViewContentMode::ScaleAspectFit);
  liverIntroLabel = makeLabel(13, 0.4);
  focusNumLabel = makeLabel(17, 0.15, true);
  fansNumLabel = makeLabel(17, 0.15, true);
  liveDurationLabel = makeLabel(17, 0.15, true);
  firstBottomLine = makeDivider();
  thridBottomLine = makeDivider();
  fourthBottomLine = makeDivider();

  auto layout = std::make_shared<uikit::UICollectionViewFlowLayout>();
  layout->setItemSize({CountryFlagsCVCell::kSide, CountryFlagsCVCell::kSide});
  layout->setMinimumInteritemSpacing(kFlagSpacing);
  layout->setScrollDirection(uikit::UICollectionViewScrollDirection::Horizontal);
  // Splits the height left over in the row equally above and below the flags, which centres them.
  const double flagInset = (kCountriesRowHeight - CountryFlagsCVCell::kSide) / 2;
  layout->setSectionInset({flagInset, kTextInset, flagInset, kTextInset});
  countryCollectionView = std::make_shared<uikit::UICollectionView>(uikit::CGRect{}, layout);
  countryCollectionView->setBackgroundColor(uikit::UIColor::clearColor());
  countryCollectionView->registerClass(
      [](const std::string&) { return std::make_shared<CountryFlagsCVCell>(); }, CountryFlagsCVCell::kIdentifier);
  countryCollectionView->setDataSource(std::static_pointer_cast<uikit::UICollectionViewDataSource>(self()));
  fourthBgView = std::make_shared<uikit::UIView>();
  fourthBgView->addSubview(countryCollectionView);

  focusBtn = makeButton("+ 关注", on(&PersonCenterView::doFocus));
  // The button changes its caption through its selected state, so showFollow only has to set that
  // state.
  focusBtn->setTitle("已关注", uikit::UIControlStateSelected);
  focusBtn->setTitleColor(uikit::UIColor::whiteColor(), uikit::UIControlStateNormal);
  focusBtn->setBackgroundColor(accentColor());
  focusBtn->layer()->setCornerRadius(kFocusCornerRadius);
  isLivingBtn = makeButton("看直播", on(&PersonCenterView::doWatch));
  isLivingBtn->setTitleColor(accentColor(), uikit::UIControlStateNormal);

  for (const uikit::UIViewPtr& view :
       std::vector<uikit::UIViewPtr>{setBtn, personHeaderView, nameLabel, passportLabel, praiseNumLabel, praiseIconView,
                                     liverIntroLabel, focusNumLabel, fansNumLabel, liveDurationLabel, firstBottomLine,
                                     thridBottomLine, fourthBgView, fourthBottomLine, focusBtn, isLivingBtn}) {
    containerView->addSubview(view);
  }
  const char* captions[] = {"关注", "粉丝", "直播时长"};
  for (int i = 0; i < 3; ++i) {
    auto caption = makeLabel(12, 0.6);
    caption->setText(captions[i]);
    // The captions get their frames here and are not kept as members, since their place does not
    // depend on the card's height. Each takes a third of the width, in the lower half of the
    // numbers' block: y = 208 + 23 = 231.
    caption->setFrame(CGRectMake(i * kCardWidth / 3, kStatsTop + kStatsHeight / 2, kCardWidth / 3, kLineHeight));
    containerView->addSubview(caption);
  }
}

// Places the contents from two inputs that must be set beforehand: the height of customView's
// frame and countryBgViewHeight. Changing either needs a new layout pass to show.
void PersonCenterView::layoutSubviews() {
  const double w = kCardWidth;
  closeBtn->setFrame(CGRectMake(kCornerButtonInset, kCornerButtonInset, kCornerButtonSide, kCornerButtonSide));
  setBtn->setFrame(
      CGRectMake(w - kCornerButtonInset - kCornerButtonSide, kCornerButtonInset, kCornerButtonSide, kCornerButtonSide));
  personHeaderView->setFrame(CGRectMake((w - kHeadSide) / 2, kHeadTop, kHeadSide, kHeadSide));
  nameLabel->setFrame(CGRectMake(kTextInset, kNameTop, w - 2 * kTextInset, kLineHeight + 2));
  passportLabel->setFrame(CGRectMake(kTextInset, kNameTop + 24, w - 2 * kTextInset, kLineHeight));
  praiseNumLabel->setFrame(CGRectMake(kTextInset, kNameTop + 44, w - 2 * kTextInset, kLineHeight));
  // The count's text is centred and begins with spaces: the heart sits in them.
  const uikit::CGRect praise = praiseNumLabel->frame();
  // The width is capped at the label's own, so a long count cannot push the heart out past the
  // label's left edge. In a label 200 wide with text 80 wide, the heart starts (200 - 80) / 2 = 60
  // points in.
  const double textWidth = std::min(praiseNumLabel->sizeThatFits(praise.size).width, praise.size.width);
  praiseIconView->setFrame(CGRectMake(praise.origin.x + (praise.size.width - textWidth) / 2,
                                      praise.origin.y + (praise.size.height - kPraiseIconSide) / 2, kPraiseIconSide,
                                      kPraiseIconSide));
  liverIntroLabel->setFrame(CGRectMake(kTextInset, kNameTop + 66, w - 2 * kTextInset, kLineHeight));
  firstBottomLine->setFrame(CGRectMake(0, kFirstDividerTop, w, kDividerHeight));
  const std::shared_ptr<uikit::UILabel> stats[] = {focusNumLabel, fansNumLabel, liveDurationLabel};
  for (int i = 0; i < 3; ++i) stats[i]->setFrame(CGRectMake(i * w / 3, kStatsTop, w / 3, kStatsHeight / 2));
  thridBottomLine->setFrame(CGRectMake(0, kThirdDividerTop, w, kDividerHeight));

  const double rowTop = kThirdDividerTop + kDividerHeight;
  // With no countries the row's height is 0, and the divider below is hidden together with the
  // row, so it does not double the line above.
  fourthBgView->setFrame(CGRectMake(0, rowTop, w, countryBgViewHeight));
  countryCollectionView->setFrame(fourthBgView->bounds());
  fourthBottomLine->setFrame(CGRectMake(0, rowTop + countryBgViewHeight, w, kDividerHeight));
  fourthBottomLine->setHidden(fourthBgView->isHidden());

  const double cardHeight = customView->frame().size.height;
  containerView->setFrame(CGRectMake(0, 0, w, cardHeight));
  // The buttons hang from the bottom edge and so follow the card's height: on a card 400 high they
  // start at 400 - 13 - 44 = 343.
  const double buttonTop = cardHeight - kButtonBottomInset - kButtonHeight;
  const double buttonWidth = (w - 2 * kTextInset - kButtonGap) / 2;
  // A hidden watch button gives its space to the follow button. With both shown on a card 300
  // wide, each is (300 - 40 - 10) / 2 = 125 wide and the second starts at x = 155.
  if (isLivingBtn->isHidden()) {
    focusBtn->setFrame(CGRectMake(kTextInset, buttonTop, w - 2 * kTextInset, kButtonHeight));
  } else {
    focusBtn->setFrame(CGRectMake(kTextInset, buttonTop, buttonWidth, kButtonHeight));
    isLivingBtn->setFrame(CGRectMake(kTextInset + buttonWidth + kButtonGap, buttonTop, buttonWidth, kButtonHeight));
  }
}

void PersonCenterView::showWithPersonUid(const std::string& personUid) {
  // Keeps the previous person's data out of sight until the new reply arrives.
  containerView->setHidden(true);
  if (personUid.empty()) {
    PopManager::sharedInstance().showMessage(kIllegalUserMessage, travel::people::kToastLocation,
                                             AppDelegate::currentRootNavView());
    return;
  }
  const auto nav = AppDelegate::currentRootNav();
  const auto top = nav ? nav->topViewController() : nullptr;
  // Without a top screen there is no view to put the card on, so nothing is shown or requested.
  if (!top) return;

  uid = personUid;
  requests_->cancelAll();
  // Cancelling deals with the requests; the new number also disarms the delayed close of a failed
  // load and the end of a closing slide that is still running.
  ++opening_;
  uikit::CGRect card = customView->frame();
  // Goes back below the screen even if the card is already open, so each opening slides in from
  // the bottom.
  card.origin.y = bounds().size.height;
  customView->setFrame(card);
  top->view()->addSubview(self());
  setNeedsLayout();

  uikit::UIView::animateWithDuration(kOpenDuration, 0, kOpenDamping, kOpenVelocity,
                                     uikit::UIViewAnimationOptionCurveEaseOut, whileAlive([this] {
                                       backgroundView->setBackgroundColor(uikit::UIColor::colorWithWhite(0, kDimAlpha));
                                       uikit::CGRect frame = customView->frame();
                                       // The slide ends with the card centred: on a screen 800
                                       // high, a card 400 high stops at y = 200.
                                       frame.origin.y = (bounds().size.height - frame.size.height) / 2;
                                       customView->setFrame(frame);
                                     }),
                                     nullptr);
  requestPerson();
}

void PersonCenterView::requestPerson() {
  Value params = Value::makeDictionary();
  params.setObject(uid, "uid");
  const std::uint64_t opening = opening_;
  // Taken before the request goes out and given to followChanged with the answer, so the answer's
  // follow state is dated by when it was asked for and not by when it arrived.
  const UserManager::FollowAge asked = UserManager::sharedInstance()->followAsked();
  AuthorizeURL::sharedInstance().startWithM(
      "User", "hommePage", params, true, false, true, true,
      whileAlive([this, opening, asked](const AFNetGetData::Task&, const Value& reply, bool success,
                                        const AFNetGetData::ErrorPtr&) {
        // A reply for an earlier opening is dropped silently, without even the failure message.
        if (opening_ != opening) return;
        const auto user = success ? OtherUserObj::convertToOtherUserObjWithDict(reply["info"]) : nullptr;
        // A failed request and a reply that yields no person take the same path.
        if (!user) return handleLoadFailure(opening);
        // Must come before handleAfterGetUserObj, which reads the follow state back from
        // UserManager.
        UserManager::sharedInstance()->followChanged(*user, user->is_focus, asked);
        containerView->setHidden(false);
        handleAfterGetUserObj(user);
      }),
      requests_);
}

void PersonCenterView::handleLoadFailure(std::uint64_t opening) {
  PopManager::sharedInstance().showMessage(kLoadFailedMessage, travel::people::kToastLocation,
                                           AppDelegate::currentRootNavView());
  // The message stays readable for a moment before the card closes. If opening 4 fails and the
  // user opens another card meanwhile, opening_ is 5 and the timer of opening 4 does nothing.
  after(kFailedLoadCloseDelay, [this, opening] {
    if (opening_ == opening) close();
  });
}

void PersonCenterView::handleAfterGetUserObj(const std::shared_ptr<OtherUserObj>& user) {
  userObj = user;
  const auto me = UserManager::sharedInstance()->loginUser();
  // False when nobody is logged in, so the card is then treated as someone else's.
  isMyself = me && user->uid == me->uid;
  setBtn->setHidden(isMyself);
  // The follow shown is the one UserManager holds, which may be newer than
  // the answer's.
  if (!isMyself) user->is_focus = UserManager::sharedInstance()->follows(user->uid).value_or(user->is_focus);

  nameLabel->setText(user->username);
  // The leading spaces make the room in which layoutSubviews places the heart; with fewer of them
  // the heart would cover the number.
  praiseNumLabel->setText("      " + uikit::isolatedField(user->received_prasie_num));
  passportLabel->setText("护照号: " + uikit::isolatedField(user->uid));
  liverIntroLabel->setText(user->signature);
  focusNumLabel->setText(countText(user->focus_num));
  liveDurationLabel->setText(user->live_all_dur);
  personHeaderView->setUpWithUserObj(user, nullptr);
  showFollow();
  // The watch button shows just for a person who is live, and not while isMyselfInLiving is set on
  // the logged-in user. Without a login, only the person's own state counts.
  isLivingBtn->setHidden((me && me->isMyselfInLiving) || !user->is_live);

  const bool hasCountries = !user->has_live_country.empty();
  uikit::CGRect card = customView->frame();
  card.size.height = hasCountries ? kCardHeightWithCountries : kCardHeightWithoutCountries;
  // The frame and the row height are both set before the layout below, which reads them to place
  // the row and the buttons.
  customView->setFrame(card);
  countryBgViewHeight = hasCountries ? kCountriesRowHeight : 0;
  fourthBgView->setHidden(!hasCountries);
  setNeedsLayout();
  layoutIfNeeded();
  // Comes after the layout, so the flags are loaded into a row that already has its final size.
  countryCollectionView->reloadData();
}

void PersonCenterView::close() {
  // Raised first, so that a pending load or delayed close belongs to the past. The completion
  // below remembers the raised number and takes the card off only if nothing has changed it since.
  ++opening_;
  requests_->cancelAll();
  // Alerts and sheets shown over the card must not outlive it.
  uikit::ButtonAlert::dismissAlertsOver(*this);
  uikit::UIView::animateWithDuration(kCloseDuration, whileAlive([this] {
                                       uikit::CGRect frame = customView->frame();
                                       frame.origin.y = bounds().size.height;
                                       customView->setFrame(frame);
                                       backgroundView->setBackgroundColor(uikit::UIColor::clearColor());
                                     }),
                                     whileAlive([this, closing = opening_](bool) {
                                       // A card opened again while it slid out stays.
                                       if (opening_ == closing) removeFromSuperview();
                                     }));
}

void PersonCenterView::doClose() { close(); }

void PersonCenterView::didMoveToWindow() {
  // Goes on only when the card has lost its window but still hangs in a view, as when the screen
  // under it leaves. It then detaches at once without a slide, so it cannot reappear when that
  // screen comes back.
  if (window() || !superview()) return;
  ++opening_;
  requests_->cancelAll();
  removeFromSuperview();
}

// Requires userObj. On the user's own card the button is drawn as selected too, although no follow
// exists.
void PersonCenterView::showFollow() {
  fansNumLabel->setText(countText(userObj->fans_num));
  focusBtn->setSelected(userObj->is_focus || isMyself);
}

void PersonCenterView::followTheFollow(const foundation::Notification& note) {
  const auto person = travel::people::personFromNotice(note);
  // Notices about other people, or ones that arrive before the first person has loaded, are
  // ignored.
  if (!person || !userObj || person->uid != userObj->uid) return;
  // Her own follow, made here, has already changed the person shown.
  if (userObj->is_focus != person->is_focus) {
    userObj->is_focus = person->is_focus;
    // Counts only a real change of state, so a repeated notice does not count twice. From 12 fans
    // a follow gives 13 and an unfollow 11; at 0 the count stays 0.
    userObj->fans_num = std::max(0, userObj->fans_num + (person->is_focus ? 1 : -1));
  }
  // Runs even when the state already matched, because the person may have been changed elsewhere
  // while the label and button still show the old values.
  showFollow();
}

void PersonCenterView::doFocus() {
  // On the user's own card, or before a person has loaded, the button does nothing.
  if (isMyself || !userObj) return;
  UserManager::sharedInstance()->doFocusWithObj(userObj, focusBtn, nullptr, requests_);
}

void PersonCenterView::doWatch() {
  close();
  // Closing leaves userObj in place, so its uid can still be used here.
  if (userObj) goToVC::sharedInstance()->goToWatchLiveWithLiverUid(userObj->uid, nullptr);
}

void PersonCenterView::goToSet() {
  // A false result ends the tap here, before a sheet is built.
  if (!UserManager::sharedInstance()->handleWhenIsNotLoginIn()) return;
  if (isMyself) {
    PopManager::sharedInstance().showMessage(kSelfMessage, travel::people::kToastLocation,
                                             AppDelegate::currentRootNavView());
    return;
  }
  if (!userObj) return;
  // The ban entry's title is fixed when the sheet is built, from the is_black value held at that
  // moment.
  auto sheet = std::make_shared<uikit::UIActionSheet>(
      "", std::static_pointer_cast<uikit::UIActionSheetDelegate>(self()), kCancelTitle, "",
      std::vector<std::string>{kReportTitle, userObj->is_black ? kLiftBanTitle : kBanTitle});
  // Over the card: it goes with the card, and with the screen the card is on.
  sheet->showInView(self());
}

void PersonCenterView::actionSheetClickedButtonAtIndex(uikit::UIActionSheet& sheet, long index) {
  // The choice is made by title and not by position, so entries can be added or reordered without
  // changing this method. The cancel title matches neither branch.
  const std::string title = sheet.buttonTitleAtIndex(index);
  if (title == kReportTitle) {
    // A report is sent only after a second confirmation, which arrives in
    // alertViewClickedButtonAtIndex.
    auto alert = std::make_shared<uikit::UIAlertView>(
        kReportConfirmTitle, "", std::static_pointer_cast<uikit::UIAlertViewDelegate>(self()), kCancelTitle,
        std::vector<std::string>{kConfirmTitle});
    alert->showOverView(self());
  } else if (title == kBanTitle || title == kLiftBanTitle) {
    blackSomeone();
  }
}

void PersonCenterView::alertViewClickedButtonAtIndex(uikit::UIAlertView&, long index) {
  // The cancel button has index 0, so 1 is the single other button, the confirmation.
  if (index == 1) report();
}

void PersonCenterView::report() {
  if (!userObj) return;
  Value params = Value::makeDictionary();
  params.setObject(1, "object_type");
  params.setObject(userObj->uid, "object_id");
  params.setObject(1, "content");
  params.setObject(kReportReason, "type");
  // No callback is passed, so nothing on the card depends on the outcome.
  AuthorizeURL::sharedInstance().startWithM("Index", "report", params, true, true, true, false, nullptr, requests_);
}

void PersonCenterView::blackSomeone() {
  if (!userObj) return;
  // Holds the person separately, because userObj may point to someone else by the time the server
  // answers. The callback uses this copy and not the card, so it needs no whileAlive.
  const auto person = userObj;
  UserManager::sharedInstance()->blackSomeoneWithObj(
      person, nullptr,
      [person](bool success) {
        if (!success) return;
        // The person travels as a dictionary, the form from which personFromNotice builds it again
        // on the receiving side.
        foundation::NotificationCenter::defaultCenter().postNotificationName(
            travel::people::kBlackSomeoneChangeNotification, person->dictionary());
      },
      requests_);
}

long PersonCenterView::collectionViewNumberOfItemsInSection(uikit::UICollectionView&, long) {
  // The collection view can ask before a person has loaded; the row is then empty.
  return userObj ? static_cast<long>(userObj->has_live_country.size()) : 0;
}

uikit::UICollectionViewCellPtr PersonCenterView::collectionViewCellForItemAtIndexPath(
    uikit::UICollectionView& view, const uikit::NSIndexPath& path) {
  auto cell = view.dequeueReusableCellWithReuseIdentifier(CountryFlagsCVCell::kIdentifier, path);
  if (auto flag = std::dynamic_pointer_cast<CountryFlagsCVCell>(cell); flag && userObj) {
    // The index has to fit the current person's countries, as at() throws past the end; a new
    // person therefore needs the reloadData done in handleAfterGetUserObj.
    flag->configureWithCountry(userObj->has_live_country.at(static_cast<std::size_t>(path.item())));
  }
  return cell;
}
