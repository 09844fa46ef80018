/*
 * Edits one text of the logged-in user, with type deciding which of two prepared fields is
 * visible, prefilled and sent. Text notices from both fields and the start and end of a save all
 * lead to updateSaveEnabled, which works out the button's state afresh from the visible text and
 * saving_. A tap goes through save to submitSignal, which checks the text, sends it and reports
 * back; only a success leaves the screen. The type has to be set before the view loads.
 */
#include "Src/account/me/UserNickNameEditVC.h"

#include "Src/account/navigation/RootStack.h"
#include "Src/account/navigation/ScreenTopBar.h"
#include "Src/core/DestinationScreens.h"
#include "Src/core/UserManager.h"
#include "Src/ui/StringFun.h"
#include "platform/foundation/Unicode.h"

using foundation::Value;
using uikit::CGRectMake;

namespace {

constexpr double kSideMargin = 15;
constexpr double kFieldHeight = 44;
constexpr double kSignatureHeight = 120;
// Space above the field box, and above and below the text inside the signature box: 120 - 2 * 10
// leaves 100 for the text view.
constexpr double kGap = 10;
constexpr double kSaveWidth = 50;

}  // namespace

void UserNickNameEditVC::registerInterfaceFile() {
  travel::destination::registerDestination(kInterfaceFile, [] { return std::make_shared<UserNickNameEditVC>(); });
}

UserNickNameEditVC::~UserNickNameEditVC() {
  auto& center = foundation::NotificationCenter::defaultCenter();
  // The tokens are null if the view never loaded, since viewDidLoad creates them.
  if (fieldObserver_) center.removeObserver(fieldObserver_);
  if (textObserver_) center.removeObserver(textObserver_);
}

void UserNickNameEditVC::viewDidLoad() {
  BaseViewController::viewDidLoad();
  buildViews();
  const auto user = UserManager::sharedInstance()->loginUser();
  // Only the visible field is filled. The hidden one stays empty, which submitSignal relies on
  // when it checks both lengths.
  if (type == kNickNameType) {
    titleLabel->setText("昵称");
    nickNameTextField->setText(user ? user->username : "");
    signatureBgView->setHidden(true);
  } else {
    titleLabel->setText("个人签名");
    signatureTextView->setText(user ? user->signature : "");
    signatureTextView->setPlaceHolder(kSignaturePlaceHolder);
    nickNameBgView->setHidden(true);
  }
  after(kFocusDelay, [this] {
    if (type == kNickNameType) {
      nickNameTextField->becomeFirstResponder();
    } else {
      signatureTextView->becomeFirstResponder();
    }
  });
  const auto changed = whileAlive([this](const foundation::Notification&) { updateSaveEnabled(); });
  auto& center = foundation::NotificationCenter::defaultCenter();
  // Each observer is limited to its own control, so typing in other fields of the app does not
  // call the handler.
  fieldObserver_ =
      center.addObserverForName(uikit::UITextFieldTextDidChangeNotification, nickNameTextField.get(), nullptr, changed);
  textObserver_ =
      center.addObserverForName(uikit::UITextViewTextDidChangeNotification, signatureTextView.get(), nullptr, changed);
  // Gives the button its first state from the prefilled text, without waiting for an edit.
  updateSaveEnabled();
}

