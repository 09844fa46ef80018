/*
 * Each call of showHeartWithImageName launches one heart, whose course is then driven by the layer
 * itself. ParticleLayer::create starts the pop-in before the view gives the layer its picture and
 * frame and adds it. The end of the pop-in starts a pause, the pause starts fly, and the end of
 * the flight takes the layer out. fly reads the frame, so the frame must be set before then.
 */
#include "Src/live/room/ParticleAnimationView.h"

#include "Src/ui/Common.h"
#include "platform/uikit/UIImage.h"

namespace {

constexpr const char* kScaleAnimationKey = "scaleAnimation";
constexpr const char* kGroupAnimationKey = "groupAnimation";

// A whole number from cx - spread to cx + spread, the bounds truncated.
double strayFrom(double centre, int spread) {
  return Common::getRandomNumber(static_cast<int32_t>(centre - spread), static_cast<int32_t>(centre + spread));
}

}  // namespace

std::shared_ptr<ParticleLayer> ParticleLayer::create() {
  auto layer = std::make_shared<ParticleLayer>();
  layer->setAnchorPoint({0.5, 1.0});
  layer->startAnimation();
  return layer;
}

void ParticleLayer::startAnimation() {
  auto popIn = uikit::CAAnimation::keyframeAnimationWithKeyPath("transform.scale");
  popIn.duration = kPopInSeconds;
  popIn.values = {0.0, 1.0};
  popIn.delegate = std::make_shared<AnimationDelegate>(lifeline_.bind(this, [this] {
    lifeline_.after(this, kPauseSeconds, [this] { fly(); });
  }));
  addAnimation(popIn, kScaleAnimationKey);
}

void ParticleLayer::fly() {
  // The stored opacity becomes 0 while the fade shows 1 to 0 over it, so the heart does not
  // reappear between the end of the animation and its removal.
  setOpacity(0);
  const uikit::CGRect frame = this->frame();
  auto path = std::make_shared<uikit::CGPath>();
  // The path starts at the bottom centre, where the anchor (0.5, 1.0) puts the layer's position,
  // so the flight begins without a jump.
  path->moveToPoint({frame.origin.x + frame.size.width / 2, frame.origin.y + frame.size.height});
  path->addQuadCurveToPoint(getControlPoint(), getEndPoint());
  auto position = uikit::CAAnimation::keyframeAnimationWithKeyPath("position");
  position.path = path;
  position.duration = kFlightSeconds;
  auto fade = uikit::CAAnimation::basicAnimationWithKeyPath("opacity");
  fade.fromValue = 1.0;
  fade.toValue = 0.0;
  fade.duration = kFlightSeconds;
  auto group = uikit::CAAnimation::animationGroup();
  group.animations = {position, fade};
  group.duration = kFlightSeconds;
  group.delegate = std::make_shared<AnimationDelegate>(lifeline_.bind(this, [this] { removeFromSuperlayer(); }));
  addAnimation(group, kGroupAnimationKey);
}

uikit::CGPoint ParticleLayer::getControlPoint() const {
  const uikit::CGRect frame = this->frame();
  return {strayFrom(frame.origin.x + frame.size.width / 2, kSpread),
          static_cast<double>(Common::getRandomNumber(kControlLowest, kControlHighest))};
}

uikit::CGPoint ParticleLayer::getEndPoint() const {
  const uikit::CGRect frame = this->frame();
  // The path moves the bottom anchor, so y = 26, the heart's height, leaves its top edge at 0, the
  // top of the view.
  return {strayFrom(frame.origin.x + frame.size.width / 2, kSpread), frame.size.height};
}

void ParticleLayer::setAnchorPoint(uikit::CGPoint point, uikit::CALayer& layer) {
  const uikit::CGRect before = layer.frame();
  layer.setAnchorPoint(point);
  const uikit::CGRect after = layer.frame();
  const uikit::CGPoint position = layer.position();
  // Moving the anchor from (0.5, 0.5) to (0.5, 1.0) on a layer 26 high shifts its frame up by 13;
  // taking that -13 off position.y puts it back.
  layer.setPosition({position.x - (after.origin.x - before.origin.x), position.y - (after.origin.y - before.origin.y)});
}

ParticleAnimationView::ParticleAnimationView(const uikit::CGRect& frame) : uikit::UIView(frame) { setUp(); }

void ParticleAnimationView::setUp() {
  setBackgroundColor(uikit::UIColor::clearColor());
  heartImageId = std::to_string(Common::getRandomNumber(0, kHeartCount - 1));
}

void ParticleAnimationView::showHeartWithImageName(const std::string& imageName) {
  auto heart = ParticleLayer::create();
  heart->setFrame(uikit::CGRectMake(0, 0, ParticleLayer::kWidth, ParticleLayer::kHeight));
  heart->setContents(imageName.empty() ? nullptr : uikit::UIImage::imageNamed(imageName));
  const double stray = Common::getRandomNumber(0, 2 * kStartStray);
  const uikit::CGRect bounds = this->bounds();
  // The draw from 0 to 6 less 3 gives -3 to 3: in a view 100 wide the left edge lies between 32
  // and 38.
  heart->setFrame(uikit::CGRectMake((bounds.size.width - ParticleLayer::kWidth) * 0.5 + stray - kStartStray,
                                    bounds.size.height - ParticleLayer::kHeight, ParticleLayer::kWidth,
                                    ParticleLayer::kHeight));
  layer()->addSublayer(heart);
}
