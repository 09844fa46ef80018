// View animations: a block's property changes apply at once; the layers keep
// an animation in flight until the clock passes its end, when the block's
// completion runs on the main run loop.
#include <algorithm>
#include <vector>

#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UIView.h"

namespace uikit {
namespace {

// One layer and one property that a block changed. The weak pointer lets a layer go while its end
// handler is still scheduled; the handler then finds nothing to remove.
struct Touched {
  std::weak_ptr<CALayer> layer;
  std::string key;
};

struct AnimationBlock {
  CAAnimation animation;
  std::vector<Touched> touched;
};

// The animation blocks being run, innermost last (main thread only).
std::vector<AnimationBlock>& openBlocks() {
  static std::vector<AnimationBlock> blocks;
  return blocks;
}

void runBlock(const CAAnimation& animation, const UIView::Animations& animations,
              const UIView::Completion& completion) {
  // The entry goes on the stack before the closure runs, so that willChangeAnimatable finds it. A
  // block opened inside the closure pushes its own entry, and changes made there are recorded in
  // that inner one.
  openBlocks().push_back({animation, {}});
  if (animations) animations();
  // Taken back from the stack rather than from the argument, because keyframes added by the
  // closure raised keyframeCount in the stacked copy.
  AnimationBlock block = std::move(openBlocks().back());
  openBlocks().pop_back();

  for (const Touched& t : block.touched) {
    if (auto layer = t.layer.lock()) layer->addAnimation(block.animation, t.key);
  }
  // A block begun at clock time 10 with delay 0.5 and duration 0.3 ends at 10.8.
  const double end = block.animation.beginTime + block.animation.delay + block.animation.duration;
  foundation::RunLoop::main().scheduleAt(end, [block, completion] {
    for (const Touched& t : block.touched) {
      auto layer = t.layer.lock();
      const CAAnimation* current = layer ? layer->animationForKey(t.key) : nullptr;
      // A later block on the same property owns it now.
      if (current && current->beginTime == block.animation.beginTime &&
          current->duration == block.animation.duration) {
        layer->removeAnimationForKey(t.key);
      }
    }
    // Runs once the end time is reached even if the layers have gone or a later block took over
    // the properties.
    if (completion) completion(true);
  });
}

// Negative times count as zero: a duration of -1 gives 0, so the end is not before beginTime.
CAAnimation makeAnimation(CAAnimationKind kind, double duration, double delay, unsigned long options) {
  CAAnimation a;
  a.kind = kind;
  a.duration = std::max(0.0, duration);
  a.delay = std::max(0.0, delay);
  a.beginTime = foundation::Clock::monotonic();
  a.options = options;
  return a;
}

}  // namespace

void UIView::willChangeAnimatable(const char* key) {
  // Outside a block nothing is recorded, and the change stays unanimated.
  if (openBlocks().empty()) return;
  auto& touched = openBlocks().back().touched;
  // A layer and key pair is recorded once per block, so changing one property twice still adds one
  // animation.
  const auto same = [&](const Touched& t) { return t.key == key && t.layer.lock() == layer_; };
  if (std::none_of(touched.begin(), touched.end(), same)) touched.push_back({layer_, key});
}

void UIView::animateWithDuration(double duration, const Animations& animations, const Completion& completion) {
  runBlock(makeAnimation(CAAnimationKind::Basic, duration, 0, 0), animations, completion);
}

void UIView::animateWithDuration(double duration, double delay, unsigned long options,
                                 const Animations& animations, const Completion& completion) {
  runBlock(makeAnimation(CAAnimationKind::Basic, duration, delay, options), animations, completion);
}

void UIView::animateWithDuration(double duration, double delay, double dampingRatio, double velocity,
                                 unsigned long options, const Animations& animations,
                                 const Completion& completion) {
  // The spring values are set before runBlock, which copies the animation into its stack entry.
  CAAnimation a = makeAnimation(CAAnimationKind::Spring, duration, delay, options);
  a.damping = dampingRatio;
  a.initialVelocity = velocity;
  runBlock(a, animations, completion);
}

void UIView::animateKeyframesWithDuration(double duration, double delay, unsigned long options,
                                          const Animations& animations, const Completion& completion) {
  runBlock(makeAnimation(CAAnimationKind::Keyframe, duration, delay, options), animations, completion);
}

// The relative start and duration are unused: each closure runs at once, in call order. Three
// calls in a block leave keyframeCount 3 higher.
void UIView::addKeyframeWithRelativeStartTime(double, double, const Animations& animations) {
  // Keyframes share the enclosing block; the last keyframe's values stay.
  if (!openBlocks().empty()) ++openBlocks().back().animation.keyframeCount;
  if (animations) animations();
}

}  // namespace uikit
