#pragma once
// UserNickNameEditVC: the one-field editor of the nickname (type 0) or the
// signature (type 1). The save button is enabled while the visible field
// holds text and no save runs. Saving trims spaces at both ends, refuses a
// signature over 100 and a nickname over 12 characters (counted as the
// platform counts them, in UTF-16 units) and an empty nickname with a
// toast, and otherwise saves
// through the login session ("User"/"editUserInfo"); a success goes back.
//
// Thread safety: main thread only.

#include <functional>
#include <memory>

#include "Src/ui/BaseViewController.h"
#include "Src/ui/XHMessageTextView.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITextField.h"

class UserNickNameEditVC : public BaseViewController {
 public:
  static constexpr const char* kInterfaceFile = "UserNickNameEditVC";
  static constexpr int kNickNameType = 0;
  static constexpr int kSignatureType = 1;
  static constexpr std::size_t kMaxNickNameLength = 12;
  static constexpr std::size_t kMaxSignatureLength = 100;
  static constexpr const char* kNickNameTooLong = "昵称最多12字";
  static constexpr const char* kSignatureTooLong = "签名最多100字";
  static constexpr const char* kNickNameEmpty = "昵称不能为空";
  static constexpr const char* kSignaturePlaceHolder = "来一发个性一点的签名";
  static constexpr double kFocusDelay = 0.6;

  static void registerInterfaceFile();

  ~UserNickNameEditVC() override;
  void setType(int value) { type = value; }
  void viewDidLoad() override;
  // Saves the visible field; `done` gets whether it was saved, once.
  void submitSignal(std::function<void(bool saved)> done);
  // The save button's command.
  void save();
  void goBack();
  void updateSaveEnabled();

  int type = kNickNameType;
  uikit::UIViewPtr navTopContentView;
  std::shared_ptr<uikit::UILabel> titleLabel;
  std::shared_ptr<uikit::UIButton> saveBtn;
  uikit::UIViewPtr nickNameBgView;
  std::shared_ptr<uikit::UITextField> nickNameTextField;
  uikit::UIViewPtr signatureBgView;
  std::shared_ptr<XHMessageTextView> signatureTextView;

 private:
  void buildViews();
  const std::string& visibleText() const;

  bool saving_ = false;
  std::shared_ptr<foundation::NotificationCenter::ObserverToken> fieldObserver_;
  std::shared_ptr<foundation::NotificationCenter::ObserverToken> textObserver_;
};
