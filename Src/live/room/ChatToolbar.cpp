/*
 * Lays out and drives a chat input bar that follows the keyboard and grows with its text. create
 * loads the registered nib, which fills the outlets, then arranges them for one of the layouts and
 * starts watching keyboard changes. Typing arrives through the text view callbacks, which resize
 * the bar, refresh the send button and report to the delegate. The tool buttons share one state,
 * held in their selected flags, so that choosing one clears the others. The views belong to the
 * bar; most outlets are weak and are locked before use.
 */
#include "Src/live/room/ChatToolbar.h"

#include <cmath>
#include <limits>
#include <mutex>

#include "platform/foundation/Unicode.h"
#include "platform/uikit/NSValue.h"
#include "platform/uikit/SimulatedKeyboard.h"
#include "platform/uikit/UINib.h"
#include "platform/uikit/UIScreen.h"

namespace {

using uikit::CGRectMake;

// The nib's geometry: a 46-point bar with 30-point tool buttons, a text
// view between them and the more button's slot at the right.
constexpr double kBarHeight = 46;
constexpr double kToolSide = 30;
constexpr double kToolWidth = 36;
constexpr double kMoreWidth = 36;
constexpr double kGap = 5;
constexpr double kTextTop = 6;
constexpr double kTextHeight = 34;
constexpr double kBorderGrey = 200.0 / 255;
constexpr double kPlaceholderGrey = 80.0 / 255;

// Centred in the bar's height: (46 - 30) / 2 puts the button 8 points from the top. The x of 0 is
// provisional, as setToolWidths places the button in its slot.
std::shared_ptr<uikit::UIButton> toolButton(const std::string& title) {
  auto button = uikit::UIButton::buttonWithType(uikit::UIButtonType::Custom);
  button->setFrame(CGRectMake(0, (kBarHeight - kToolSide) / 2, kToolSide, kToolSide));
  button->setTitle(title, uikit::UIControlStateNormal);
  return button;
}

// call_once keeps the registration to one per process, however many toolbars are created. The
// builder runs for each load and wires that owner's outlets.
void registerNib() {
  static std::once_flag once;
  std::call_once(once, [] {
    uikit::UINib::registerNib<ChatToolbar>(ChatToolbar::kNibName, [](ChatToolbar& owner) {
      auto bar = std::make_shared<uikit::UIView>(CGRectMake(0, 0, 320, kBarHeight));
      bar->setBackgroundColor(uikit::UIColor::colorWithRed(0.96, 0.96, 0.96, 1));
      auto top = std::make_shared<uikit::UIView>(CGRectMake(0, 0, 320, 1));
      auto bottom = std::make_shared<uikit::UIView>(CGRectMake(0, kBarHeight - 1, 320, 1));
      for (const auto& line : {top, bottom}) line->setBackgroundColor(uikit::UIColor::colorWithRed(0.8, 0.8, 0.8, 1));
      auto voice = toolButton("音");
      auto face = toolButton("表");
      auto more = toolButton("+");
      auto hide = toolButton("键");
      auto text = std::make_shared<XHMessageTextView>(CGRectMake(0, kTextTop, 200, kTextHeight));
      auto send = uikit::UIButton::buttonWithType(uikit::UIButtonType::Custom);
      send->setTitle("发送", uikit::UIControlStateNormal);
      send->setBackgroundColor(uikit::UIColor::colorWithRed(0.91, 0.65, 0.16, 1));
      // Adding the views to the bar gives them an owner, without which the weak outlets would
      // expire when the builder returns. The order is also the stacking order: hide comes after
      // voice and lies over it, because both use the left slot.
      for (const uikit::UIViewPtr& view : std::vector<uikit::UIViewPtr>{top, bottom, voice, hide, text, face, more, send}) {
        bar->addSubview(view);
      }
      owner.topLine = top;
      owner.bottomLine = bottom;
      owner.voiceBtn = voice;
      owner.faceBtn = face;
      owner.moreBtn = more;
      owner.hideBottomViewBtn = hide;
      owner.inputTextView = text;
      owner.sendBtn = send;
      return std::vector<uikit::UIViewPtr>{bar};
    });
  });
}

}  // namespace

