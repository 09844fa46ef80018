/*
 * These tests drive a segmented bar by simulated taps and by calls from code, and check both what
 * it shows and what it tells its delegate. The bar's view comes from a nib registered here as a
 * function, which must happen before a bar is made. The fixture then builds a bar with segment 1
 * selected, and a recorder turns each delegate call into a short text, so a whole sequence can be
 * compared at once.
 */
#include "Src/ui/CustomSegmentedControl.h"

#include <gtest/gtest.h>

#include <mutex>

#include "tests/support/TestEnvironment.h"
#include "platform/uikit/TouchDriver.h"
#include "platform/uikit/UINib.h"

namespace {

using uikit::CGRectMake;
using uikit::UIControlStateHighlighted;
using uikit::UIControlStateNormal;
using uikit::UIControlStateSelected;

constexpr const char* kNib = "testSegmentBar";
constexpr int kSegments = 4;

// The looks are compared by pointer, not by pixels, so the nib and the checks have to use these
// same objects.
const uikit::UIImagePtr kSelectedLook = uikit::UIImage::imageWithColor(255, 0, 0, 255, {75, 44});
const uikit::UIImagePtr kUnselectedLook = uikit::UIImage::imageWithColor(200, 200, 200, 255, {75, 44});
const uikit::UIColorPtr kNormalTitle = uikit::UIColor::blackColor();
const uikit::UIColorPtr kSelectedTitle = uikit::UIColor::redColor();

// A 300-point bar of four 75-point segments whose looks are background images.
void registerNib() {
  // SetUp runs for each test, while the nib needs registering just once per process.
  static std::once_flag once;
  std::call_once(once, [] {
    uikit::UINib::registerNib<CustomSegmentedControl>(kNib, [](CustomSegmentedControl& owner) {
      auto root = std::make_shared<uikit::UIView>(CGRectMake(0, 0, 300, 44));
      for (int i = 0; i < kSegments; ++i) {
        auto button = std::make_shared<uikit::UIButton>(CGRectMake(75 * i, 0, 75, 44));
        // The tag is the segment's index, the same number that lastBtnTag and the delegate calls
        // carry.
        button->setTag(i);
        button->setTitle("tab" + std::to_string(i), UIControlStateNormal);
        button->setTitleColor(kNormalTitle, UIControlStateNormal);
        button->setTitleColor(kSelectedTitle, UIControlStateHighlighted);
        button->setBackgroundImage(kUnselectedLook, UIControlStateNormal);
        // The selected look is kept in the highlighted slot. On selection the bar shows it through
        // the normal slot, which is why the checks read the normal state.
        button->setBackgroundImage(kSelectedLook, UIControlStateHighlighted);
        button->setBackgroundImage(kUnselectedLook, UIControlStateSelected);
        root->addSubview(button);
      }
      // The bar finds its buttons through customView, so the nib function has to set it as well as
      // return the root.
      owner.customView = root;
      return std::vector<uikit::UIViewPtr>{root};
    });
  });
}

// Logs calls in order. The word "auto" marks a selection made by code, and its absence one made by
// a finger.
struct Recorder : CustomSegmentedControlDelegate {
  std::vector<std::string> calls;
  void customSegmentedControlAndSelectedIndexAndIsAutoClicked(CustomSegmentedControl&, int index,
                                                              bool isAutoClicked) override {
    calls.push_back("select " + std::to_string(index) + (isAutoClicked ? " auto" : ""));
  }
  void customSegmentedControlAndRepeatSelectedIndex(CustomSegmentedControl&, int index) override {
    calls.push_back("repeat " + std::to_string(index));
  }
};

class CustomSegmentedControlTest : public testing::Test {
 protected:
  void SetUp() override {
    registerNib();
    make(1);
  }
  void make(int start) {
    // Cleared before the bar is built, because building it already reports the start selection.
    // That is why the expected lists below begin with "select 1 auto".
    recorder->calls.clear();
    bar = CustomSegmentedControl::initWithFrame(CGRectMake(0, 0, 300, 44), kNib, start, recorder);
  }
  // A failed assertion leaves only this helper; the calling test goes on.
  void tap(int index) { ASSERT_TRUE(uikit::TouchDriver::tap(bar->btnArray[index])); }
  // Index of the one segment showing the selected look and title colour; -1 if not exactly one.
  int shownSelection() const {
    int shown = -1;
    for (int i = 0; i < static_cast<int>(bar->btnArray.size()); ++i) {
      const auto& b = bar->btnArray[i];
      const bool selected = b->backgroundImageForState(UIControlStateNormal) == kSelectedLook;
      // The look and the title colour have to change together; a segment with one but not the
      // other counts as a broken state.
      if (selected != (b->titleColorForState(UIControlStateNormal) == kSelectedTitle)) return -1;
      if (selected && shown >= 0) return -1;
      if (selected) shown = i;
    }
    return shown;
  }

