/*
 * Finds the picture for a URL in memory, in a file, on disk or on the network, and fills the
 * caches on the way. A memory hit completes inside the call; otherwise the decoding queue reads
 * and decodes, the HTTP worker downloads if needed and hands the bytes back to the decoding queue,
 * and finish runs on the main queue. finish calls a request's completion at most once. For image
 * views, setImageWithURL also keeps the current request of each view in viewRequests_, so that a
 * new one cancels the old.
 */
#include "platform/services/webimage/WebImageManager.h"

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/PictureDecoder.h"
#include "platform/foundation/SingleInstances.h"

namespace services {

namespace {

constexpr const char* kFileScheme = "file://";
constexpr const char* kNotAnImage = "the bytes are not an image";
constexpr const char* kBadURL = "no URL";
constexpr const char* kDecodeThreadName = "webimage-decode";

// rfind from position 0 can match only at the start, which makes these prefix tests; case counts.
bool isFileURL(const std::string& url) { return url.rfind(kFileScheme, 0) == 0; }
bool isWebURL(const std::string& url) { return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0; }

}  // namespace

// Raises the flag and stops a running transfer, but doesn't call the completion; finish does that
// later, with the stage Cancelled. Before fetchFromNetwork has set session_ and task_ there is no
// transfer to stop, and the flag alone does the work.
void WebImageOperation::cancel() {
  if (cancelled_ || finished_) return;
  cancelled_ = true;
  if (session_ && task_) session_->cancel(task_);
}

WebImageManager& WebImageManager::sharedManager() {
  // Lives for the process: its HTTP worker must outlive every request.
  static auto* manager = new WebImageManager(defaultOptions());
  // A fresh process holds no picture in memory; the disk cache lives in the home.
  foundation::SingleInstances::use(foundation::SingleInstances::Layer::Services,
                                   [] { manager->cache().memoryCache().removeAllObjects(); });
  return *manager;
}

net::HttpSessionOptions WebImageManager::defaultOptions() {
  net::HttpSessionOptions options;
  options.connectTimeoutSeconds = kConnectTimeoutSeconds;
  options.requestTimeoutSeconds = kRequestTimeoutSeconds;
  options.maxReplyBytes = kMaxPictureBytes;
  return options;
}

WebImageManager::WebImageManager(net::HttpSessionOptions options, foundation::PictureLimits pictureLimits)
    : pictureLimits_(std::move(pictureLimits)),
      decodeQueue_(kDecodeThreadName, kDecodeWorkers),
      session_(std::move(options)) {}

// The weak reference to lifetime_ is tested when the block runs, so work may use the manager's
// members. If the manager is gone by then, the work is dropped, and with it any completion it
// would have called.
void WebImageManager::onMainQueue(std::function<void()> work) {
  foundation::DispatchQueue::main()->async([alive = std::weak_ptr<int>(lifetime_), work = std::move(work)] {
    if (!alive.expired()) work();
  });
}

std::string WebImageManager::cacheKeyForURL(const std::string& url) { return url; }

uikit::UIImagePtr WebImageManager::decode(const foundation::Data& data, const foundation::PictureLimits& limits) {
  // A GIF past the animation limits is refused whole, not shown as its first frame.
  if (foundation::pictureFormat(data) == foundation::PictureFormat::GIF) {
    return uikit::UIImage::animatedImageWithGIFData(data, limits);
  }
  return uikit::UIImage::imageWithData(data, 1, limits);
}

void WebImageManager::finish(const WebImageOperationPtr& operation, const WebImageCompletionBlock& completion,
                             const uikit::UIImagePtr& image, const std::string& url, WebImageFromType from,
                             const std::string& error) {
  if (operation->finished_) return;
  // Set before the completion runs, so that a cancel made from inside it does nothing.
  operation->finished_ = true;
  operation->task_.reset();
  if (!completion) return;
  // A cancelled request reports no image, even if one was passed in.
  if (operation->cancelled_) {
    completion(nullptr, url, WebImageFromType::None, WebImageStage::Cancelled, "cancelled");
  } else {
    completion(image, url, from, WebImageStage::Finished, error);
  }
}

WebImageOperationPtr WebImageManager::requestImageWithURL(const std::string& url, unsigned /*options*/,
                                                          WebImageProgressBlock progress,
                                                          WebImageCompletionBlock completion) {
  auto operation = std::make_shared<WebImageOperation>();
  // Ends the request through the main queue, since its callers include the decoding thread.
  auto later = [this, operation, completion, url](uikit::UIImagePtr image, WebImageFromType from, std::string error) {
    onMainQueue([=] { finish(operation, completion, image, url, from, error); });
  };
  if (!isWebURL(url) && !isFileURL(url)) {
    later(nullptr, WebImageFromType::None, kBadURL);
    return operation;
  }
  const std::string key = cacheKeyForURL(url);
  if (auto image = cache_.memoryCache().objectForKey(key)) {
    // The completion runs before the caller has its operation back; setImageWithURL allows for
    // that.
    finish(operation, completion, image, url, WebImageFromType::MemoryCacheFast, "");
    return operation;
  }
  // Files and the disk cache are read and decoded on the manager's decoding
  // queue, as downloads are: a large picture never holds the caller's (main)
  // thread. The queue is the manager's own and stops before its cache goes.
  decodeQueue_.async([this, url, key, operation, progress = std::move(progress), completion, later]() mutable {
    if (isFileURL(url)) {
      auto data = foundation::FileManager::contentsAtPath(url.substr(std::string(kFileScheme).size()));
      auto image = data ? decode(*data, pictureLimits_) : nullptr;
      later(image, WebImageFromType::Remote, image ? "" : (data ? kNotAnImage : "no such file"));
      return;
    }
    auto data = cache_.diskCache().dataForKey(key);
    // Cached bytes that no longer decode give a null image, which leads to a download just as a
    // miss does.
    uikit::UIImagePtr image = data ? decode(*data, pictureLimits_) : nullptr;
    // Back to the main queue, where the rest of the request's state is handled: finish and
    // fetchFromNetwork both change the operation.
    onMainQueue([=, this, progress = std::move(progress)]() mutable {
      // finish reports a cancelled request as Cancelled.
      if (operation->isCancelled()) return finish(operation, completion, nullptr, url, WebImageFromType::None, "");
      if (!image) return fetchFromNetwork(url, key, operation, std::move(progress), completion);
      cache_.memoryCache().setObject(key, image);
      finish(operation, completion, image, url, WebImageFromType::DiskCache, "");
    });
  });
  return operation;
}

void WebImageManager::fetchFromNetwork(const std::string& url, const std::string& key,
                                       const WebImageOperationPtr& operation, WebImageProgressBlock progress,
                                       WebImageCompletionBlock completion) {
  net::HttpSession::Progress onProgress;
  if (progress) {
    onProgress = [operation, progress](std::int64_t received, std::int64_t expected) {
      foundation::DispatchQueue::main()->async([=] {
        // Tested when the block runs and not when it is posted, so no progress follows a cancel or
        // the completion.
        if (!operation->isCancelled() && !operation->isFinished()) progress(received, expected);
      });
    };
  }
  operation->session_ = &session_;
  // The worker may answer before task_ is assigned. That does no harm: finish is posted to the
  // main queue, where this method is running, so it clears task_ only after the assignment.
  operation->task_ = session_.get(
      url,
      [this, operation, completion, url, key](std::shared_ptr<net::HttpTask>, const net::HttpResult& result) {
        if (!result.ok()) {
          // Copied because the posted block outlives the callback's reference to the result. If
          // the request was cancelled, finish reports that instead of this text.
          const std::string error = result.errorDescription;
          return onMainQueue([=] { finish(operation, completion, nullptr, url, WebImageFromType::Remote, error); });
        }
        // The HTTP worker only downloads: the bytes go to the decoding queue.
        foundation::Data fetched(result.body.begin(), result.body.end());
        decodeQueue_.async([this, operation, completion, url, key, bytes = std::move(fetched)]() mutable {
          uikit::UIImagePtr image = decode(bytes, pictureLimits_);
          // The bytes move on to the disk cache.
          onMainQueue([=, this, bytes = std::move(bytes)] {
            // Only bytes that decoded are stored, so a reply that is no picture, such as an error
            // page, never enters the caches. A request cancelled meanwhile stores nothing either.
            if (image && !operation->isCancelled()) {
              cache_.memoryCache().setObject(key, image);
              cache_.diskCache().setData(key, bytes);
            }
            finish(operation, completion, image, url, WebImageFromType::Remote, image ? "" : kNotAnImage);
          });
        });
      },
      std::move(onProgress));
}

void WebImageManager::setImageWithURL(const std::shared_ptr<uikit::UIImageView>& imageView, const std::string& url,
                                      const uikit::UIImagePtr& placeholder, unsigned options,
                                      WebImageProgressBlock progress, WebImageCompletionBlock completion) {
  if (!imageView) return;
  pruneViewRequests();
  // Comes before the new request is recorded, because both use the view's address as their key.
  // The old request then completes without an image and can't overwrite the placeholder or the new
  // picture.
  cancelCurrentImageRequest(imageView.get());
  imageView->setImage(placeholder);
  // The completion must know its own operation, which exists only once requestImageWithURL
  // returns; the slot is filled afterwards. During a memory hit it is still null.
  auto slot = std::make_shared<WebImageOperationPtr>();
  // Weak, so a running request doesn't keep the view alive. If the view is gone, the caller's
  // completion is still called.
  std::weak_ptr<uikit::UIImageView> weakView = imageView;
  auto operation = requestImageWithURL(
      url, options, std::move(progress),
      [this, weakView, slot, options, completion](const uikit::UIImagePtr& image, const std::string& imageURL,
                                                   WebImageFromType from, WebImageStage stage,
                                                   const std::string& error) {
        auto view = weakView.lock();
        if (view && image && stage == WebImageStage::Finished) {
          view->setImage(image);
          const bool fade = (options & WebImageOptionSetImageWithFadeAnimation) && from != WebImageFromType::MemoryCacheFast;
          if (fade) {
            // The fade ends at the view's own alpha: a view at 0.8 drops to 0 and returns to 0.8,
            // not to 1.
            const double alpha = view->alpha();
            view->setAlpha(0);
            uikit::UIView::animateWithDuration(kFadeDurationSeconds, [view, alpha] { view->setAlpha(alpha); });
          }
        }
        // The record is erased only if it is still this request's own. A cancelled request
        // completes late, when a newer one may already hold the view's place.
        if (auto it = viewRequests_.find(view.get()); view && it != viewRequests_.end() && it->second.operation == *slot) {
          viewRequests_.erase(it);
        }
        if (completion) completion(image, imageURL, from, stage, error);
      });
  *slot = operation;
  // A request that finished inside the call is not recorded, since its completion has already run
  // and would not erase the record.
  if (!operation->isFinished()) viewRequests_[imageView.get()] = ViewRequest{weakView, operation};
}

void WebImageManager::cancelCurrentImageRequest(const uikit::UIImageView* imageView) {
  auto it = viewRequests_.find(imageView);
  if (it == viewRequests_.end()) return;
  // Copied out first, because erasing the record drops its reference to the operation.
  auto operation = it->second.operation;
  viewRequests_.erase(it);
  operation->cancel();
}

// Records are keyed by raw address, which a new view may reuse after the old one is destroyed; the
// weak reference exposes such leftovers. Only the record goes: the request of a vanished view runs
// on and still fills the caches.
void WebImageManager::pruneViewRequests() {
  std::erase_if(viewRequests_, [](const auto& entry) {
    return entry.second.view.expired() || entry.second.operation->isFinished();
  });
}

}  // namespace services