// Set-up is separate from construction because it calls shared_from_this, which needs the
// shared_ptr made here to exist already. A toolbar built directly has no views.
std::shared_ptr<ChatToolbar> ChatToolbar::create(int bottomViewsType) {
  auto bar = std::make_shared<ChatToolbar>();
  bar->setUp(bottomViewsType);
  return bar;
}

ChatToolbar::~ChatToolbar() { stopObservingKeyboard(); }

void ChatToolbar::setUp(int bottomViewsType) {
  registerNib();
  const auto views = uikit::UINib::loadNibNamed(kNibName, *this);
  // Without a nib there is nothing to arrange, and the toolbar stays an empty view with no
  // keyboard observer.
  if (views.empty()) return;
  toolbarView = views.front();
  for (const auto& line : {topLine.lock(), bottomLine.lock()}) {
    if (!line) continue;
    uikit::CGRect frame = line->frame();
    frame.size.height = kLineHeight;
    line->setFrame(frame);
  }
  const uikit::CGRect screen = uikit::UIScreen::mainScreen().bounds();
  uikit::CGRect barFrame = toolbarView->frame();
  barFrame.size.width = screen.size.width;
  toolbarView->setFrame(barFrame);
  addSubview(toolbarView);
  // The bar starts at the bottom edge: on a screen 568 points high, a 46-point bar has its top at
  // 522.
  setFrame(CGRectMake(0, screen.size.height - barFrame.size.height, barFrame.size.width, barFrame.size.height));
  // A tap on the bar between its tools is the bar's, not the room's.
  toolbarView->setKeepsTaps(true);

  // This hidden field gives showBottomView a first responder of its own, so another view can take
  // the keyboard's place without touching the real text view's input view.
  fakeTextField = std::make_shared<uikit::UITextField>();
  fakeTextField->setHidden(true);
  addSubview(fakeTextField);
  observeKeyboard();

  auto text = inputTextView.lock();
  if (auto hide = hideBottomViewBtn.lock()) hide->setHidden(true);
  text->setReturnKeyType(uikit::UIReturnKeyType::Send);
  text->setEnablesReturnKeyAutomatically(true);
  text->setDelegate(std::static_pointer_cast<ChatToolbar>(shared_from_this()));
  text->layer()->setBorderColor(uikit::UIColor::colorWithRed(kBorderGrey, kBorderGrey, kBorderGrey, 1));
  text->layer()->setBorderWidth(kBorderWidth);
  text->layer()->setCornerRadius(kCornerRadius);
  text->setFont(uikit::UIFont::systemFontOfSize(kFontSize));
  // An unlimited height makes the text view answer with the height its text needs. The text has
  // not been filled in yet, so this is the height of one line.
  previousTextViewContentHeight =
      std::ceil(text->sizeThatFits({text->frame().size.width, std::numeric_limits<double>::max()}).height);
  // The ceiling for growth in textViewDidChange. If one line measures 34, the text view stops at
  // 34 + 36 = 70 points and longer text scrolls inside it.
  textViewMaxHeight = previousTextViewContentHeight + kGrowth;

  // Hidden for every layout first; the live room branch shows it again.
  if (sendBtn) sendBtn->setHidden(true);
  setToolWidths(kToolWidth, kToolWidth, kMoreWidth);
  if (bottomViewsType == kLiveRoomLayout) {
    // Voice and emoji get slots of no width, and the right slot widens from 36 to 60 points to
    // hold the send button.
    setToolWidths(0, 0, kSendSlotWidth);
    if (auto more = moreBtn.lock()) more->setHidden(true);
    setBackgroundColor(uikit::UIColor::clearColor());
    toolbarView->setBackgroundColor(uikit::UIColor::clearColor());
    for (const auto& line : {topLine.lock(), bottomLine.lock()}) {
      if (!line) continue;
      uikit::CGRect frame = line->frame();
      // The separator lines are flattened to no height rather than removed, so the outlets stay
      // valid.
      frame.size.height = 0;
      line->setFrame(frame);
    }
    text->setBackgroundColor(uikit::UIColor::colorWithRed(kBorderGrey, kBorderGrey, kBorderGrey, kTextBackgroundAlpha));
    text->setPlaceHolder(kPlaceholder);
    text->setPlaceHolderTextColor(uikit::UIColor::colorWithRed(kPlaceholderGrey, kPlaceholderGrey, kPlaceholderGrey, 1));
    sendBtn->layer()->setCornerRadius(kSendCornerRadius);
    sendBtn->setHidden(false);
    // The text is still empty here, so the send button starts out disabled.
    refreshSendButton();
  } else if (bottomViewsType == kTextOnlyLayout) {
    // With all three slots at zero, the text view takes the full width less a gap on each side.
    setToolWidths(0, 0, 0);
  }
  // Each button is paired with the member function it calls. The list is walked after the layout
  // is settled, and it covers hidden buttons too, which can be shown later.
  for (const auto& [button, action] : std::vector<std::pair<std::shared_ptr<uikit::UIButton>, void (ChatToolbar::*)()>>{
           {voiceBtn.lock(), &ChatToolbar::soundClicked},
           {faceBtn.lock(), &ChatToolbar::faceClicked},
           {moreBtn.lock(), &ChatToolbar::moreClicked},
           {hideBottomViewBtn.lock(), &ChatToolbar::hideKeyBorad},
           {sendBtn, &ChatToolbar::sendBtnClick}}) {
    // An outlet the nib left out is skipped. The handler copies the member pointer by name because
    // a structured binding cannot be captured directly before C++20.
    if (button)
      button->addTarget(this, whileAlive([this, action = action](uikit::UIControl&) { (this->*action)(); }),
                        uikit::UIControlEventTouchUpInside);
  }
}

