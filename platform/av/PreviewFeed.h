#pragma once
// PreviewFeed: carries the pictures the camera stand-in takes to the
// session's preview view on the main thread. Only the newest picture waits
// and at most one main-thread hop is queued at a time, so a busy main
// thread sees fewer pictures instead of a growing queue; while no view
// exists or a picture still waits, the capture side is told not to make
// another. Pictures are also spaced in time: converting every captured frame
// for the preview costs the capture thread time it needs for encoding, and a
// preview needs far fewer pictures than the published stream.
//
// Thread safety: view() on the main thread only; the rest from any thread.

#include <chrono>
#include <memory>
#include <mutex>

#include "platform/uikit/UIImageView.h"

namespace av {

class PreviewFeed : public std::enable_shared_from_this<PreviewFeed> {
 public:
  // Most pictures a second the preview shows.
  static constexpr double kMaxPicturesPerSecond = 10;

  // The preview view, made on first use with `frame`.
  std::shared_ptr<uikit::UIImageView> view(const uikit::CGRect& frame);
  // Whether a new picture would be shown: a view exists, none waits and the
  // last one is old enough.
  bool wantsPicture() const;
  // Shows `picture` on the next main-thread hop; nullptr blanks the view.
  void show(std::shared_ptr<uikit::UIImage> picture);

 private:
  void showWaiting();

  mutable std::mutex mutex_;
  std::weak_ptr<uikit::UIImageView> view_;
  std::shared_ptr<uikit::UIImage> waiting_;
  bool hopQueued_ = false;
  std::chrono::steady_clock::time_point lastPictureAt_;
};

}  // namespace av
