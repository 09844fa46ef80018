#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "tests/support/TestEnvironment.h"
#include "platform/uikit/TouchDriver.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILongPressGestureRecognizer.h"
#include "platform/uikit/UIPanGestureRecognizer.h"
#include "platform/uikit/UIPinchGestureRecognizer.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITapGestureRecognizer.h"

namespace uikit {
namespace {

class GestureTest : public testing::Test {
 protected:
  void SetUp() override { root->addSubview(view); }
  template <class R>
  std::shared_ptr<R> add(std::vector<UIGestureRecognizerState>& states) {
    auto r = std::make_shared<R>([&states](UIGestureRecognizer& g) { states.push_back(g.state()); });
    view->addGestureRecognizer(r);
    return r;
  }

  supporttest::TestEnvironment env;
  std::shared_ptr<UIView> root = std::make_shared<UIView>(CGRectMake(0, 0, 320, 480));
  std::shared_ptr<UIView> view = std::make_shared<UIView>(CGRectMake(20, 20, 200, 200));
};

using States = std::vector<UIGestureRecognizerState>;
constexpr auto Ended = UIGestureRecognizerState::Ended;

TEST_F(GestureTest, ADoubleTapFailsTheSingleTapThatRequiresIt) {
  States single, twice;
  auto one = add<UITapGestureRecognizer>(single);
  auto two = add<UITapGestureRecognizer>(twice);
  two->setNumberOfTapsRequired(2);
  one->requireGestureRecognizerToFail(two);

  ASSERT_TRUE(TouchDriver::tap(view, 2));
  env.advance(1);
  EXPECT_EQ(twice, States{Ended});
  EXPECT_TRUE(single.empty());

  // One tap: the single tap waits until the double tap's time runs out.
  ASSERT_TRUE(TouchDriver::tap(view, 1));
  EXPECT_TRUE(single.empty());
  env.advance(0.3);
  EXPECT_TRUE(single.empty());
  env.advance(0.1);
  EXPECT_EQ(single, States{Ended});
  EXPECT_EQ(twice, States{Ended});
  EXPECT_EQ(one->state(), UIGestureRecognizerState::Possible);
}

TEST_F(GestureTest, TapsTooFarApartOrOnAControlDoNotCount) {
  States twice;
  auto two = add<UITapGestureRecognizer>(twice);
  two->setNumberOfTapsRequired(2);
  TouchDriver::tap(view, 1);
  env.advance(0.5);
  TouchDriver::tap(view, 1);
  env.advance(0.5);
  EXPECT_TRUE(twice.empty());

  auto button = std::make_shared<UIButton>(CGRectMake(0, 0, 50, 50));
  int taps = 0;
  button->addTarget(&taps, [&](UIControl&) { ++taps; }, UIControlEventTouchUpInside);
  view->addSubview(button);
  TouchDriver::tap(button, 2);
  env.advance(1);
  EXPECT_EQ(taps, 2);
  EXPECT_TRUE(twice.empty());
}

// As on the phone, one gesture takes a tap: the tap recogniser of the view
// it lands on, or the control it lands on or in, wins over the recognisers
// of the views around, which hear nothing; a list's row selection leaves
// them the tap.
TEST_F(GestureTest, ATapReachesOnlyWhatItLandsOn) {
  struct Case {
    const char* name;
    // What goes inside the view with recognisers, and the view the finger
    // lands on (it or a view inside it).
    std::function<std::pair<UIViewPtr, UIViewPtr>(int& inner)> build;
    int inner;
    int around;
  };
  const auto countTaps = [](int& taps) {
    return std::make_shared<UITapGestureRecognizer>([&taps](UIGestureRecognizer&) { ++taps; });
  };
  const Case cases[] = {
      {"a view with a tap of its own",
       [&](int& inner) {
         auto head = std::make_shared<UIView>(CGRectMake(0, 0, 50, 50));
         head->addGestureRecognizer(countTaps(inner));
         return std::pair<UIViewPtr, UIViewPtr>{head, head};
       },
       1, 0},
      {"a view inside a control",
       [](int& inner) {
         auto button = std::make_shared<UIButton>(CGRectMake(0, 0, 50, 50));
         button->addTarget(nullptr, [&inner](UIControl&) { ++inner; }, UIControlEventTouchUpInside);
         auto picture = std::make_shared<UIView>(button->bounds());
         button->addSubview(picture);
         return std::pair<UIViewPtr, UIViewPtr>{button, picture};
       },
       1, 0},
      {"a list, whose row selection keeps no gesture around from the tap",
       [](int&) {
         auto list = std::make_shared<UITableView>(CGRectMake(0, 0, 50, 50));
         return std::pair<UIViewPtr, UIViewPtr>{list, list};
       },
       0, 1},
      {"a view with no gesture of its own",
       [](int&) {
         auto plain = std::make_shared<UIView>(CGRectMake(0, 0, 50, 50));
         return std::pair<UIViewPtr, UIViewPtr>{plain, plain};
       },
       0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto holder = std::make_shared<UIView>(view->bounds());
    int around = 0;
    holder->addGestureRecognizer(countTaps(around));
    holder->addGestureRecognizer(std::make_shared<UIPanGestureRecognizer>());
    view->addSubview(holder);
    int inner = 0;
    const auto [inside, tapped] = c.build(inner);
    holder->addSubview(inside);

    ASSERT_TRUE(TouchDriver::tap(tapped));
    env.advance(1);
    EXPECT_EQ(inner, c.inner);
    EXPECT_EQ(around, c.around);
    holder->removeFromSuperview();
  }
}

TEST_F(GestureTest, PanReportsTranslationVelocityAndStates) {
  States states;
  std::vector<CGPoint> translations;
  auto pan = add<UIPanGestureRecognizer>(states);
  pan->addTarget(&translations, [&](UIGestureRecognizer&) { translations.push_back(pan->translationInView(view.get())); });
  ASSERT_TRUE(TouchDriver::pan(view, {10, 10}, {130, 70}, 0.5));
  ASSERT_GE(states.size(), 3u);
  EXPECT_EQ(states.front(), UIGestureRecognizerState::Began);
  EXPECT_EQ(states[1], UIGestureRecognizerState::Changed);
  EXPECT_EQ(states.back(), Ended);
  EXPECT_EQ(translations.back(), CGPointMake(120, 60));
  const CGPoint v = pan->velocityInView(view.get());
  EXPECT_NEAR(v.x, 240, 0.01);  // clock seconds carry about 0.2 µs of rounding
  EXPECT_NEAR(v.y, 120, 0.01);

  // A view scaled by two sees half the translation.
  view->setTransform(CGAffineTransform::makeScale(2, 2));
  translations.clear();
  ASSERT_TRUE(TouchDriver::pan(view, {100, 100}, {140, 100}, 0.2));
  EXPECT_EQ(translations.back(), CGPointMake(40, 0));
}

TEST_F(GestureTest, PinchReportsScaleAndCanBeReset) {
  States states;
  std::vector<double> scales;
  auto pinch = add<UIPinchGestureRecognizer>(states);
  pinch->addTarget(&scales, [&](UIGestureRecognizer&) { scales.push_back(pinch->scale()); });
  ASSERT_TRUE(TouchDriver::pinch(view, {100, 100}, 2.5, 0.3));
  EXPECT_EQ(states.back(), Ended);
  EXPECT_NEAR(scales.back(), 2.5, 1e-9);

  // Resetting the scale each step, as views that apply it incrementally do.
  double product = 1;
  pinch->removeTarget(&scales);
  pinch->addTarget(&product, [&](UIGestureRecognizer&) {
    product *= pinch->scale();
    pinch->setScale(1);
  });
  TouchDriver::pinch(view, {100, 100}, 0.5, 0.3);
  EXPECT_NEAR(product, 0.5, 1e-9);
}

TEST_F(GestureTest, LongPressBeginsAfterItsDurationAndMovementFailsIt) {
  States states;
  auto press = add<UILongPressGestureRecognizer>(states);
  TouchDriver::longPress(view, {50, 50}, 0.3);
  EXPECT_TRUE(states.empty());
  TouchDriver::longPress(view, {50, 50}, 0.8);
  EXPECT_EQ(states.front(), UIGestureRecognizerState::Began);
  EXPECT_EQ(states.back(), Ended);
  states.clear();
  TouchDriver::pan(view, {50, 50}, {150, 50}, 0.8);
  EXPECT_TRUE(states.empty());
}

TEST_F(GestureTest, TheDelegateRefusesTouchesAndBeginnings) {
  struct Refuse : UIGestureRecognizerDelegate {
    UIView* refused = nullptr;
    bool begin = true;
    bool gestureRecognizerShouldReceiveTouch(UIGestureRecognizer&, const UITouch& touch) override {
      return touch.view.lock().get() != refused;
    }
    bool gestureRecognizerShouldBegin(UIGestureRecognizer&) override { return begin; }
  };
  auto child = std::make_shared<UIView>(CGRectMake(0, 0, 50, 50));
  view->addSubview(child);
  States states;
  auto tap = add<UITapGestureRecognizer>(states);
  auto delegate = std::make_shared<Refuse>();
  delegate->refused = child.get();
  tap->setDelegate(delegate);
  TouchDriver::tap(child);
  EXPECT_TRUE(states.empty());
  TouchDriver::tap(view, {150, 150});
  EXPECT_EQ(states, States{Ended});
  delegate->begin = false;
  TouchDriver::tap(view, {150, 150});
  EXPECT_EQ(states.size(), 1u);
}

}  // namespace
}  // namespace uikit