// Lays the row out from the left: voice, text view, emoji, then the more
// button's slot (where the send button sits in the live room).
void ChatToolbar::setToolWidths(double voice, double face, double more) {
  const double width = toolbarView->frame().size.width;
  const double height = toolbarView->frame().size.height;
  // Centres a button of at most 30 points in its slot. A 36-point slot at x 0 puts it at x 3 with
  // width 30; a slot of 0 gives it width 0, which makes it disappear without setHidden.
  auto place = [height](const std::shared_ptr<uikit::UIView>& view, double x, double w) {
    if (!view) return;
    view->setFrame(CGRectMake(x + (w - std::min(w, kToolSide)) / 2, (height - kToolSide) / 2, std::min(w, kToolSide), kToolSide));
  };
  place(voiceBtn.lock(), 0, voice);
  // The hide button shares the voice button's slot; soundClicked decides when it shows.
  place(hideBottomViewBtn.lock(), 0, voice);
  place(faceBtn.lock(), width - more - face, face);
  place(moreBtn.lock(), width - more, more);
  // The send button fills its slot less a gap on each side. With a width of 320 and a slot of 60
  // it starts at 265 and is 50 wide; max keeps the width from going negative when the slot is 0.
  if (sendBtn) sendBtn->setFrame(CGRectMake(width - more + kGap, (height - kToolSide) / 2, std::max(0.0, more - 2 * kGap), kToolSide));
  if (auto text = inputTextView.lock()) {
    uikit::CGRect frame = text->frame();
    frame.origin.x = voice + kGap;
    // Whatever the slots leave over, less two gaps. In the live room layout on a width of 320 this
    // is 320 - 0 - 0 - 60 - 10 = 250.
    frame.size.width = width - voice - face - more - 2 * kGap;
    text->setFrame(frame);
  }
}

