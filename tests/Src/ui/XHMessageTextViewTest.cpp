/*
 * Judges the placeholder by what is drawn: the view is rendered to an image and its non-white
 * pixels are counted, so a state flag that is right while the drawing is wrong still fails. The
 * fixture gives each test a new view and a window, which the view joins only for typing.
 */
#include "Src/ui/XHMessageTextView.h"

#include <gtest/gtest.h>

#include "tests/support/TestEnvironment.h"
#include "platform/uikit/UIWindow.h"
#include "platform/uikit/ViewRenderer.h"

namespace {

using uikit::CGRectMake;

// Counts the pixels of the drawn view that are not its white background.
int inkedPixels(XHMessageTextView& view) {
  auto image = uikit::renderToImage(view, 1);
  int inked = 0;
  // Four bytes make a pixel; alpha is ignored, and colour values of 250 and up pass as white.
  for (size_t i = 0; i + 3 < image->rgba().size(); i += 4) {
    if (image->rgba()[i] < 250 || image->rgba()[i + 1] < 250 || image->rgba()[i + 2] < 250) ++inked;
  }
  return inked;
}

class XHMessageTextViewTest : public testing::Test {
 protected:
  // Members are built in this order, so the environment exists before the window and the view.
  supporttest::TestEnvironment env;
  // The window the input bar is typed in.
  uikit::UIViewPtr root = std::make_shared<uikit::UIWindow>(CGRectMake(0, 0, 375, 667));
  std::shared_ptr<XHMessageTextView> view = std::make_shared<XHMessageTextView>(CGRectMake(0, 0, 300, 40));
};

TEST_F(XHMessageTextViewTest, DefaultsAreTheInputBarsOnes) {
  EXPECT_EQ(view->placeHolderX, 10);
  EXPECT_EQ(view->placeHolderY, 7);
  EXPECT_FALSE(view->hidePlaceHolder);
  EXPECT_TRUE(view->placeHolder().empty());
  EXPECT_EQ(view->backgroundColor()->red(), 1);
  // Red equal to blue and below 1 tells a tint from the white background without fixing its exact
  // shade.
  EXPECT_EQ(view->placeHolderTextColor()->red(), view->placeHolderTextColor()->blue());
  EXPECT_LT(view->placeHolderTextColor()->red(), 1);
}

TEST_F(XHMessageTextViewTest, ThePlaceholderShowsOnlyWhileTheTextIsEmptyAndNotHidden) {
  EXPECT_EQ(inkedPixels(*view), 0) << "no placeholder set";
  view->setPlaceHolder("说点什么吧");
  // Kept as the baseline: clearing the text later must bring back exactly this many pixels.
  const int withPlaceholder = inkedPixels(*view);
  EXPECT_GT(withPlaceholder, 0);
  view->setText("你好");
  view->setTextColor(uikit::UIColor::whiteColor());  // only the placeholder may leave ink
  EXPECT_EQ(inkedPixels(*view), 0) << "text set in code";
  view->setText("");
  EXPECT_EQ(inkedPixels(*view), withPlaceholder);
  root->addSubview(view);
  ASSERT_TRUE(view->becomeFirstResponder());
  // Typing takes a different path from setText, so hiding the placeholder is checked for both.
  view->insertText("a");
  EXPECT_EQ(view->text(), "a");
  EXPECT_EQ(inkedPixels(*view), 0) << "text typed";
  view->setText("");
  view->hidePlaceHolder = true;
  EXPECT_EQ(inkedPixels(*view), 0);
  view->hidePlaceHolder = false;
  view->placeHolderX = 1000;  // moved out of sight
  EXPECT_EQ(inkedPixels(*view), 0);
}

}  // namespace
