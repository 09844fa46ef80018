/*
 * Runs a user search from a text field in the top bar and shows the matches through the inherited
 * list. The return key hands the text to textFieldShouldReturn, which trims it and passes a
 * non-empty word to gotoSearchWithText. That sends the request, and a successful reply goes to the
 * inherited row handling, followed by the empty-list check.
 */
#include "Src/account/people/SearchVC.h"

#include "Src/account/people/PeopleCommon.h"
#include "Src/core/AuthorizeURL.h"
#include "Src/ui/PopManager.h"
#include "Src/ui/StringFun.h"

using foundation::Value;

namespace {

constexpr double kFieldLeft = 50;
constexpr double kFieldRightInset = 15;
constexpr double kFieldHeight = 30;
constexpr double kFieldTextInset = 10;
constexpr double kFieldFontSize = 14;

}  // namespace

SearchVC::SearchVC() : PersonRowsScreen(kNoMatchText) {}

void SearchVC::buildTopBar(uikit::UIView& bar) {
  const uikit::CGRect b = bar.bounds();
  // With a bar 320 wide the white box is 320 - 50 - 15 = 255 wide and the text field inside it 255
  // - 20 = 235.
  searchBgView = std::make_shared<uikit::UIView>(uikit::CGRectMake(
      kFieldLeft, (b.size.height - kFieldHeight) / 2, b.size.width - kFieldLeft - kFieldRightInset, kFieldHeight));
  searchBgView->setBackgroundColor(uikit::UIColor::whiteColor());
  searchBgView->layer()->setCornerRadius(kFieldCornerRadius);
  searchTextField = std::make_shared<uikit::UITextField>(uikit::CGRectMake(
      kFieldTextInset, 0, searchBgView->bounds().size.width - 2 * kFieldTextInset, kFieldHeight));
  searchTextField->setPlaceholder(kEmptyWordMessage);
  searchTextField->setFont(uikit::UIFont::systemFontOfSize(kFieldFontSize));
  searchTextField->setReturnKeyType(uikit::UIReturnKeyType::Search);
  searchBgView->addSubview(searchTextField);
  bar.addSubview(searchBgView);
}

void SearchVC::viewDidLoad() {
  // Must come first: the lines below use titleLabel and searchTextField, which have to exist by
  // then.
  PersonRowsScreen::viewDidLoad();
  titleLabel->setHidden(true);
  searchTextField->setDelegate(std::dynamic_pointer_cast<uikit::UITextFieldDelegate>(shared_from_this()));
  after(kFocusDelay, [this] { searchTextField->becomeFirstResponder(); });
}

bool SearchVC::textFieldShouldReturn(uikit::UITextField& field) {
  const std::string word = StringFun::removeCharacterSpace(field.text());
  if (word.empty()) {
    PopManager::sharedInstance().showMessage(kEmptyWordMessage, travel::people::kToastLocation, view());
    return false;
  }
  gotoSearchWithText(word);
  return true;
}

void SearchVC::gotoSearchWithText(const std::string& word) {
  toHideKeyboard();
  Value params = Value::makeDictionary();
  params.setObject(word, "word");
  AuthorizeURL::sharedInstance().startWithM(
      "User", "search", params, true, false, true, true,
      whileAlive([this](const AFNetGetData::Task&, const Value& reply, bool success, const AFNetGetData::ErrorPtr&) {
        // Returning here also skips handleEmptyView, so a failure changes nothing on screen.
        if (!success) return;
        handleDataWithRequest(reply);
        handleEmptyView();
      }),
      screenRequests());
}

void SearchVC::toHideKeyboard() {
  // Scrolling calls this too, so a call before buildTopBar has made the field does nothing.
  if (searchTextField) searchTextField->resignFirstResponder();
}
