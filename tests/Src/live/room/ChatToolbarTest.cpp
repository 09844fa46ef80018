// The room's input bar: live-room layout, return sends without a line
// break, growth up to its limit and back, the send button follows the text,
// and the bar rides on the keyboard.
#include <gtest/gtest.h>

#include "Src/live/room/ChatToolbar.h"
#include "tests/support/uikit/AppHarness.h"
#include "platform/uikit/SimulatedKeyboard.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIWindow.h"
#include "platform/uikit/ViewRenderer.h"
#include "tests/support/uikit/WindowDelegate.h"
#include "tests/platform/uikit/golden/ScreenGolden.h"

namespace {

// Keeps what the bar reports through its delegate, in the order the calls come, so a test can
// compare whole sequences: a send made twice or a stray line break shows up in sent.
class Recorder : public ChatToolbarDelegate {
 public:
  void didSendText(const std::string& text) override { sent.push_back(text); }
  void didChangeFrameWithTop(double top) override { tops.push_back(top); }
  void inputTextViewDidChange(XHMessageTextView&) override { ++changes; }
  std::vector<std::string> sent;
  std::vector<double> tops;
  int changes = 0;
};

// Each test starts from a freshly launched app with a live-room bar in the key window's root view.
// The launch has to come first, because adding the bar needs that window.
class ChatToolbarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    harness.launch([] { return std::make_shared<supporttest::WindowDelegate>(); });
    bar = ChatToolbar::create(ChatToolbar::kLiveRoomLayout);
    bar->delegate = recorder;
    harness.keyWindow()->rootViewController()->view()->addSubview(bar);
  }

  // Declared first, so it is destroyed last, after the fixture has let go of its bar and recorder.
  supporttest::AppHarness harness;
  std::shared_ptr<ChatToolbar> bar;
  std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
};

TEST_F(ChatToolbarTest, LiveRoomLayoutShowsOnlyTheTextAndTheSendButton) {
  const double screenHeight = uikit::UIScreen::mainScreen().bounds().size.height;
  EXPECT_EQ(bar->frame().origin.y + bar->frame().size.height, screenHeight);
  auto text = bar->inputTextView.lock();
  EXPECT_EQ(text->placeHolder(), "和大家说点什么");
  EXPECT_TRUE(bar->moreBtn.lock()->isHidden());
  // The voice button is checked by its zero width, not by a hidden flag as moreBtn is.
  EXPECT_EQ(bar->voiceBtn.lock()->frame().size.width, 0);
  EXPECT_FALSE(bar->sendBtn->isHidden());
  EXPECT_FALSE(bar->sendBtn->isEnabled());
  EXPECT_EQ(bar->textViewMaxHeight, bar->previousTextViewContentHeight + ChatToolbar::kGrowth);
  bar->giveTextViewWithText("你好", false);
  EXPECT_TRUE(bar->sendBtn->isEnabled());
  EXPECT_TRUE(screens::matchesReference(*harness.keyWindow(), "room-input-bar"));
  bar->giveTextViewWithText("", false);
  EXPECT_FALSE(bar->sendBtn->isEnabled());
}

TEST_F(ChatToolbarTest, ReturnSendsWithoutALineBreakAndTheSendButtonSendsToo) {
  bar->statInput();
  auto& keyboard = uikit::SimulatedKeyboard::shared();
  ASSERT_TRUE(keyboard.type("hi"));
  ASSERT_TRUE(keyboard.pressReturn());
  EXPECT_EQ(recorder->sent, std::vector<std::string>{"hi"});
  // Sending leaves the text in place, which is why the tap below sends "hi" a second time with
  // nothing typed in between.
  EXPECT_EQ(bar->inputTextView.lock()->text(), "hi");
  bar->sendBtn->touchDown();
  bar->sendBtn->touchUp();
  EXPECT_EQ(recorder->sent, (std::vector<std::string>{"hi", "hi"}));
}

TEST_F(ChatToolbarTest, GrowsUpToItsLimitAndShrinksBack) {
  // One line of text sets the resting position that the growth and the return are measured
  // against.
  bar->giveTextViewWithText("1", false);
  const double top = bar->frame().origin.y;
  bar->giveTextViewWithText("1\n2\n3\n4\n5\n6\n7\n8\n9", false);
  const auto text = bar->inputTextView.lock();
  EXPECT_EQ(text->frame().size.height, bar->textViewMaxHeight);
  // y runs downward, so a smaller origin means the bar's top edge has moved up.
  EXPECT_LT(bar->frame().origin.y, top);
  EXPECT_FALSE(recorder->tops.empty());
  bar->giveTextViewWithText("1", false);
  EXPECT_EQ(text->frame().size.height, bar->previousTextViewContentHeight);
  EXPECT_DOUBLE_EQ(bar->frame().origin.y, top);
}

// Past the tallest the bar grows, the line being typed stays in view.
TEST_F(ChatToolbarTest, ALongTextKeepsTheLineBeingTypedInView) {
  bar->statInput();
  harness.advance(1);
  auto& keyboard = uikit::SimulatedKeyboard::shared();
  const auto text = bar->inputTextView.lock();
  // Nothing is sent or cleared between rounds, so the text gets one sentence longer each time and
  // the offset is checked after every step.
  for (int line = 1; line <= 6; ++line) {
    ASSERT_TRUE(keyboard.type("我们在湖边看日落，第" + std::to_string(line) + "行"));
    SCOPED_TRACE(line);
    // While the text fits, the offset is 0; beyond that it is the overflow, so content 100 high in
    // a view 60 high scrolls by 40 and its last line sits at the bottom edge.
    EXPECT_EQ(text->contentOffset().y,
              std::max(0.0, text->contentSize().height - text->bounds().size.height));
  }
  EXPECT_EQ(text->frame().size.height, bar->textViewMaxHeight);
  EXPECT_TRUE(screens::matchesReference(*harness.keyWindow(), "room-input-bar-long-text"));
}

TEST_F(ChatToolbarTest, RidesOnTheKeyboardAndFallsBelowTheScreen) {
  bar->statInput();
  harness.advance(1);
  const auto keyboard = uikit::SimulatedKeyboard::shared().frame();
  EXPECT_DOUBLE_EQ(bar->frame().origin.y + bar->frame().size.height, keyboard.origin.y);
  // Ending the editing sends the keyboard away; the bar's bottom edge is read only after the clock
  // has moved on.
  bar->endEditing(true);
  harness.advance(1);
  const double screenHeight = uikit::UIScreen::mainScreen().bounds().size.height;
  EXPECT_DOUBLE_EQ(bar->frame().origin.y + bar->frame().size.height, screenHeight);
  EXPECT_TRUE(bar->hideBottomViewBtn.lock()->isSelected());
}

}  // namespace
