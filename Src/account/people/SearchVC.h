#pragma once
// SearchVC: finds users by passport number or nickname. The word typed in
// the search field, trimmed of spaces at both ends, goes to "User" /
// "search" when the return key confirms it; the matches replace the list.
// A failed search keeps the earlier matches. Scrolling the list or opening
// a match hides the keyboard.
//
// Thread safety: main thread only.

#include "Src/account/people/PeopleListScreen.h"
#include "platform/uikit/UITextField.h"

class SearchVC : public PersonRowsScreen, public uikit::UITextFieldDelegate {
 public:
  static constexpr const char* kNoMatchText = "没有搜索到相关内容";
  static constexpr const char* kEmptyWordMessage = "输入护照号或者昵称";
  static constexpr double kFocusDelay = 0.6;
  static constexpr double kFieldCornerRadius = 5;

  SearchVC();
  void viewDidLoad() override;
  bool textFieldShouldReturn(uikit::UITextField& field) override;
  void gotoSearchWithText(const std::string& word);
  void toHideKeyboard();
  void scrollViewDidScroll(uikit::UIScrollView&) override { toHideKeyboard(); }

  uikit::UIViewPtr searchBgView;
  std::shared_ptr<uikit::UITextField> searchTextField;

 protected:
  void buildTopBar(uikit::UIView& bar) override;
  void didOpenCard() override { toHideKeyboard(); }
};
