/*
 * Drives gesture recognisers with simulated touches and checks which of them act, in what states
 * and with what values. The fixture supplies a view inside a root; tests attach recognisers whose
 * actions append to local vectors or counters, send touches through the driver, and advance the
 * environment's clock so that pending waits run out before the results are read. The cases cover
 * recognisers that wait on one another, taps shared between nested views, continuous gestures and
 * refusals by a delegate.
 */
#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "tests/support/TestEnvironment.h"
#include "platform/uikit/TouchDriver.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UICollectionView.h"
#include "platform/uikit/UICollectionViewLayout.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UILongPressGestureRecognizer.h"
#include "platform/uikit/UIPanGestureRecognizer.h"
#include "platform/uikit/UIPinchGestureRecognizer.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITapGestureRecognizer.h"

namespace uikit {
namespace {

// The environment is declared before the views, so it is built first and destroyed last.
class GestureTest : public testing::Test {
 protected:
  void SetUp() override { root->addSubview(view); }
  template <class R>
  std::shared_ptr<R> add(std::vector<UIGestureRecognizerState>& states) {
    // The action keeps a reference to the caller's vector, so that vector must stay alive for as
    // long as touches are sent to the view.
    auto r = std::make_shared<R>([&states](UIGestureRecognizer& g) { states.push_back(g.state()); });
    view->addGestureRecognizer(r);
    return r;
  }