void UserNickNameEditVC::buildViews() {
  const double width = view()->bounds().size.width;
  // The title is left empty here because it depends on the type; viewDidLoad sets it.
  const ScreenTopBar bar = ScreenTopBar::draw(*this, "", whileAlive([this] { goBack(); }));
  navTopContentView = bar.navTopContentView;
  titleLabel = bar.titleLabel;
  const double barHeight = navTopContentView->bounds().size.height;
  saveBtn = std::make_shared<uikit::UIButton>(CGRectMake(width - kSaveWidth, 0, kSaveWidth, barHeight));
  saveBtn->setTitle("保存", uikit::UIControlStateNormal);
  saveBtn->setTitleColor(uikit::UIColor::whiteColor(), uikit::UIControlStateNormal);
  saveBtn->setTitleColor(uikit::UIColor::grayColor(), uikit::UIControlStateDisabled);
  saveBtn->addTarget(nullptr, whileAlive([this](uikit::UIControl&) { save(); }), uikit::UIControlEventTouchUpInside);
  navTopContentView->addSubview(saveBtn);

  const double top = kScreenContentTop + kGap;
  nickNameBgView = std::make_shared<uikit::UIView>(CGRectMake(0, top, width, kFieldHeight));
  nickNameBgView->setBackgroundColor(uikit::UIColor::whiteColor());
  nickNameTextField = std::make_shared<uikit::UITextField>(CGRectMake(kSideMargin, 0, width - 2 * kSideMargin, kFieldHeight));
  nickNameBgView->addSubview(nickNameTextField);
  signatureBgView = std::make_shared<uikit::UIView>(CGRectMake(0, top, width, kSignatureHeight));
  signatureBgView->setBackgroundColor(uikit::UIColor::whiteColor());
  signatureTextView =
      std::make_shared<XHMessageTextView>(CGRectMake(kSideMargin, kGap, width - 2 * kSideMargin, kSignatureHeight - 2 * kGap));
  signatureBgView->addSubview(signatureTextView);
  // Both boxes start at the same height, since viewDidLoad hides one of them.
  view()->insertSubview(nickNameBgView, 0);
  view()->insertSubview(signatureBgView, 0);
}

const std::string& UserNickNameEditVC::visibleText() const {
  return type == kNickNameType ? nickNameTextField->text() : signatureTextView->text();
}

void UserNickNameEditVC::updateSaveEnabled() { saveBtn->setEnabled(!visibleText().empty() && !saving_); }

void UserNickNameEditVC::save() {
  // Stops a second request while one is running. submitSignal sets the flag only after its checks,
  // so a refused text leaves the button usable.
  if (saving_) return;
  submitSignal(whileAlive([this](bool saved) {
    if (saved) goBackWithIsPop(true, true);
  }));
}

void UserNickNameEditVC::submitSignal(std::function<void(bool saved)> done) {
  const std::string nickName = StringFun::removeCharacterSpace(nickNameTextField->text());
  const std::string signature = StringFun::removeCharacterSpace(signatureTextView->text());
  // Both limits are tested whatever the type; the hidden field is empty and passes. Each refusal
  // calls done(false) before saving_ is set, so there is nothing to undo.
  if (foundation::UTF16::length(signature) > kMaxSignatureLength) {
    travel::rootstack::toastOver(view(), kSignatureTooLong);
    return done(false);
  }
  // Twelve units pass and thirteen are refused. A character outside the basic plane, such as many
  // emoji, counts as two, so six of those fill the limit.
  if (foundation::UTF16::length(nickName) > kMaxNickNameLength) {
    travel::rootstack::toastOver(view(), kNickNameTooLong);
    return done(false);
  }
  // A user without a name could not be shown anywhere: an empty nickname is
  // refused, not saved.
  if (type == kNickNameType && nickName.empty()) {
    travel::rootstack::toastOver(view(), kNickNameEmpty);
    return done(false);
  }
  // Only the edited text is sent; the empty text of the hidden field must not reach the profile.
  const Value dict = type == kNickNameType ? Value(Value::Dictionary{{"username", nickName}})
                                           : Value(Value::Dictionary{{"signature", signature}});
  // Set before the request goes out, so that the answer's reset comes last however soon it
  // arrives.
  saving_ = true;
  updateSaveEnabled();
  UserManager::sharedInstance()->savePersonInfoWithDict(
      dict, whileAlive([this, done = std::move(done)](const Value&, bool success) {
        {
          // Cleared before done runs, so a failed save leaves the screen ready for another try. If
          // the screen has gone, whileAlive skips this whole callback, done included, though the
          // request itself goes on.
          saving_ = false;
          updateSaveEnabled();
        }
        done(success);
      }),
      // A name sent is stored also once the screen has gone.
      RequestOwner::outlivingScreen(screenRequests()));
}

void UserNickNameEditVC::goBack() { goBackWithIsPop(true, true); }
