#pragma once
// The room's praise hearts. ParticleAnimationView is the clear view in which
// each heart (a ParticleLayer) pops in at the bottom centre, then rises to
// the top along a random curve while fading out, and removes itself. The
// view also holds this room's praise settings: the heart image the viewer
// sends with every praise and whether the next praise is sent hidden.
// AnimationDelegate runs a block when an animation stops, finished or not.
//
// Thread safety: main thread only.

#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/Lifeline.h"
#include "platform/uikit/CAAnimation.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIView.h"

class AnimationDelegate : public uikit::CAAnimationDelegate {
 public:
  explicit AnimationDelegate(std::function<void()> block) : completionBlock(std::move(block)) {}
  void animationDidStop(const uikit::CAAnimation&, bool) override {
    if (completionBlock) completionBlock();
  }
  std::function<void()> completionBlock;
};

class ParticleLayer : public uikit::CALayer {
 public:
  static constexpr double kWidth = 30;
  static constexpr double kHeight = 26;
  static constexpr double kPopInSeconds = 0.25;
  static constexpr double kPauseSeconds = 0.1;
  static constexpr double kFlightSeconds = 3.0;
  // The end and control points stray this far either side.
  static constexpr int kSpread = 40;
  static constexpr int kControlLowest = 83;
  static constexpr int kControlHighest = 166;

  // A heart with its anchor at its bottom centre, popping in at once.
  static std::shared_ptr<ParticleLayer> create();

  void startAnimation();
  uikit::CGPoint getControlPoint() const;
  uikit::CGPoint getEndPoint() const;
  using uikit::CALayer::setAnchorPoint;
  // Sets the anchor without moving the layer on screen.
  static void setAnchorPoint(uikit::CGPoint point, uikit::CALayer& layer);

 private:
  void fly();

  foundation::Lifeline lifeline_;  // the animations' ends and the pause between them
};

class ParticleAnimationView : public uikit::UIView {
 public:
  static constexpr int kHeartCount = 9;
  // A heart starts up to this far either side of the centre.
  static constexpr int kStartStray = 3;

  explicit ParticleAnimationView(const uikit::CGRect& frame = {});

  void showHeartWithImageName(const std::string& imageName);

  // One of "0" … "8", drawn once.
  std::string heartImageId;
  bool isNoNeedShowMessagInView = false;

 private:
  void setUp();
};