// keyboardObserver_ holds a single token, so a running observer must be stopped before a new one
// is started; overwriting the token would leave the old one with no way to remove it.
void ChatToolbar::observeKeyboard() {
  keyboardObserver_ = foundation::NotificationCenter::defaultCenter().addObserverForName(
      uikit::UIKeyboardWillChangeFrameNotification, nullptr, nullptr,
      whileAlive([this](const foundation::Notification& note) { keyboardChangedWithTransition(note.userInfo); }));
}

// May be called repeatedly: clearing the token turns the next call into a no-op. destory and the
// destructor both rely on this.
void ChatToolbar::stopObservingKeyboard() {
  if (keyboardObserver_) foundation::NotificationCenter::defaultCenter().removeObserver(keyboardObserver_);
  keyboardObserver_ = nullptr;
}

void ChatToolbar::keyboardChangedWithTransition(const foundation::Value& userInfo) {
  // A bar outside a window ignores keyboards raised for other screens.
  if (!window()) return;
  const uikit::CGRect keyboard = uikit::NSValue::CGRectValue(userInfo[uikit::UIKeyboardFrameEndUserInfoKey]);
  const double screenHeight = uikit::UIScreen::mainScreen().bounds().size.height;
  // The keyboard's top, but not below the screen. On a 568-point screen a keyboard at 352 puts a
  // 46-point bar at 306; once the keyboard has gone to 568 or lower, the bar rests at 522.
  const double bottom = std::min(keyboard.origin.y, screenHeight);
  // Duration and curve come from the notification so that bar and keyboard move together. The
  // shift by 16 moves the curve number to the place where UIKit's animation options keep it.
  uikit::UIView::animateWithDuration(
      userInfo[uikit::UIKeyboardAnimationDurationUserInfoKey].doubleValue(), 0,
      static_cast<unsigned long>(userInfo[uikit::UIKeyboardAnimationCurveUserInfoKey].integerValue()) << 16,
      whileAlive([this, bottom] {
        uikit::CGRect frame = this->frame();
        frame.origin.y = bottom - frame.size.height;
        setFrame(frame);
      }),
      nullptr);
  if (auto target = delegate.lock()) target->didChangeFrameWithTop(frame().origin.y);
}

void ChatToolbar::statInput() {
  auto text = inputTextView.lock();
  if (!text) return;
  // A text view that already has focus gets no new begin-editing callback, so the delegate is told
  // directly with hadFocus true. Otherwise becomeFirstResponder leads to
  // textViewShouldBeginEditing, which reports false.
  if (text->isFirstResponder()) {
    willBeginEditing(true);
    return;
  }
  text->becomeFirstResponder();
}

// Typing takes over from the emoji and more tools, so their selected state is cleared before the
// delegate hears about it.
void ChatToolbar::willBeginEditing(bool hadFocus) {
  for (const auto& button : {faceBtn.lock(), moreBtn.lock(), hideBottomViewBtn.lock()}) {
    if (button) button->setSelected(false);
  }
  auto text = inputTextView.lock();
  if (auto target = delegate.lock(); target && text) target->inputTextViewWillBeginEditing(*text, hadFocus);
}

void ChatToolbar::giveTextViewWithText(const std::string& text, bool isAppend) {
  auto view = inputTextView.lock();
  if (!view) return;
  view->setText(isAppend ? view->text() + text : text);
  // UIKit does not report text set by code, so the change handler is run by hand; it grows the
  // bar, enables the send button and tells the delegate.
  textViewDidChange(*view);
}

bool ChatToolbar::endEditing(bool force) {
  const bool ended = uikit::UIView::endEditing(force);
  for (const auto& button : {faceBtn.lock(), moreBtn.lock()}) {
    if (button) button->setSelected(false);
  }
  // Marks the keyboard as already down, so the next tap on the hide button skips resigning and
  // just flips the flag back.
  if (auto hide = hideBottomViewBtn.lock()) hide->setSelected(true);
  return ended;
}

