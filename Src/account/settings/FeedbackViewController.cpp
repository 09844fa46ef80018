/*
 * Shows a feedback form and posts its two texts together with details of the app and the phone.
 * viewDidLoad picks the height of the text box, builds the views and then watches both inputs, so
 * that each edit re-evaluates the submit button. A tap on that button goes through submit, which
 * blocks further sends, to feedBackSiganl, which makes the request. The result comes back to
 * submit, which lifts the block and, on success, schedules the closing. The flag submitting_ ties
 * the button's state to the running request.
 */
#include "Src/account/settings/FeedbackViewController.h"

#include <cmath>

#include "Src/account/navigation/ScreenTopBar.h"
#include "Src/core/AuthorizeURL.h"
#include "Src/core/DestinationScreens.h"
#include "Src/ui/StringFun.h"
#include "Src/ui/SysFun.h"
#include "platform/uikit/UIScreen.h"

using foundation::Value;
using uikit::CGRectMake;

namespace {

constexpr double kSideMargin = 15;
constexpr double kFieldHeight = 40;
// Where the text begins inside its box, as in the feedback's text view.
constexpr double kTextInset = 10;
constexpr double kButtonHeight = 44;
constexpr double kGap = 15;
constexpr double kCornerRadius = 5;
constexpr double kSmallScreenWidthPixels = 640;
constexpr double kSmallScreenHeightPixels = 960;

struct PhoneModel {
  double width;
  double height;
  const char* name;
};
// Matched exactly on both sides, so a new model needs its own entry; otherwise it is reported as
// kOtherPhone.
constexpr PhoneModel kPhoneModels[] = {{640, 1136, "iPhone5"}, {750, 1334, "iPhone6"}, {1242, 2208, "iPhone6P"}};
constexpr const char* kOtherPhone = "iPhone 4s";

// Points times scale, rounded to whole pixels because callers compare with ==. A screen of 375 by
// 667 points at scale 2 gives 750 by 1334, and 414 by 736 at scale 3 gives 1242 by 2208.
uikit::CGSize screenPixels() {
  const uikit::UIScreen& screen = uikit::UIScreen::mainScreen();
  return {std::round(screen.bounds().size.width * screen.scale()),
          std::round(screen.bounds().size.height * screen.scale())};
}

uikit::UIColorPtr accentColor() { return uikit::UIColor::colorWithRed(1, 83.0 / 255, 83.0 / 255, 1); }

}  // namespace

void FeedbackViewController::registerInterfaceFile() {
  travel::destination::registerDestination(kInterfaceFile, [] { return std::make_shared<FeedbackViewController>(); });
}

// Width and height must both match in this order: 750 by 1334 gives "iPhone6", while 1334 by 750
// matches no entry and falls through to kOtherPhone.
std::string FeedbackViewController::phoneVersion() {
  const uikit::CGSize pixels = screenPixels();
  for (const PhoneModel& model : kPhoneModels) {
    if (pixels.width == model.width && pixels.height == model.height) return model.name;
  }
  return kOtherPhone;
}

FeedbackViewController::~FeedbackViewController() {
  auto& center = foundation::NotificationCenter::defaultCenter();
  // The tokens are null when the screen is destroyed before viewDidLoad has run, hence the checks.
  if (textObserver_) center.removeObserver(textObserver_);
  if (fieldObserver_) center.removeObserver(fieldObserver_);
}

void FeedbackViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  const uikit::CGSize pixels = screenPixels();
  // The height has to be settled before buildViews, which uses it for the text box and for the
  // position of everything beneath it.
  if ((pixels.width == kSmallScreenWidthPixels && pixels.height == kSmallScreenHeightPixels) ||
      SysFun::isPadRunWithJustIPhoneAPP()) {
    contentViewHeight = kSmallContentHeight;
  }
  buildViews();
  // One handler serves both inputs. Each observer is limited to its own input object, so the
  // inputs must already be built when the observers are added.
  const auto changed = whileAlive([this](const foundation::Notification&) { updateSubmitEnabled(); });
  auto& center = foundation::NotificationCenter::defaultCenter();
  textObserver_ = center.addObserverForName(uikit::UITextViewTextDidChangeNotification, inputTextView.get(), nullptr,
                                            changed);
  fieldObserver_ = center.addObserverForName(uikit::UITextFieldTextDidChangeNotification, contactTextField.get(),
                                             nullptr, changed);
  // Notifications arrive only on a change, so the button's first state has to be set by hand.
  updateSubmitEnabled();
}

// The keyboard comes up for the feedback text as the screen shows: only an
// input on screen can take the focus, so not while the screen is loading.
void FeedbackViewController::viewDidAppear(bool animated) {
  BaseViewController::viewDidAppear(animated);
  inputTextView->becomeFirstResponder();
}

