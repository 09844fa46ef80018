#pragma once
// The one check every picture decoder meets its limits through: the sides
// and pixels of its frames (asked before their memory is taken), a JPEG's
// scans, and the time since the decode began, on the limits' clock. The
// first limit passed is kept as the reason the picture failed.
//
// Thread safety: one decode's own object; not shared.

#include <cstddef>
#include <memory>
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
  // True until the decode has run past its time. Each call reads the clock.
  bool inTime();
  // Records a decoder's own failure (broken bytes) unless a limit came first.
  void fail(const std::string& why);

  const PictureLimits& limits() const { return limits_; }
  // Why the picture failed; empty while it has not.
  const std::string& failure() const { return failure_; }

 private:
  bool refuse(std::string why);

  const PictureLimits limits_;
  const std::shared_ptr<const Clock> clock_;
  const double deadline_;  // on the clock's monotonic reading
  std::string failure_;
};

}  // namespace foundation