void ChatToolbar::showBottomView(const uikit::UIViewPtr& view) {
  // The observer is off while the field resigns, so a frame change posted during that step does
  // not drop the bar to the bottom before the new view comes up. It must be on again before
  // becomeFirstResponder, whose transition the bar has to follow.
  stopObservingKeyboard();
  fakeTextField->resignFirstResponder();
  fakeTextField->setInputView(view);
  observeKeyboard();
  fakeTextField->becomeFirstResponder();
}

void ChatToolbar::handleToDefaultIfIsInRecording() {
  // Leaving voice mode goes through soundClicked, so besides unselecting the button it shows the
  // text view again and gives it focus.
  if (auto voice = voiceBtn.lock(); voice && voice->isSelected()) soundClicked();
}

void ChatToolbar::handleToolBarBtnsIsEnable(bool enable) {
  // The send button is left out because its enabled state depends on the text and belongs to
  // refreshSendButton.
  for (const auto& button : {voiceBtn.lock(), moreBtn.lock(), faceBtn.lock(), hideBottomViewBtn.lock()}) {
    if (button) button->setEnabled(enable);
  }
}

// Cuts the bar off from the keyboard, its delegate and its text view. With the inputTextView
// outlet empty, later calls such as statInput or giveTextViewWithText return early.
void ChatToolbar::destory() {
  stopObservingKeyboard();
  delegate.reset();
  if (auto text = inputTextView.lock()) text->setDelegate(nullptr);
  inputTextView.reset();
}

// Switches between voice and text. Selecting voice hides the text view and shows the hide button;
// selecting it again brings the text view back with focus and hides that button.
void ChatToolbar::soundClicked() {
  auto voice = voiceBtn.lock();
  auto text = inputTextView.lock();
  if (!voice || !text) return;
  voice->setSelected(!voice->isSelected());
  if (!voice->isSelected()) text->becomeFirstResponder();
  for (const auto& button : {moreBtn.lock(), faceBtn.lock()}) {
    if (button) button->setSelected(false);
  }
  text->setHidden(voice->isSelected());
  if (auto hide = hideBottomViewBtn.lock()) {
    hide->setHidden(!voice->isSelected());
    hide->setSelected(false);
  }
}

// Shared by the emoji and more buttons. Selecting one clears voice and the other tool and makes
// sure the text view shows; unselecting it returns focus to the text. Opening a panel is not done
// here.
void ChatToolbar::toggleTool(const std::shared_ptr<uikit::UIButton>& tool, const std::shared_ptr<uikit::UIButton>& other) {
  auto text = inputTextView.lock();
  if (!tool || !text) return;
  tool->setSelected(!tool->isSelected());
  if (!tool->isSelected()) text->becomeFirstResponder();
  for (const auto& button : {voiceBtn.lock(), other}) {
    if (button) button->setSelected(false);
  }
  text->setHidden(false);
  if (auto hide = hideBottomViewBtn.lock()) hide->setHidden(true);
}

void ChatToolbar::faceClicked() { toggleTool(faceBtn.lock(), moreBtn.lock()); }

void ChatToolbar::moreClicked() { toggleTool(moreBtn.lock(), faceBtn.lock()); }

void ChatToolbar::hideKeyBorad() {
  auto hide = hideBottomViewBtn.lock();
  if (!hide) return;
  // An unselected button means the replacement view may be up, so the hidden field gives up focus.
  // The flag then flips, and every second tap changes the flag alone.
  if (!hide->isSelected()) fakeTextField->resignFirstResponder();
  hide->setSelected(!hide->isSelected());
}

void ChatToolbar::sendBtnClick() {
  auto text = inputTextView.lock();
  // The text stays in the view; nothing here clears it after sending.
  if (auto target = delegate.lock(); target && text) target->didSendText(text->text());
}

bool ChatToolbar::textViewShouldBeginEditing(uikit::UITextView&) {
  willBeginEditing(false);
  return true;
}

