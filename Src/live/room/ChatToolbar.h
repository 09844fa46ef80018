#pragma once
// ChatToolbar: the text input bar of the viewer's room. A bar at the bottom
// of the screen with a growing text view and a send button; it rides on
// top of the keyboard and reports typed text, edits and its own position to
// its delegate. It also carries voice, emoji and more buttons and can show
// any view in place of the keyboard; the live room uses layout type 3, in
// which only the text view and the send button show.
//
// Thread safety: main thread only.

#include <memory>
#include <string>

#include "Src/ui/XHMessageTextView.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UITextField.h"

// Every operation is optional.
class ChatToolbarDelegate {
 public:
  virtual ~ChatToolbarDelegate() = default;
  virtual void inputTextViewWillBeginEditing(XHMessageTextView&, bool /*beforeThisEditingItHasTheFirstResponder*/) {}
  virtual void inputTextViewDidBeginEditing(XHMessageTextView&) {}
  virtual void inputTextViewHasInputTheAt(XHMessageTextView&, uikit::NSRange) {}
  virtual void inputTextViewHasInputDeleteBtn(XHMessageTextView&, uikit::NSRange) {}
  virtual void inputTextViewDidChange(XHMessageTextView&) {}
  virtual void didSendText(const std::string&) {}
  virtual void didChangeFrameWithTop(double) {}
};

class ChatToolbar : public uikit::UIView, public uikit::UITextViewDelegate {
 public:
  static constexpr const char* kNibName = "ChatToolbar";
  static constexpr int kLiveRoomLayout = 3;
  static constexpr int kTextOnlyLayout = 2;
  // The text view grows at most this much over one line.
  static constexpr double kGrowth = 36;
  static constexpr double kLineHeight = 0.5;
  static constexpr double kBorderWidth = 0.65;
  static constexpr double kCornerRadius = 6;
  static constexpr double kFontSize = 15;
  static constexpr double kSendSlotWidth = 60;
  static constexpr double kSendCornerRadius = 5;
  static constexpr double kTextBackgroundAlpha = 0.4;
  static constexpr const char* kPlaceholder = "和大家说点什么";

  static std::shared_ptr<ChatToolbar> create(int bottomViewsType);
  ChatToolbar() = default;
  ~ChatToolbar() override;

  void statInput();
  void giveTextViewWithText(const std::string& text, bool isAppend);
  bool endEditing(bool force);
  void showBottomView(const uikit::UIViewPtr& view);
  void handleToDefaultIfIsInRecording();
  void handleToolBarBtnsIsEnable(bool enable);
  void destory();

  void soundClicked();
  void faceClicked();
  void moreClicked();
  void hideKeyBorad();
  void sendBtnClick();

  bool textViewShouldBeginEditing(uikit::UITextView&) override;
  void textViewDidBeginEditing(uikit::UITextView&) override;
  bool textViewShouldChangeTextInRangeReplacementText(uikit::UITextView&, uikit::NSRange, const std::string&) override;
  void textViewDidChange(uikit::UITextView&) override;
  void textViewDidChangeSelection(uikit::UITextView&) override;
  // A keyboard transition: the bar follows the keyboard's final frame.
  void keyboardChangedWithTransition(const foundation::Value& userInfo);

  uikit::UIViewPtr toolbarView;
  double previousTextViewContentHeight = 0;
  double textViewMaxHeight = 0;
  std::shared_ptr<uikit::UITextField> fakeTextField;
  std::weak_ptr<uikit::UIButton> hideBottomViewBtn, voiceBtn, moreBtn, faceBtn;
  std::weak_ptr<uikit::UIView> topLine, bottomLine;
  std::shared_ptr<uikit::UIButton> sendBtn;
  std::weak_ptr<ChatToolbarDelegate> delegate;
  std::weak_ptr<XHMessageTextView> inputTextView;

 private:
  void setUp(int bottomViewsType);
  void willBeginEditing(bool hadFocus);
  void observeKeyboard();
  void stopObservingKeyboard();
  void setToolWidths(double voice, double face, double more);
  void refreshSendButton();
  void toggleTool(const std::shared_ptr<uikit::UIButton>& tool, const std::shared_ptr<uikit::UIButton>& other);

  std::shared_ptr<foundation::NotificationCenter::ObserverToken> keyboardObserver_;
};
