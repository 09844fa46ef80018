/*
 * Exercises text entry from the simulated keyboard to a field or text view: who holds the focus,
 * what the delegate is asked, which notifications go out and what appears on screen. Focus is the
 * hinge, since keys reach only the input that is first responder, and becoming that needs a view
 * in a window and a delegate that agrees. Gaining or losing focus raises or lowers the shared
 * keyboard, whose closing notifications arrive after the test clock is advanced by 0.25. Ranges
 * and carets are counted in UTF-16 units.
 */
#include <gtest/gtest.h>

#include "platform/foundation/NotificationCenter.h"
#include "tests/support/TestEnvironment.h"
#include "platform/uikit/NSValue.h"
#include "platform/uikit/SimulatedKeyboard.h"
#include "platform/uikit/TouchDriver.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UITextView.h"
#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIWindow.h"
#include "platform/uikit/ViewRenderer.h"
#include "tests/platform/uikit/golden/ScreenGolden.h"

namespace uikit {
namespace {

class TextInputTest : public testing::Test {
 protected:
  // The inputs sit on a screen shown in a window, as typing needs.
  void SetUp() override {
    window->setBackgroundColor(UIColor::whiteColor());
    window->addSubview(root);
    window->makeKeyAndVisible();
    root->addSubview(field);
  }
  // One keyboard shared by all inputs: it types into whichever holds the focus, so the tests never
  // hand it a target.
  SimulatedKeyboard& keyboard() { return SimulatedKeyboard::shared(); }

  supporttest::TestEnvironment env;
  std::shared_ptr<UIWindow> window = std::make_shared<UIWindow>(UIScreen::mainScreen().bounds());
  std::shared_ptr<UIView> root = std::make_shared<UIView>(CGRectMake(0, 0, 375, 667));
  std::shared_ptr<UITextField> field = std::make_shared<UITextField>(CGRectMake(10, 10, 200, 30));
};

// Logs the range and the replacement before answering, so a refused change is recorded too. Only a
// replacement equal to refused as a whole is turned down.
struct FieldLog : UITextFieldDelegate {
  std::vector<NSRange> ranges;
  std::vector<std::string> replacements;
  std::string refused = "x";
  int returns = 0;
  bool textFieldShouldChangeCharactersInRangeReplacementString(UITextField&, NSRange range,
                                                               const std::string& text) override {
    ranges.push_back(range);
    replacements.push_back(text);
    return text != refused;
  }
  bool textFieldShouldReturn(UITextField&) override { return ++returns, true; }
};

TEST_F(TextInputTest, TypingReplacesUTF16RangesWithEmojiAndCJK) {
  // The caret ends at the asked location plus the units typed: in "ab" with the caret at 1, the
  // emoji adds two units and gives 3. A delete asks for the range to be removed: with the caret at
  // 3 in "a😀" that is {1, 2}, because half a surrogate pair is not valid text.
  struct Case {
    std::string text;
    NSRange selection;
    std::string typed;  // empty: the delete key
    std::string result;
    NSRange asked;
    uint64_t caret;
  };
  const std::vector<Case> cases = {
      {"ab", {1, 0}, "😀", "a😀b", {1, 0}, 3},
      {"a😀b", {1, 2}, "中", "a中b", {1, 2}, 2},
      {"你好", {1, 0}, "😀", "你😀好", {1, 0}, 3},
      {"a😀", {3, 0}, "", "a", {1, 2}, 1},      // the delete key takes the whole pair
      {"你好", {2, 0}, "", "你", {1, 1}, 1},
      {"你好", {0, 2}, "hi", "hi", {0, 2}, 2},
      {"ab", {2, 0}, "x", "ab", {2, 0}, 2},      // refused by the delegate
  };
  auto log = std::make_shared<FieldLog>();
  field->setDelegate(log);
  int changed = 0;
  field->addTarget(&changed, [&](UIControl&) { ++changed; }, UIControlEventEditingChanged);
  int posted = 0;
  auto token = foundation::NotificationCenter::defaultCenter().addObserverForName(
      UITextFieldTextDidChangeNotification, field.get(), nullptr, [&](const foundation::Notification&) { ++posted; });
  // Without the focus, type would find no input and the log would stay empty, so the back() calls
  // below depend on this.
  ASSERT_TRUE(field->becomeFirstResponder());
  for (const Case& c : cases) {
    field->setText(c.text);
    field->setSelectedRange(c.selection);
    // Read after the text and selection are set, so the difference counts only what the key press
    // caused.
    const int changedBefore = changed;
    if (c.typed.empty()) {
      keyboard().deleteBackward();
    } else {
      keyboard().type(c.typed);
    }
    EXPECT_EQ(field->text(), c.result) << c.text;
    EXPECT_EQ(log->ranges.back(), c.asked) << c.text;
    EXPECT_EQ(field->selectedRange(), (NSRange{c.caret, 0})) << c.text;
    // An accepted key gives exactly one event. The refused "x" leaves the text as it was and must
    // give none.
    EXPECT_EQ(changed - changedBefore, c.result == c.text ? 0 : 1) << c.text;
  }
  // The notification and the control event go together: neither may be sent without the other.
  EXPECT_EQ(posted, changed);
  keyboard().pressReturn();
  EXPECT_EQ(log->returns, 1);
  // The block holds a reference to the local posted, so it must be gone before the test returns.
  foundation::NotificationCenter::defaultCenter().removeObserver(token);
}

TEST_F(TextInputTest, KeyboardNoticesCarryDurationCurveAndEndFrame) {
  // Keeps name and user info in order of arrival; the test reads the keyboard's whole life from
  // this list.
  std::vector<std::pair<std::string, foundation::Value>> notices;
  auto& center = foundation::NotificationCenter::defaultCenter();
  for (const char* name : {UIKeyboardWillShowNotification, UIKeyboardDidShowNotification,
                           UIKeyboardWillHideNotification, UIKeyboardDidHideNotification}) {
    center.addObserverForName(name, nullptr, nullptr, [&](const foundation::Notification& n) {
      notices.emplace_back(n.name, n.userInfo);
    });
  }
  auto other = std::make_shared<UITextView>(CGRectMake(10, 50, 200, 100));
  root->addSubview(other);

  ASSERT_TRUE(TouchDriver::tap(field));
  EXPECT_TRUE(field->isFirstResponder());
  // Only the "will" notification comes at once. The "did" one waits for the animation, so it
  // appears after the clock moves by the same 0.25 that the user info announces.
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].first, UIKeyboardWillShowNotification);
  const foundation::Value& info = notices[0].second;
  EXPECT_EQ(info[UIKeyboardAnimationDurationUserInfoKey].doubleValue(), 0.25);
  EXPECT_EQ(info[UIKeyboardAnimationCurveUserInfoKey].integerValue(), 7);
  // The keyboard rises from just below the screen, y = 667, to y = 667 - 216 = 451. Hiding ends at
  // the frame where showing began.
  EXPECT_EQ(NSValue::CGRectValue(info[UIKeyboardFrameEndUserInfoKey]), CGRectMake(0, 667 - 216, 375, 216));
  EXPECT_EQ(NSValue::CGRectValue(info[UIKeyboardFrameBeginUserInfoKey]), CGRectMake(0, 667, 375, 216));
  env.advance(0.25);
  ASSERT_EQ(notices.size(), 2u);
  EXPECT_EQ(notices[1].first, UIKeyboardDidShowNotification);

