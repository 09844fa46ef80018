// A scroll view, table or collection freed while a tap, a drag, a scroll or
// a zoom is still on its way hears nothing more: the handlers the toolkit
// keeps for it (gesture actions, frame timers, animation completions) hold
// it weakly. Under the sanitizers a handler that still called into the
// freed view would end the test with a report.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/TouchDriver.h"
#include "platform/uikit/UICollectionView.h"
#include "platform/uikit/UITableView.h"
#include "tests/support/TestEnvironment.h"

namespace uikit {
namespace {

constexpr double kDragSeconds = 0.3;
constexpr long kRows = 40;
constexpr double kZoomedScale = 2;
// The view goes between the touch that starts an input and the next one.
constexpr double kFreedAfter = kTouchSampleSeconds / 2;

// What the views told their delegates, and the view each one zooms.
struct Heard {
  int calls = 0;
  std::weak_ptr<UIView> zoomed;
};

// The scroll view's questions and news, answered and counted alike for every
// kind of view.
template <class Delegate>
class Listener : public Delegate {
 public:
  explicit Listener(Heard& heard) : heard_(heard) {}
  void scrollViewDidScroll(UIScrollView&) override { ++heard_.calls; }
  void scrollViewDidEndDecelerating(UIScrollView&) override { ++heard_.calls; }
  void scrollViewDidEndScrollingAnimation(UIScrollView&) override { ++heard_.calls; }
  void scrollViewDidEndZooming(UIScrollView&, UIView*, double) override { ++heard_.calls; }
  UIViewPtr viewForZoomingInScrollView(UIScrollView&) override { return heard_.zoomed.lock(); }

 protected:
  Heard& heard_;
};

class Rows : public Listener<UITableViewDelegate>, public UITableViewDataSource {
 public:
  using Listener::Listener;
  long tableViewNumberOfRowsInSection(UITableView&, long) override { return kRows; }
  UITableViewCellPtr tableViewCellForRowAtIndexPath(UITableView&, const NSIndexPath&) override {
    return std::make_shared<UITableViewCell>(UITableViewCellStyle::Default, "row");
  }
  void tableViewDidSelectRowAtIndexPath(UITableView&, const NSIndexPath&) override { ++heard_.calls; }
};

class Items : public Listener<UICollectionViewDelegate>, public UICollectionViewDataSource {
 public:
  using Listener::Listener;
  long collectionViewNumberOfItemsInSection(UICollectionView&, long) override { return kRows; }
  UICollectionViewCellPtr collectionViewCellForItemAtIndexPath(UICollectionView& view,
                                                               const NSIndexPath& path) override {
    return view.dequeueReusableCellWithReuseIdentifier("item", path);
  }
  void collectionViewDidSelectItemAtIndexPath(UICollectionView&, const NSIndexPath&) override { ++heard_.calls; }
};

// A view of one kind in the window, the view a finger touches inside it
// (which the finger holds on to, as the phone's touch does) and its delegate.
struct Made {
  std::shared_ptr<UIScrollView> view;
  UIViewPtr touched;
  std::shared_ptr<void> delegate;
};

Made makeScrollView(Heard& heard) {
  auto view = std::make_shared<UIScrollView>(CGRectMake(0, 0, 320, 480));
  auto content = std::make_shared<UIView>(CGRectMake(0, 0, 320, 400));
  view->addSubview(content);
  view->setContentSize({320, 2000});
  auto delegate = std::make_shared<Listener<UIScrollViewDelegate>>(heard);
  view->setDelegate(delegate);
  return {view, content, delegate};
}

Made makeTable(Heard& heard) {
  auto view = std::make_shared<UITableView>(CGRectMake(0, 0, 320, 480));
  auto rows = std::make_shared<Rows>(heard);
  view->setDataSource(rows);
  view->setDelegate(rows);
  view->layoutIfNeeded();
  return {view, view->cellForRowAtIndexPath({0, 0}), rows};
}

Made makeCollection(Heard& heard) {
  auto view =
      std::make_shared<UICollectionView>(CGRectMake(0, 0, 320, 480), std::make_shared<UICollectionViewFlowLayout>());
  view->registerClass([](const std::string&) { return std::make_shared<UICollectionViewCell>(); }, "item");
  auto items = std::make_shared<Items>(heard);
  view->setDataSource(items);
  view->setDelegate(items);
  view->layoutIfNeeded();
  return {view, view->cellForItemAtIndexPath({0, 0}), items};
}

struct Input {
  const char* name;
  std::function<void(UIScrollView&, const UIViewPtr& touched)> drive;
};

const std::vector<Input>& inputs() {
  static const std::vector<Input> all = {
      {"tap", [](UIScrollView&, const UIViewPtr& touched) { EXPECT_TRUE(TouchDriver::tap(touched)); }},
      {"drag",
       [](UIScrollView&, const UIViewPtr& touched) {
         EXPECT_TRUE(TouchDriver::pan(touched, {20, 20}, {20, -260}, kDragSeconds));
       }},
      {"scroll", [](UIScrollView& view, const UIViewPtr&) { view.setContentOffset({0, 300}, true); }},
      {"zoom",
       [](UIScrollView& view, const UIViewPtr&) {
         view.setMaximumZoomScale(kZoomedScale);
         view.setZoomScale(kZoomedScale, true);
       }},
  };
  return all;
}

TEST(FreedViewTest, AViewFreedWhileAnInputIsOnItsWayHearsNothingMore) {
  const std::vector<std::pair<const char*, Made (*)(Heard&)>> kinds = {
      {"scroll view", makeScrollView}, {"table", makeTable}, {"collection", makeCollection}};
  for (const auto& [kind, make] : kinds) {
    for (const Input& input : inputs()) {
      SCOPED_TRACE(std::string(kind) + ", " + input.name);
      supporttest::TestEnvironment env;
      auto root = std::make_shared<UIView>(CGRectMake(0, 0, 320, 480));
      Heard heard;
      Made made = make(heard);
      ASSERT_NE(made.touched, nullptr);
      heard.zoomed = made.touched;
      root->addSubview(made.view);
      const std::weak_ptr<UIView> weak = made.view;
      int callsWhenFreed = -1;
      foundation::RunLoop::main().scheduleAt(foundation::Clock::monotonic() + kFreedAfter, [&] {
        made.view->removeFromSuperview();
        made.view.reset();
        callsWhenFreed = heard.calls;
      });
      UIScrollView& view = *made.view;
      input.drive(view, made.touched);
      env.advance(1);
      EXPECT_TRUE(weak.expired());
      EXPECT_EQ(heard.calls, callsWhenFreed);
    }
  }
}

}  // namespace
}  // namespace uikit