  supporttest::TestEnvironment env;
  std::shared_ptr<UIView> root = std::make_shared<UIView>(CGRectMake(0, 0, 320, 480));
  std::shared_ptr<UIView> view = std::make_shared<UIView>(CGRectMake(20, 20, 200, 200));
};

using States = std::vector<UIGestureRecognizerState>;
// Comparing a record with a list of just this state asserts exactly one action call, so a missed
// call and a repeated one both fail.
constexpr auto Ended = UIGestureRecognizerState::Ended;

TEST_F(GestureTest, ADoubleTapFailsTheSingleTapThatRequiresIt) {
  States single, twice;
  auto one = add<UITapGestureRecognizer>(single);
  auto two = add<UITapGestureRecognizer>(twice);
  two->setNumberOfTapsRequired(2);
  // The dependency runs one way: the single tap holds back until the double tap has failed, while
  // the double tap waits for nothing.
  one->requireGestureRecognizerToFail(two);

  ASSERT_TRUE(TouchDriver::tap(view, 2));
  // Lets any waiting single tap run out its time, so that an empty record means it failed and is
  // not merely late.
  env.advance(1);
  EXPECT_EQ(twice, States{Ended});
  EXPECT_TRUE(single.empty());

  // One tap: the single tap waits until the double tap's time runs out.
  ASSERT_TRUE(TouchDriver::tap(view, 1));
  EXPECT_TRUE(single.empty());
  // The wait has to end between these two steps: nothing has fired after 0.3 seconds, and the
  // single tap has fired after 0.4.
  env.advance(0.3);
  EXPECT_TRUE(single.empty());
  env.advance(0.1);
  EXPECT_EQ(single, States{Ended});
  EXPECT_EQ(twice, States{Ended});
  // Having ended, the recogniser must be back in its starting state, ready for another tap.
  EXPECT_EQ(one->state(), UIGestureRecognizerState::Possible);
}

// A picture inside a viewer whose single tap waits on the viewer's double
// tap: the double tap, on the view around, still hears both taps.
TEST_F(GestureTest, ATapWaitingOnADoubleTapAroundItLetsThatOneHearTheTaps) {
  States single, twice;
  auto two = add<UITapGestureRecognizer>(twice);
  two->setNumberOfTapsRequired(2);
  auto picture = std::make_shared<UIView>(CGRectMake(0, 0, 50, 50));
  view->addSubview(picture);
  // Built by hand because the fixture's helper would attach it to the outer view, and here the two
  // recognisers must sit on different views.
  auto one = std::make_shared<UITapGestureRecognizer>([&single](UIGestureRecognizer& g) { single.push_back(g.state()); });
  picture->addGestureRecognizer(one);
  one->requireGestureRecognizerToFail(two);

  ASSERT_TRUE(TouchDriver::tap(picture, 2));
  env.advance(1);
  EXPECT_EQ(twice, States{Ended});
  EXPECT_TRUE(single.empty());
  ASSERT_TRUE(TouchDriver::tap(picture, 1));
  env.advance(1);
  EXPECT_EQ(single, States{Ended});
}

TEST_F(GestureTest, TapsTooFarApartOrOnAControlDoNotCount) {
  States twice;
  auto two = add<UITapGestureRecognizer>(twice);
  two->setNumberOfTapsRequired(2);
  TouchDriver::tap(view, 1);
  // Half a second is longer than the double tap waits for its second tap, so the two taps count as
  // separate failed attempts.
  env.advance(0.5);
  TouchDriver::tap(view, 1);
  env.advance(0.5);
  EXPECT_TRUE(twice.empty());

  auto button = std::make_shared<UIButton>(CGRectMake(0, 0, 50, 50));
  int taps = 0;
  button->addTarget(&taps, [&](UIControl&) { ++taps; }, UIControlEventTouchUpInside);
  view->addSubview(button);
  // Two quick taps would satisfy the double tap on the view around, but the button takes both: it
  // counts two and the recogniser hears none.
  TouchDriver::tap(button, 2);
  env.advance(1);
  EXPECT_EQ(taps, 2);
  EXPECT_TRUE(twice.empty());
}

// One gesture takes a tap: the innermost view under the finger that takes
// taps (a control, a view with a tap of its own, a list or grid anywhere in
// it, a panel) has it, and the recognisers of the views around hear
// nothing; labels and plain views take none and leave it to them.
TEST_F(GestureTest, ATapReachesOnlyWhatItLandsOn) {
  struct Case {
    const char* name;
    // What goes inside the view with recognisers, and the view the finger
    // lands on (it or a view inside it).
    std::function<std::pair<UIViewPtr, UIViewPtr>(int& inner)> build;
    // The expected counts: taps heard by what the builder puts inside, and taps heard by the
    // recogniser on the holder around it.
    int inner;
    int around;
  };
  const auto countTaps = [](int& taps) {
    return std::make_shared<UITapGestureRecognizer>([&taps](UIGestureRecognizer&) { ++taps; });
  };
  const auto plain = [] { return std::make_shared<UIView>(CGRectMake(0, 0, 50, 50)); };
  const Case cases[] = {
      {"a view with a tap of its own",
       [&](int& inner) {
         auto head = plain();
         head->addGestureRecognizer(countTaps(inner));
         return std::pair<UIViewPtr, UIViewPtr>{head, head};
       },
       1, 0},
      {"a label in a view with a tap of its own",
       [&](int& inner) {
         auto bar = plain();
         bar->addGestureRecognizer(countTaps(inner));
         auto name = std::make_shared<UILabel>(bar->bounds());
         bar->addSubview(name);
         return std::pair<UIViewPtr, UIViewPtr>{bar, name};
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
      {"a list's row",
       [](int&) {
         // The list itself is tapped and the builder attaches nothing that counts, so inner is 0
         // by construction. The real check is that the holder's recogniser stays silent; the grid
         // and the panel work the same way.
         auto list = std::make_shared<UITableView>(CGRectMake(0, 0, 50, 50));
         return std::pair<UIViewPtr, UIViewPtr>{list, list};
       },
       0, 0},
      {"a grid's empty spot",
       [](int&) {
         auto grid = std::make_shared<UICollectionView>(CGRectMake(0, 0, 50, 50),
                                                        std::make_shared<UICollectionViewFlowLayout>());
         return std::pair<UIViewPtr, UIViewPtr>{grid, grid};
       },
       0, 0},
      {"a plain view inside a panel",
       [&](int&) {
         auto panel = plain();
         panel->setKeepsTaps(true);
         auto body = plain();
         panel->addSubview(body);
         return std::pair<UIViewPtr, UIViewPtr>{panel, body};
       },
       0, 0},
      {"a plain view",
       [&](int&) {
         auto bare = plain();
         return std::pair<UIViewPtr, UIViewPtr>{bare, bare};
       },
       0, 1},
      {"a label",
       [](int&) {
         auto label = std::make_shared<UILabel>(CGRectMake(0, 0, 50, 50));
         return std::pair<UIViewPtr, UIViewPtr>{label, label};
       },
       0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh holder per case keeps the counters and recognisers of one case out of the next; it
    // is removed again at the end of the round.
    auto holder = std::make_shared<UIView>(view->bounds());
    int around = 0;
    holder->addGestureRecognizer(countTaps(around));
    // The pan recogniser shares the holder with the tap, so the cases that expect a tap around
    // also show that the two can live together.
    holder->addGestureRecognizer(std::make_shared<UIPanGestureRecognizer>());
    view->addSubview(holder);
    int inner = 0;
    const auto [inside, tapped] = c.build(inner);
    holder->addSubview(inside);

    // Through the holder: a label takes no touches of its own.
    const CGRect b = tapped->bounds();
    // The middle of the tapped view, (25, 25) in its own coordinates, is converted because the
    // driver takes points in the coordinates of the view it is given.
    ASSERT_TRUE(TouchDriver::tap(holder, tapped->convertPointToView({b.midX(), b.midY()}, holder.get())));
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
  // A second target on the same recogniser, beside the one that records states. The first argument
  // is the key under which an action is registered.
  pan->addTarget(&translations, [&](UIGestureRecognizer&) { translations.push_back(pan->translationInView(view.get())); });
  // From (10, 10) to (130, 70) is a translation of (120, 60); over 0.5 seconds that gives a
  // velocity of (240, 120).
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
  // The points are in the scaled view's own coordinates, so 40 there are 80 in its superview, and
  // the translation read back in the view is 40 again.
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
  // Drops only the action registered under this key; the one that records states stays.
  pinch->removeTarget(&scales);
  pinch->addTarget(&product, [&](UIGestureRecognizer&) {
    // The scale is cumulative until it is reset. If two steps reported 0.9 and then 0.8,
    // multiplying them would give 0.72; after a reset the second reads 0.8 / 0.9, and the product
    // is the true 0.8.
    product *= pinch->scale();
    pinch->setScale(1);
  });
  TouchDriver::pinch(view, {100, 100}, 0.5, 0.3);
  EXPECT_NEAR(product, 0.5, 1e-9);
}

TEST_F(GestureTest, LongPressBeginsAfterItsDurationAndMovementFailsIt) {
  States states;
  auto press = add<UILongPressGestureRecognizer>(states);
  // A press of 0.3 seconds is too short to begin and leaves no record at all; 0.8 seconds is
  // enough.
  TouchDriver::longPress(view, {50, 50}, 0.3);
  EXPECT_TRUE(states.empty());
  TouchDriver::longPress(view, {50, 50}, 0.8);
  EXPECT_EQ(states.front(), UIGestureRecognizerState::Began);
  EXPECT_EQ(states.back(), Ended);
  states.clear();
  // Lasts as long as the successful press, so only the 100 points of movement can make it fail.
  TouchDriver::pan(view, {50, 50}, {150, 50}, 0.8);
  EXPECT_TRUE(states.empty());
}

TEST_F(GestureTest, TheDelegateRefusesTouchesAndBeginnings) {
  struct Refuse : UIGestureRecognizerDelegate {
    UIView* refused = nullptr;
    bool begin = true;
    bool gestureRecognizerShouldReceiveTouch(UIGestureRecognizer&, const UITouch& touch) override {
      // Compares the view the touch landed on, not the one that owns the recogniser, so a touch on
      // the child is refused while one elsewhere in the parent is accepted.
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
  // This point lies outside the 50 x 50 child, so the touch belongs to the parent and the tap goes
  // through.
  TouchDriver::tap(view, {150, 150});
  EXPECT_EQ(states, States{Ended});
  // The touch is still accepted from here on, but the recogniser may not begin, so the record
  // stays at one entry.
  delegate->begin = false;
  TouchDriver::tap(view, {150, 150});
  EXPECT_EQ(states.size(), 1u);
}

}  // namespace
}  // namespace uikit
