#pragma once
// WebImageManager: the web-image loader. It fetches a picture by URL (http,
// https or file) from its memory cache, then its disk cache, then the
// network, decodes it (PNG, JPEG with its EXIF orientation, GIF with all
// its frames) and keeps it in both caches under the URL's cache key. Image
// views get a setter that shows a placeholder first and the picture when it
// arrives; a newer request for the same image view cancels the older one, so
// a late answer never replaces a newer picture.
//
// Callbacks: progress (received and expected bytes) only for network
// fetches, never going down; completion (image or nil, URL, source, stage,
// error text) exactly once per request with stage Finished, or Cancelled
// when the request was cancelled first. Both run on the main queue; a
// picture found in the memory cache completes at once, inside the call.
//
// Thread safety: main thread only. The fetches run on the manager's own HTTP
// worker, which only downloads; files, the disk cache and every fetched
// picture are read and decoded on the manager's decoding queue, several at
// once, so a costly picture holds neither another's download nor its
// decode. Both report through the main queue. Every decode, on every road,
// meets the manager's picture limits, its time up to the last converted
// pixel included. Destroying the manager waits for the decodes running and
// drops the rest: no decode outlives it, and its requests then never
// complete.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/net/HttpSession.h"
#include "platform/services/webimage/DecodeQueue.h"
#include "platform/services/webimage/WebImageCache.h"
#include "platform/uikit/UIImageView.h"

namespace services {

// Where a picture came from.
enum class WebImageFromType { None = 0, MemoryCacheFast = 1, MemoryCache = 2, DiskCache = 3, Remote = 4 };
// The call's place in the request: progress calls come first, the last call
// is Finished or Cancelled.
enum class WebImageStage { Progress = 0, Cancelled = 1, Finished = 2 };

enum WebImageOptions : unsigned {
  WebImageOptionNone = 0,
  // The image view fades the fetched picture in (not one from memory).
  WebImageOptionSetImageWithFadeAnimation = 1u << 0,
};

using WebImageProgressBlock = std::function<void(std::int64_t receivedSize, std::int64_t expectedSize)>;
using WebImageCompletionBlock = std::function<void(const uikit::UIImagePtr& image, const std::string& url,
                                                   WebImageFromType from, WebImageStage stage,
                                                   const std::string& error)>;

// One request; cancelling it stops its fetch and makes its completion report
// Cancelled.
class WebImageOperation {
 public:
  void cancel();
  bool isCancelled() const { return cancelled_; }
  bool isFinished() const { return finished_; }

 private:
  friend class WebImageManager;
  bool cancelled_ = false;
  bool finished_ = false;
  net::HttpSession* session_ = nullptr;
  std::shared_ptr<net::HttpTask> task_;
};
using WebImageOperationPtr = std::shared_ptr<WebImageOperation>;

class WebImageManager {
 public:
  // Seconds the image view takes to fade a fetched picture in.
  static constexpr double kFadeDurationSeconds = 0.2;
  static constexpr double kConnectTimeoutSeconds = 15.0;
  static constexpr double kRequestTimeoutSeconds = 60.0;
  // A picture's bytes, far above any photo or cover the app shows: a larger
  // answer stops at this many bytes and fails, nothing of it kept.
  static constexpr std::int64_t kMaxPictureBytes = 10 * 1024 * 1024;
  // Pictures decoded at once: a costly one (up to the decoder's time limit)
  // leaves the others theirs.
  static constexpr std::size_t kDecodeWorkers = 4;

  static WebImageManager& sharedManager();
  // The transfer limits of the shared manager.
  static net::HttpSessionOptions defaultOptions();

  // `pictureLimits`: what each of its decodes may cost, and the clock their
  // time is read on; the decoder's own limits unless given.
  explicit WebImageManager(net::HttpSessionOptions options, foundation::PictureLimits pictureLimits = {});
  WebImageManager(const WebImageManager&) = delete;
  WebImageManager& operator=(const WebImageManager&) = delete;

  WebImageCache& cache() { return cache_; }
  // The URL's text: one picture per URL.
  static std::string cacheKeyForURL(const std::string& url);

  WebImageOperationPtr requestImageWithURL(const std::string& url, unsigned options, WebImageProgressBlock progress,
                                           WebImageCompletionBlock completion);

  // The image view shows `placeholder` now and the picture once it arrives
  // (faded in with WebImageOptionSetImageWithFadeAnimation); a failed fetch
  // leaves the placeholder. Replaces the view's earlier request.
  void setImageWithURL(const std::shared_ptr<uikit::UIImageView>& imageView, const std::string& url,
                       const uikit::UIImagePtr& placeholder, unsigned options, WebImageProgressBlock progress,
                       WebImageCompletionBlock completion);
  // Cancels the image view's running request, if any.
  void cancelCurrentImageRequest(const uikit::UIImageView* imageView);

  // Decodes fetched bytes within `limits`: every frame of a GIF (nil past
  // its limits), else the picture.
  static uikit::UIImagePtr decode(const foundation::Data& data, const foundation::PictureLimits& limits = {});

 private:
  struct ViewRequest {
    std::weak_ptr<uikit::UIImageView> view;
    WebImageOperationPtr operation;
  };

  void fetchFromNetwork(const std::string& url, const std::string& key, const WebImageOperationPtr& operation,
                        WebImageProgressBlock progress, WebImageCompletionBlock completion);
  // Runs `work` on the main queue while this manager lives; dropped after.
  void onMainQueue(std::function<void()> work);
  static void finish(const WebImageOperationPtr& operation, const WebImageCompletionBlock& completion,
                     const uikit::UIImagePtr& image, const std::string& url, WebImageFromType from,
                     const std::string& error);
  // Forgets requests of image views that are gone.
  void pruneViewRequests();

  const foundation::PictureLimits pictureLimits_;
  // Expires with the manager: work it sent to the main queue checks it first.
  std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
  std::map<const uikit::UIImageView*, ViewRequest> viewRequests_;
  // Declared in this order so each goes before what it uses: the session's
  // last completions still reach the decoding queue, whose work still reads
  // the cache until it has stopped.
  WebImageCache cache_;
  DecodeQueue decodeQueue_;
  net::HttpSession session_;
};

}  // namespace services