void FeedbackViewController::buildViews() {
  const double width = view()->bounds().size.width;
  const ScreenTopBar bar = ScreenTopBar::draw(*this, "意见反馈", whileAlive([this] { goBack(); }));
  navTopContentView = bar.navTopContentView;
  titleLabel = bar.titleLabel;

  // y runs down the form. Measured from kScreenContentTop, the text box starts at 15; with the
  // height of 200 the contact box starts at 15 + 200 + 15 = 230 and the button at 230 + 40 + 15 =
  // 285. With the small height of 150 they start at 180 and 235.
  double y = kScreenContentTop + kGap;
  contentView = std::make_shared<uikit::UIView>(CGRectMake(kSideMargin, y, width - 2 * kSideMargin, contentViewHeight));
  contentView->setBackgroundColor(uikit::UIColor::whiteColor());
  contentView->layer()->setCornerRadius(kCornerRadius);
  contentView->layer()->setBorderWidth(1);
  contentView->layer()->setBorderColor(accentColor());
  inputTextView = std::make_shared<XHMessageTextView>(contentView->bounds());
  inputTextView->setPlaceHolder(kPlaceHolder);
  inputTextView->setBackgroundColor(uikit::UIColor::clearColor());
  contentView->addSubview(inputTextView);
  // Index 0 puts a view beneath those already there. The top bar therefore stays in front, and the
  // background control, inserted last, ends up behind the whole form and gets just the touches
  // that nothing above it takes.
  view()->insertSubview(contentView, 0);

  y += contentViewHeight + kGap;
  // The contact field in a box like the feedback's, its text inset from the
  // box's edge and in the feedback's type.
  contactBgView = std::make_shared<uikit::UIView>(CGRectMake(kSideMargin, y, width - 2 * kSideMargin, kFieldHeight));
  contactBgView->setBackgroundColor(uikit::UIColor::whiteColor());
  contactBgView->layer()->setCornerRadius(kCornerRadius);
  contactBgView->layer()->setBorderWidth(1);
  contactBgView->layer()->setBorderColor(accentColor());
  contactTextField = std::make_shared<uikit::UITextField>(
      CGRectMake(kTextInset, 0, contactBgView->bounds().size.width - 2 * kTextInset, kFieldHeight));
  contactTextField->setPlaceholder("请留下您的联系方式（手机/QQ/邮箱）");
  // Reads the font from inputTextView, so the text view has to be created before this field.
  contactTextField->setFont(inputTextView->font());
  contactBgView->addSubview(contactTextField);
  view()->insertSubview(contactBgView, 0);

  y += kFieldHeight + kGap;
  submitBtn = std::make_shared<uikit::UIButton>(CGRectMake(kSideMargin, y, width - 2 * kSideMargin, kButtonHeight));
  submitBtn->setTitle("提交", uikit::UIControlStateNormal);
  submitBtn->setTitleColor(uikit::UIColor::whiteColor(), uikit::UIControlStateNormal);
  submitBtn->setBackgroundColor(accentColor());
  submitBtn->layer()->setCornerRadius(kCornerRadius);
  submitBtn->addTarget(nullptr, whileAlive([this](uikit::UIControl&) { submit(); }),
                       uikit::UIControlEventTouchUpInside);
  view()->insertSubview(submitBtn, 0);

  // A touch on the background, below the fields, ends editing of both.
  auto background = std::make_shared<uikit::UIControl>(view()->bounds());
  background->addTarget(nullptr, whileAlive([this](uikit::UIControl&) { touchesBegan(); }),
                        uikit::UIControlEventTouchUpInside);
  view()->insertSubview(background, 0);
}

void FeedbackViewController::updateSubmitEnabled() {
  // A text made up only of spaces and line breaks counts as empty. The same trimming is applied
  // when the texts are sent, so what passes here is what goes out.
  const bool filled = !StringFun::removeCharacterSpaceAndEnter(inputTextView->text()).empty() &&
                      !StringFun::removeCharacterSpaceAndEnter(contactTextField->text()).empty();
  submitBtn->setEnabled(filled && !submitting_);
  submitBtn->setAlpha(submitBtn->isEnabled() ? 1 : 0.5);
}

void FeedbackViewController::submit() {
  if (submitting_) return;
  // Set before updateSubmitEnabled, which reads it to disable the button; the check above turns
  // away a second call while a request runs.
  submitting_ = true;
  updateSubmitEnabled();
  feedBackSiganl(whileAlive([this](bool success) {
    // Cleared on success and failure alike, before the button is re-evaluated. After a failure the
    // texts are still in place, so the button comes back and the user can send again.
    submitting_ = false;
    updateSubmitEnabled();
    if (success) leaveAfter(kCloseDelay);
  }));
}

// The reply callback does not touch the screen itself; it only forwards the success flag. A caller
// whose `done` uses the screen must guard it, as submit does with whileAlive. An empty `done` is
// allowed.
void FeedbackViewController::feedBackSiganl(std::function<void(bool success)> done) {
  Value params = Value::Dictionary{
      {"contact", StringFun::removeCharacterSpaceAndEnter(contactTextField->text())},
      {"cont", StringFun::removeCharacterSpaceAndEnter(inputTextView->text())},
      {"pf", kPlatform},
      {"app_version", SysFun::handleTheIntVersionToString(kAppVersion)},
      {"phone_version", phoneVersion()},
      {"system_version", SysFun::getOSVersion()},
  };
  AuthorizeURL::sharedInstance().startWithM(
      "Index", "feedback", params, true, true, true, true,
      [done = std::move(done)](const AFNetGetData::Task&, const Value&, bool success, const AFNetGetData::ErrorPtr&) {
        if (done) done(success);
      },
      screenRequests());
}

void FeedbackViewController::touchesBegan() {
  // Either input may hold the focus, so both are told to give it up.
  inputTextView->resignFirstResponder();
  contactTextField->resignFirstResponder();
}

void FeedbackViewController::goBack() { goBackWithIsPop(true, true); }
