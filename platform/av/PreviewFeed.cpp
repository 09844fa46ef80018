/*
 * Hands pictures from the capturing side to an image view on the main queue. show() overwrites the
 * single waiting slot and queues showWaiting() unless a hop is already queued; showWaiting()
 * empties the slot into the view. The view is held weakly, so it lives only while someone else
 * keeps it.
 */
#include "platform/av/PreviewFeed.h"

#include <utility>

#include "platform/foundation/DispatchQueue.h"

namespace av {

std::shared_ptr<uikit::UIImageView> PreviewFeed::view(const uikit::CGRect& frame) {
  std::lock_guard lock(mutex_);
  auto view = view_.lock();
  if (!view) {
    view = std::make_shared<uikit::UIImageView>(frame);
    // The picture fills the view, cropped at its edges, as a camera preview.
    view->setContentMode(uikit::UIViewContentMode::ScaleAspectFill);
    view->setClipsToBounds(true);
    view_ = view;
  }
  return view;
}

bool PreviewFeed::wantsPicture() const {
  std::lock_guard lock(mutex_);
  const auto spacing = std::chrono::duration<double>(1.0 / kMaxPicturesPerSecond);
  return !hopQueued_ && !view_.expired() && std::chrono::steady_clock::now() - lastPictureAt_ >= spacing;
}

void PreviewFeed::show(std::shared_ptr<uikit::UIImage> picture) {
  std::lock_guard lock(mutex_);
  // Blanking leaves the time alone, so it does not delay the next real picture.
  if (picture) lastPictureAt_ = std::chrono::steady_clock::now();
  waiting_ = std::move(picture);
  if (std::exchange(hopQueued_, true)) return;
  foundation::DispatchQueue::main()->async([self = shared_from_this()] { self->showWaiting(); });
}

void PreviewFeed::showWaiting() {
  std::shared_ptr<uikit::UIImageView> target;
  std::shared_ptr<uikit::UIImage> picture;
  {
    std::lock_guard lock(mutex_);
    // Cleared under the lock that empties the slot, so a later show() queues a new hop.
    hopQueued_ = false;
    picture = std::move(waiting_);
    target = view_.lock();
  }
  if (target) target->setImage(std::move(picture));
}

}  // namespace av