  // Focus moving to another text input keeps the keyboard up.
  ASSERT_TRUE(other->becomeFirstResponder());
  EXPECT_FALSE(field->isFirstResponder());
  // The move between inputs announces a show again, not a hide as the latest notice.
  EXPECT_EQ(notices.back().first, UIKeyboardWillShowNotification);
  env.advance(0.25);

  // Called on the common ancestor, which finds the input holding the focus and makes it give that
  // up.
  root->endEditing(true);
  EXPECT_FALSE(other->isFirstResponder());
  EXPECT_EQ(notices.back().first, UIKeyboardWillHideNotification);
  EXPECT_EQ(NSValue::CGRectValue(notices.back().second[UIKeyboardFrameEndUserInfoKey]), CGRectMake(0, 667, 375, 216));
  env.advance(0.25);
  EXPECT_EQ(notices.back().first, UIKeyboardDidHideNotification);
  EXPECT_FALSE(keyboard().isVisible());

  // An input view slides in where the keyboard would, at its own height.
  field->setInputView(std::make_shared<UIView>(CGRectMake(0, 0, 375, 180)));
  field->becomeFirstResponder();
  // The input view's height of 180 replaces 216, so the top edge is 667 - 180 = 487.
  EXPECT_EQ(keyboard().frame(), CGRectMake(0, 667 - 180, 375, 180));
  // The field still has the focus here, and the blocks write to the local notices; leaving them
  // registered would let a later notice write to a vector that is gone.
  center.removeAllObservers();
}