  supporttest::TestEnvironment env;
  // The fixture owns the recorder, since the bar does not keep its delegate alive.
  std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
  std::shared_ptr<CustomSegmentedControl> bar;
};

TEST_F(CustomSegmentedControlTest, SetUpSelectsTheStartIndexAndTellsTheDelegateOnceAsCode) {
  EXPECT_EQ(bar->btnArray.size(), static_cast<size_t>(kSegments));
  EXPECT_EQ(bar->lastBtnTag, 1);
  EXPECT_EQ(shownSelection(), 1);
  EXPECT_EQ(recorder->calls, std::vector<std::string>{"select 1 auto"});
  // Below the range, one past the end and far beyond it: each falls back to segment 0.
  for (int start : {-1, kSegments, 100}) {
    make(start);
    EXPECT_EQ(bar->lastBtnTag, 0) << start;
    EXPECT_EQ(recorder->calls, std::vector<std::string>{"select 0 auto"}) << start;
  }
}

TEST_F(CustomSegmentedControlTest, TapsSelectAndRepeatTapsAreReportedAsRepeats) {
  tap(3);
  EXPECT_EQ(shownSelection(), 3);
  tap(3);
  EXPECT_EQ(shownSelection(), 3);
  bar->autoClickedTheTabWithIndex(3);  // the selected one, by code: nothing
  bar->autoClickedTheTabWithIndex(0);
  bar->autoClickedTheTabWithIndex(kSegments);  // no such segment
  // Changes what is shown without a delegate call, so the list below has no entry for segment 2.
  bar->autoClickedTheTabWithIndexAndNoCallTheDelegate(2);
  EXPECT_EQ(shownSelection(), 2);
  EXPECT_EQ(recorder->calls,
            (std::vector<std::string>{"select 1 auto", "select 3", "repeat 3", "select 0 auto"}));
  // Selections by code leave selectedBtn alone: it still points to the tapped segment 3 while
  // segment 2 is shown. Don't read the visible selection from it.
  EXPECT_EQ(bar->selectedBtn, bar->btnArray[3]);
}

TEST_F(CustomSegmentedControlTest, TheRepeatClickableSegmentAlternatesItsLooksAndReportsEveryTapAsASelection) {
  // Without this index a second tap would be logged as "repeat 2" and the look would stay as it
  // is.
  bar->indexOfTheBtnThatCanRepeatCliced = 2;
  // A reference into the array, good only while the array is not resized.
  const auto& two = bar->btnArray[2];
  std::vector<uikit::UIImagePtr> looks;
  for (int i = 0; i < 3; ++i) {
    tap(2);
    looks.push_back(two->backgroundImageForState(UIControlStateNormal));
  }
  EXPECT_EQ(looks, (std::vector<uikit::UIImagePtr>{kSelectedLook, kUnselectedLook, kSelectedLook}));
  EXPECT_EQ(recorder->calls, (std::vector<std::string>{"select 1 auto", "select 2", "select 2", "select 2"}));
  // Two calls add a single entry: one from the start, three from the taps and one from here make
  // five.
  bar->theCanRepeatClicedBtnToClicked();
  bar->theCanRepeatClicedBtnToClicked();
  EXPECT_EQ(recorder->calls.back(), "select 2 auto");
  EXPECT_EQ(recorder->calls.size(), 5u) << "the code selection of that segment happens once";
}

// The indicator is handed over at x = 0 and jumps to the selected segment, 1 * 75 = 75. After the
// tap it slides to 2 * 75 = 150.
TEST_F(CustomSegmentedControlTest, TheIndicatorSlidesUnderTheNewSegment) {
  auto hover = std::make_shared<uikit::UIView>(CGRectMake(0, 40, 75, 4));
  bar->resetHoverImageViewWithView(hover);
  EXPECT_EQ(hover->superview(), bar->customView);
  EXPECT_EQ(hover->frame().origin.x, 75);
  tap(2);
  // Uses the control's own duration, so the test keeps waiting for the full slide if that value
  // changes.
  env.advance(CustomSegmentedControl::kHoverSlideSeconds);
  EXPECT_EQ(hover->frame().origin.x, 150);
}

TEST_F(CustomSegmentedControlTest, KeepingTwoSegmentsSpreadsThemOverTheBar) {
  // The first of the segments to be dropped. This copy keeps the button alive after the array lets
  // go of it, so its removal from the view can be checked.
  auto first = bar->btnArray[2];
  // The return value is the new segment width, 300 / 2 = 150. Keeping none returns 0 instead of
  // dividing by zero.
  EXPECT_EQ(bar->setUpBtnsNumsTo(2, true), 150);
  ASSERT_EQ(bar->btnArray.size(), 2u);
  EXPECT_EQ(bar->btnArray[0]->frame(), CGRectMake(0, 0, 150, 44));
  EXPECT_EQ(bar->btnArray[1]->frame(), CGRectMake(150, 0, 150, 44));
  EXPECT_EQ(first->superview(), nullptr);
  EXPECT_EQ(bar->setUpBtnsNumsTo(0, true), 0);
}

TEST_F(CustomSegmentedControlTest, SeparatorsAndTitles) {
  const size_t before = bar->subviews().size();
  bar->drawBetweenLineWithColor(uikit::UIColor::grayColor(), 20);
  // Lines go between segments only, so four segments get three.
  ASSERT_EQ(bar->subviews().size(), before + kSegments - 1);
  // The last line stands at 3 * 75 = 225 and is centred in the height: (44 - 20) / 2 = 12.
  EXPECT_EQ(bar->subviews().back()->frame(), CGRectMake(225, 12, 0.5, 20));
  // A list shorter than the bar is allowed; segments beyond its end keep their titles.
  bar->setUpBtnsTextWithArray({"a", "b"});
  EXPECT_EQ(bar->btnArray[1]->titleForState(UIControlStateNormal), "b");
  EXPECT_EQ(bar->btnArray[2]->titleForState(UIControlStateNormal), "tab2");
}

TEST_F(CustomSegmentedControlTest, TheDelegateIsHeldWeakly) {
  std::weak_ptr<Recorder> weak = recorder;
  // This drops the last strong reference. The tap that follows shows that the bar goes on
  // selecting when its delegate is gone.
  recorder.reset();
  EXPECT_TRUE(weak.expired());
  tap(2);
  EXPECT_EQ(bar->lastBtnTag, 2);
  EXPECT_EQ(bar->delegate(), nullptr);
}

TEST_F(CustomSegmentedControlTest, ButtonsWithoutLooksGetTheControlsSolidImages) {
  // The same kind of nib as above, but its buttons have no background images, so the control has
  // to supply them.
  uikit::UINib::registerNib<CustomSegmentedControl>("bareSegmentBar", [](CustomSegmentedControl& owner) {
    owner.customView = std::make_shared<uikit::UIView>(CGRectMake(0, 0, 100, 44));
    for (int i = 0; i < 2; ++i) {
      auto button = std::make_shared<uikit::UIButton>(CGRectMake(50 * i, 0, 50, 44));
      button->setTag(i);
      owner.customView->addSubview(button);
    }
    return std::vector<uikit::UIViewPtr>{owner.customView};
  });
  auto control = std::make_shared<CustomSegmentedControl>(CGRectMake(0, 0, 100, 44));
  // Called before setUp so that the solid images exist when the buttons are given their looks. The
  // selected colour is left null on purpose.
  control->handleBtnNoImageButWithNoramlColor(uikit::UIColor::whiteColor(), nullptr, {50, 44});
  control->setUp("bareSegmentBar", 0, nullptr, false);
  ASSERT_EQ(control->btnArray.size(), 2u);
  EXPECT_EQ(control->btnArray[1]->backgroundImageForState(UIControlStateNormal), control->normalBtnImage);
  EXPECT_EQ(control->btnArray[0]->backgroundImageForState(UIControlStateNormal), control->selectedBtnImage);
  // The low byte of the pixel is its alpha, and 0 means fully transparent.
  EXPECT_EQ(control->selectedBtnImage->pixelAt(0, 0) & 0xff, 0u) << "a missing colour counts as clear";
}

}  // namespace
