/*
 * Measures one decode against its limits and remembers the first reason it failed. A check returns
 * true or goes through refuse(), which keeps an earlier reason and returns false, so a decoder can
 * stop on the result and its caller can read failure() afterwards.
 */
#include "platform/foundation/PictureBudget.h"

#include <memory>
#include <sstream>

namespace foundation {

// deadline_ is computed from clock_, so clock_ must stay declared before it: members are
// initialised in declaration order.
PictureBudget::PictureBudget(const PictureLimits& limits)
    : limits_(limits),
      clock_(limits.clock ? limits.clock : std::make_shared<const RealClock>()),
      deadline_(clock_->monotonicNow() + limits.maxSeconds) {}

bool PictureBudget::admitsFrames(int width, int height, std::size_t frames) {
  if (width <= 0 || height <= 0) return refuse("a picture of no pixels");
  const std::string size = std::to_string(width) + " x " + std::to_string(height) + " pixels";
  if (width > limits_.maxSide || height > limits_.maxSide) {
    return refuse("picture of " + size + " has a side past " + std::to_string(limits_.maxSide) + " pixels");
  }
  const std::int64_t perFrame = static_cast<std::int64_t>(width) * height;
  // Dividing avoids a product that could overflow. With maxPixels 100 and frames of 6 x 5, 100 /
  // 30 gives 3, so 3 frames pass and 4 are refused; the first check above keeps the divisor at 1
  // or more.
  if (perFrame > limits_.maxPixels || static_cast<std::int64_t>(frames) > limits_.maxPixels / perFrame) {
    const std::string many = frames > 1 ? std::to_string(frames) + " frames of " : "";
    return refuse("picture of " + many + size + " is past the limit of " + std::to_string(limits_.maxPixels) +
                  " pixels");
  }
  return true;
}

bool PictureBudget::admitsAnotherFrame(std::size_t frames) {
  // `frames` counts those already read, hence the strict test: with a limit of 3, 2 read admit a
  // third and 3 admit no more.
  if (frames < limits_.maxFrames) return true;
  return refuse("animation of more than " + std::to_string(limits_.maxFrames) + " frames");
}

bool PictureBudget::admitsScan(int scan) {
  if (scan <= limits_.maxJpegScans) return true;
  return refuse("JPEG of more than " + std::to_string(limits_.maxJpegScans) + " scans");
}

bool PictureBudget::inTime() {
  if (clock_->monotonicNow() < deadline_) return true;
  std::ostringstream why;
  why << "decoding took longer than " << limits_.maxSeconds << " s";
  return refuse(why.str());
}

void PictureBudget::fail(const std::string& why) {
  if (failure_.empty()) failure_ = why;
}

bool PictureBudget::refuse(std::string why) {
  if (failure_.empty()) failure_ = std::move(why);
  return false;
}

}  // namespace foundation