TEST_F(TextInputTest, FieldsShowPlaceholderOrDotsAndAskBeforeEditing) {
  field->setPlaceholder("手机号");
  // The placeholder stands in only while the text is empty; once text is set, the dots hide that
  // text instead.
  EXPECT_EQ(field->displayedText(), "手机号");
  field->setText("a😀");
  field->setSecureTextEntry(true);
  EXPECT_EQ(field->displayedText(), "\u2022\u2022\u2022");  // one dot per UTF-16 unit
  struct Refusing : UITextFieldDelegate {
    bool textFieldShouldBeginEditing(UITextField&) override { return false; }
  };
  auto refusing = std::make_shared<Refusing>();
  field->setDelegate(refusing);
  EXPECT_FALSE(field->becomeFirstResponder());
  EXPECT_FALSE(keyboard().isVisible());
  // With the focus refused there is no input to type into, and type reports that by returning
  // false.
  EXPECT_FALSE(keyboard().type("a"));
}

TEST_F(TextInputTest, TextViewAsksForEveryChangeIncludingReturnAndGrows) {
  // Refusing the newline leaves the text and the change count alone. The question comes before the
  // change, so view.text() holds the message without the line break.
  struct Bar : UITextViewDelegate {
    std::vector<std::string> sent;
    int changes = 0;
    bool textViewShouldChangeTextInRangeReplacementText(UITextView& view, NSRange, const std::string& text) override {
      if (text != "\n") return true;
      sent.push_back(view.text());  // the return key sends instead of breaking the line
      return false;
    }
    void textViewDidChange(UITextView&) override { ++changes; }
  };
  auto view = std::make_shared<UITextView>(CGRectMake(0, 0, 100, 40));
  root->addSubview(view);
  auto bar = std::make_shared<Bar>();
  view->setDelegate(bar);
  // Taken while the view is empty, as the height to compare with: wrapped text must exceed it and
  // clearing must bring it back.
  const double oneLine = view->contentSize().height;
  ASSERT_TRUE(view->becomeFirstResponder());
  keyboard().type("你好");
  keyboard().pressReturn();
  EXPECT_EQ(bar->sent, std::vector<std::string>{"你好"});
  EXPECT_EQ(view->text(), "你好");
  // The two characters arrive in one type call and count as one change; the refused return adds
  // none.
  EXPECT_EQ(bar->changes, 1);
  keyboard().type(" and a much longer line that wraps");
  EXPECT_GT(view->contentSize().height, oneLine);
  view->setText("");
  EXPECT_EQ(view->contentSize().height, oneLine);
  EXPECT_EQ(bar->changes, 2);  // setText tells no one
}

// Typing past the box scrolls the caret's line into view, wherever the
// caret is, and the drawn box shows that line whole.
TEST_F(TextInputTest, TypingKeepsTheCaretsLineInView) {
  // The box leaves a white margin of 10 points on each side of the text view, so text drawn
  // outside its bounds would show in the picture compared below.
  auto holder = std::make_shared<UIView>(CGRectMake(0, 60, 180, 80));
  holder->setBackgroundColor(UIColor::whiteColor());
  auto view = std::make_shared<UITextView>(CGRectMake(10, 10, 160, 60));
  view->setFont(UIFont::systemFontOfSize(15));
  view->setBackgroundColor(UIColor::colorWithWhite(0.85, 1));
  holder->addSubview(view);
  root->addSubview(holder);
  ASSERT_TRUE(view->becomeFirstResponder());
  keyboard().type("第一行文字，第二行文字，第三行文字，第四行文字，第五行的最后");
  // The largest offset the content allows. With the caret at the end, this is where its line is
  // fully in view.
  const double bottom = view->contentSize().height - view->bounds().size.height;
  ASSERT_GT(bottom, 0) << "the text is taller than the box";
  // The scroll follows from typing alone; the test has not touched the offset.
  EXPECT_EQ(view->contentOffset().y, bottom);
  // Typing at the start brings the first line back.
  view->setSelectedRange({0, 0});
  keyboard().type("开");
  EXPECT_EQ(view->contentOffset().y, 0);
  view->setSelectedRange({view->text().size(), 0});
  keyboard().type("尾");
  EXPECT_EQ(view->contentOffset().y, view->contentSize().height - view->bounds().size.height);
  // Taken after the last key, with the view scrolled to its end, so the picture covers the drawing
  // of the caret's line and not just the offset.
  EXPECT_TRUE(screens::matchesReference(*holder, "uikit-text-view-caret-line"));
}

