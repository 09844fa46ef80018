#pragma once
// Every timing and distance of touch handling, scrolling, lists and the
// simulated keyboard, in one place. Seconds and points unless named.

namespace uikit {

// --- Simulated fingers
// Time between two touch samples of a simulated drag, pinch or press.
inline constexpr double kTouchSampleSeconds = 1.0 / 60;
// Span between the two fingers when a simulated pinch starts.
inline constexpr double kPinchStartSpan = 100;

// --- Gesture recognisers
// Longest pause between the taps of a multi-tap gesture.
inline constexpr double kMaximumTapInterval = 0.35;
// Farthest a finger may move during a tap.
inline constexpr double kTapMovementAllowance = 10;
// Distance a finger moves before a pan begins.
inline constexpr double kPanHysteresis = 10;
// Span change before a pinch begins.
inline constexpr double kPinchHysteresis = 2;
// Defaults of the long press.
inline constexpr double kDefaultMinimumPressDuration = 0.5;
inline constexpr double kDefaultLongPressMovement = 10;

// --- Scroll views
// Frame interval of deceleration and scrolling animations.
inline constexpr double kScrollFrameSeconds = 1.0 / 60;
// Length of an animated offset change or zoom.
inline constexpr double kScrollAnimationDuration = 0.3;
// Length of the settle onto a page after a paging drag.
inline constexpr double kPagingSettleDuration = 0.3;
// Length of the return to the edge after an overscroll.
inline constexpr double kBounceDuration = 0.4;
// Bounds of a free deceleration's length.
inline constexpr double kMinimumDecelerationDuration = 0.2;
inline constexpr double kMaximumDecelerationDuration = 2.0;
// Deceleration rates: the share of speed kept per millisecond.
inline constexpr double kDecelerationRateNormal = 0.998;
inline constexpr double kDecelerationRateFast = 0.99;
// Release speed (points per second) below which a drag does not coast.
inline constexpr double kMinimumCoastVelocity = 50;
// Share of a finger's motion past the edge that a bouncing view follows.
inline constexpr double kRubberBandFactor = 0.5;
// Release speed past which a paging drag turns to the next page.
inline constexpr double kPagingFlickVelocity = 300;

// --- Simulated keyboard
inline constexpr double kKeyboardHeight = 216;
inline constexpr double kKeyboardAnimationDuration = 0.25;
// The keyboard's animation curve as the phone numbers it (its own curve).
inline constexpr long kKeyboardAnimationCurve = 7;

}  // namespace uikit
