#pragma once
// The one check every picture decoder meets its limits through: the sides
// and pixels of its frames (asked before their memory is taken), a JPEG's
// scans, and the time since the decode began. The first limit passed is kept
// as the reason the picture failed.
//
// Thread safety: one decode's own object; not shared.

#include <chrono>
#include <cstddef>
#include <string>

#include "platform/foundation/PictureDecoder.h"

namespace foundation {

class PictureBudget {
 public:
  // The decode's time starts now.
  explicit PictureBudget(const PictureLimits& limits);

  // True when `frames` frames of width x height pixels keep within the sides
  // and the pixels of all frames together.
  bool admitsFrames(int width, int height, std::size_t frames);
  // True while another frame may follow the `frames` read so far.
  bool admitsAnotherFrame(std::size_t frames);
  bool admitsScan(int scan);
  // True until the decode has run past its time.
  bool inTime();
  // Records a decoder's own failure (broken bytes) unless a limit came first.
  void fail(const std::string& why);

  const PictureLimits& limits() const { return limits_; }
  // Why the picture failed; empty while it has not.
  const std::string& failure() const { return failure_; }

 private:
  bool refuse(std::string why);

  const PictureLimits limits_;
  const std::chrono::steady_clock::time_point deadline_;
  std::string failure_;
};

}  // namespace foundation