void ChatToolbar::textViewDidBeginEditing(uikit::UITextView&) {
  auto text = inputTextView.lock();
  if (auto target = delegate.lock(); target && text) target->inputTextViewDidBeginEditing(*text);
}

bool ChatToolbar::textViewShouldChangeTextInRangeReplacementText(uikit::UITextView&, uikit::NSRange range,
                                                                 const std::string& replacement) {
  auto text = inputTextView.lock();
  auto target = delegate.lock();
  // The tests compare the whole replacement. A typed "@" and a deletion, which arrives as an empty
  // string, are reported and still carried out. A lone line break sends the text and is refused,
  // so it does not enter the text; a pasted "a\nb" matches none of these and is inserted.
  if (replacement == "@") {
    if (target && text) target->inputTextViewHasInputTheAt(*text, range);
  } else if (replacement.empty()) {
    if (target && text) target->inputTextViewHasInputDeleteBtn(*text, range);
  } else if (replacement == "\n") {
    if (target && text) target->didSendText(text->text());
    return false;
  }
  return true;
}

void ChatToolbar::textViewDidChange(uikit::UITextView&) {
  auto text = inputTextView.lock();
  if (!text) return;
  const double width = text->frame().size.width;
  // Rounded up to whole points and capped: with a ceiling of 70, a needed height of 51.2 gives 52
  // and one of 90 gives 70.
  const double fitted = std::min(std::ceil(text->sizeThatFits({width, std::numeric_limits<double>::max()}).height),
                                 textViewMaxHeight);
  const double current = text->frame().size.height;
  if (fitted != current) {
    const double delta = fitted - current;
    uikit::CGRect frame = this->frame();
    frame.size.height += delta;
    // Height and top change by opposite amounts, so the bottom edge stays on the keyboard. Growing
    // from 34 to 52 makes the bar 18 points taller and moves its top up by 18.
    frame.origin.y -= delta;
    setFrame(frame);
    uikit::CGRect barFrame = toolbarView->frame();
    barFrame.size.height = frame.size.height;
    toolbarView->setFrame(barFrame);
    uikit::CGRect textFrame = text->frame();
    textFrame.size.height = fitted;
    text->setFrame(textFrame);
    for (const auto& button : {voiceBtn.lock(), faceBtn.lock(), moreBtn.lock()}) {
      if (!button) continue;
      uikit::CGRect buttonFrame = button->frame();
      // Shifting by the same delta keeps the buttons level with the last line, at the bottom of
      // the grown bar.
      buttonFrame.origin.y += delta;
      button->setFrame(buttonFrame);
    }
    if (sendBtn) {
      uikit::CGRect sendFrame = sendBtn->frame();
      sendFrame.origin.y += delta;
      sendBtn->setFrame(sendFrame);
    }
    layoutIfNeeded();
    // Set after layout, when the new height is in force. With no bottom inset the text starts at
    // its top again.
    text->setContentOffset({0, text->contentInset().bottom});
    if (auto target = delegate.lock()) target->didChangeFrameWithTop(frame.origin.y);
  }
  // Runs for edits that leave the height alone too, since the first character or the last deletion
  // changes whether sending is possible.
  refreshSendButton();
  if (auto target = delegate.lock()) target->inputTextViewDidChange(*text);
}

void ChatToolbar::refreshSendButton() {
  auto text = inputTextView.lock();
  // The state is left alone while the button is in no view.
  if (sendBtn && text && sendBtn->superview()) sendBtn->setEnabled(!text->text().empty());
}

void ChatToolbar::textViewDidChangeSelection(uikit::UITextView& view) {
  const auto selection = view.selectedRange();
  // The selection counts UTF-16 units, as the text view does.
  if (selection.location + selection.length >= foundation::UTF16::length(view.text())) view.scrollRectToVisible(
      CGRectMake(0, view.contentSize().height - 1, 1, 1), false);
}