TEST_F(TextInputTest, TheResponderChainRunsThroughControllersToTheWindowView) {
  auto controller = std::make_shared<UIViewController>();
  auto child = std::make_shared<UIView>();
  controller->view()->addSubview(child);
  root->addSubview(controller->view());
  EXPECT_EQ(child->nextResponder(), controller->view().get());
  // A view owned by a controller passes to the controller before its superview, and the controller
  // then passes to that superview. The root has no controller, so it goes straight to the window,
  // where the chain ends.
  EXPECT_EQ(controller->view()->nextResponder(), controller.get());
  EXPECT_EQ(controller->nextResponder(), root.get());
  EXPECT_EQ(root->nextResponder(), window.get());
  EXPECT_EQ(window->nextResponder(), nullptr);
}

TEST_F(TextInputTest, TheKeyboardIsDrawnOverTheWindowWhileItIsUp) {
  // A point of the tray beside the keys, near the bottom left of the screen.
  const auto tray = [&] { return renderToImage(*window, 1)->pixelAt(1, 660); };
  // Every call of tray renders the window afresh, so each check sees the state of that moment. Its
  // point, y = 660, lies within the keyboard's span of 451 to 667.
  const uint32_t white = 0xffffffffu;
  EXPECT_EQ(tray(), white);
  ASSERT_TRUE(field->becomeFirstResponder());
  ASSERT_TRUE(keyboard().isVisible());
  EXPECT_NE(tray(), white) << "the keyboard's tray at the bottom of the screen";
  const auto drawn = renderToImage(*window, 1);
  // This point is above the keyboard and outside the field, which ends at y = 40, so only the
  // white window should show there.
  EXPECT_EQ(drawn->pixelAt(200, 100), white) << "nothing above the keyboard";
  field->resignFirstResponder();
  EXPECT_EQ(tray(), white);

  // A screen taken off the window takes its input's focus, and the keyboard, with it.
  ASSERT_TRUE(field->becomeFirstResponder());
  root->removeFromSuperview();
  EXPECT_FALSE(field->isFirstResponder());
  EXPECT_FALSE(keyboard().isVisible());
  EXPECT_EQ(tray(), white);

  // An input carried off the window while focused puts no keyboard over it.
  window->addSubview(root);
  ASSERT_TRUE(field->becomeFirstResponder());
  const auto offScreen = std::make_shared<UIView>();
  // Here root changes parent directly, without removeFromSuperview, and its new parent is in no
  // window.
  offScreen->addSubview(root);
  EXPECT_EQ(tray(), white);
  field->resignFirstResponder();
}

TEST_F(TextInputTest, AnInputInNoWindowRefusesTheFocusAndSendsNoKeyboardNotice) {
  // Placed in the window itself and not in root, so it keeps the focus when root is taken away.
  auto focused = std::make_shared<UITextField>(CGRectMake(10, 50, 200, 30));
  window->addSubview(focused);
  ASSERT_TRUE(focused->becomeFirstResponder());
  env.advance(0.25);
  // Collected only from here on, after the first keyboard animation has finished, so the notices
  // of focused don't count.
  std::vector<std::string> notices;
  auto& center = foundation::NotificationCenter::defaultCenter();
  for (const char* name : {UIKeyboardWillShowNotification, UIKeyboardDidShowNotification,
                           UIKeyboardWillHideNotification, UIKeyboardDidHideNotification,
                           UIKeyboardWillChangeFrameNotification, UIKeyboardDidChangeFrameNotification}) {
    center.addObserverForName(name, nullptr, nullptr,
                              [&](const foundation::Notification& n) { notices.push_back(n.name); });
  }
  root->removeFromSuperview();  // the screen went away before its late focus
  auto view = std::make_shared<UITextView>(CGRectMake(10, 50, 200, 100));
  root->addSubview(view);
  // Both kinds of input are tried through their common base. A refusal must come before the
  // current holder is asked to give up the focus, or focused would lose it for nothing.
  for (UIResponder* input : {static_cast<UIResponder*>(field.get()), static_cast<UIResponder*>(view.get())}) {
    EXPECT_FALSE(input->becomeFirstResponder());
    EXPECT_TRUE(focused->isFirstResponder()) << "the focus stays where it was";
  }
  // Lets time pass so that a delayed "did" notification would show up as well.
  env.advance(0.25);
  EXPECT_TRUE(notices.empty());

  // The same field succeeds once its root is back in the window and notices then arrive, which
  // shows that the window was what it lacked and that the observers do work.
  window->addSubview(root);
  ASSERT_TRUE(field->becomeFirstResponder());
  EXPECT_FALSE(focused->isFirstResponder());
  EXPECT_FALSE(notices.empty());
  center.removeAllObservers();
}

}  // namespace
}  // namespace uikit
