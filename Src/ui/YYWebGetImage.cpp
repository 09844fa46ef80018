/*
 * Passes picture loads to the shared WebImageManager after turning each address into a URL. The
 * shorter set and download calls fill in defaults and end in the two "AndOptions" methods, which
 * are the ones that call the loader. There the caller's blocks are wrapped, so that loader events
 * pass through the two handle methods, which filter them before the caller hears of them. The
 * cache methods go straight to the loader's memory and disk caches.
 */
#include "Src/ui/YYWebGetImage.h"

#include <algorithm>

#include "Src/ui/AppFolders.h"

namespace {

using services::WebImageManager;

constexpr const char* kFileScheme = "file://";

// The block is moved into the wrapper, which keeps it for as long as the loader keeps the wrapper.
// A null block is wrapped as well; the null test is left to handlePercentWithBlock.
services::WebImageProgressBlock forwardPercent(YYWebGetImage::PercentBlock block) {
  return [block = std::move(block)](std::int64_t received, std::int64_t expected) {
    YYWebGetImage::handlePercentWithBlock(block, received, expected);
  };
}

// Drops the loader's last text argument, so a caller learns that a load failed but not why.
services::WebImageCompletionBlock forwardComplete(YYWebGetImage::CompleteBlock block) {
  return [block = std::move(block)](const uikit::UIImagePtr& image, const std::string& url,
                                    services::WebImageFromType from, services::WebImageStage stage,
                                    const std::string&) {
    YYWebGetImage::handleCompleteWithBlock(block, image, url, from, stage);
  };
}

}  // namespace

bool YYWebGetImage::isWebAddress(const std::string& address) {
  return address.rfind("http://", 0) == 0 || address.rfind("https://", 0) == 0;
}

std::optional<std::string> YYWebGetImage::getImageURL(const std::string& address) {
  if (address.empty()) return std::nullopt;
  if (isWebAddress(address)) return address;
  if (auto path = AppFolders::resolvedPathInside(address)) return kFileScheme + *path;
  return std::nullopt;
}

void YYWebGetImage::setImageWithImageView(const std::shared_ptr<uikit::UIImageView>& imageView,
                                          const std::string& url, const uikit::UIImagePtr& placeholder,
                                          bool isNeedFadeAnimation) {
  setImageWithImageViewAndCompleteBlock(imageView, url, placeholder, isNeedFadeAnimation, nullptr);
}

void YYWebGetImage::setImageWithImageViewAndCompleteBlock(const std::shared_ptr<uikit::UIImageView>& imageView,
                                                          const std::string& url,
                                                          const uikit::UIImagePtr& placeholder,
                                                          bool isNeedFadeAnimation, CompleteBlock completeBlock) {
  // The fade flag picks exactly one option; a caller who needs others calls the "AndOptions"
  // method directly.
  const unsigned options =
      isNeedFadeAnimation ? services::WebImageOptionSetImageWithFadeAnimation : services::WebImageOptionNone;
  setImageWithImageViewAndOptions(imageView, url, placeholder, options, nullptr, std::move(completeBlock));
}

void YYWebGetImage::setImageWithImageViewAndOptions(const std::shared_ptr<uikit::UIImageView>& imageView,
                                                    const std::string& url, const uikit::UIImagePtr& placeholder,
                                                    unsigned options, PercentBlock percentBlock,
                                                    CompleteBlock completeBlock) {
  // An address that gives no URL is still handed to the loader instead of ending the call here, so
  // the view and the placeholder reach it in either case.
  WebImageManager::sharedManager().setImageWithURL(imageView, getImageURL(url).value_or(""), placeholder, options,
                                                   forwardPercent(std::move(percentBlock)),
                                                   forwardComplete(std::move(completeBlock)));
}

void YYWebGetImage::downloadImageWithURL(const std::string& url, CompleteBlock completeBlock) {
  downloadImageWithURLAndOptions(url, services::WebImageOptionNone, nullptr, std::move(completeBlock));
}

void YYWebGetImage::downloadImageWithURLAndPercentBlock(const std::string& url, PercentBlock percentBlock,
                                                        CompleteBlock completeBlock) {
  downloadImageWithURLAndOptions(url, services::WebImageOptionNone, std::move(percentBlock),
                                 std::move(completeBlock));
}

void YYWebGetImage::downloadImageWithURLAndOptions(const std::string& url, unsigned options,
                                                   PercentBlock percentBlock, CompleteBlock completeBlock) {
  // The same hand-over without an image view: the picture reaches the caller only through the
  // completion block.
  WebImageManager::sharedManager().requestImageWithURL(getImageURL(url).value_or(""), options,
                                                       forwardPercent(std::move(percentBlock)),
                                                       forwardComplete(std::move(completeBlock)));
}

bool YYWebGetImage::theImageIsInCache(const std::string& url) {
  auto& manager = WebImageManager::sharedManager();
  return manager.cache().containsImageForKey(WebImageManager::cacheKeyForURL(url));
}

// The two flags are independent; with both false nothing is removed.
void YYWebGetImage::removeCacheIsNeedMemory(bool isNeedMemory, bool isNeedDisk) {
  auto& cache = WebImageManager::sharedManager().cache();
  if (isNeedMemory) cache.memoryCache().removeAllObjects();
  if (isNeedDisk) cache.diskCache().removeAllObjects();
}

std::int64_t YYWebGetImage::getCacheCostIsNeedMemory(bool isNeedMemory, bool isNeedDisk) {
  auto& cache = WebImageManager::sharedManager().cache();
  // A cache that is not chosen is not asked for its cost and adds 0.
  return (isNeedMemory ? cache.memoryCache().totalCost() : 0) + (isNeedDisk ? cache.diskCache().totalCost() : 0);
}

void YYWebGetImage::handlePercentWithBlock(const PercentBlock& block, std::int64_t receivedSize,
                                           std::int64_t expectedSize) {
  // Sizes below 1 are skipped, which also rules out a division by zero. The block therefore never
  // hears 0 percent, and hears nothing while the expected size is unknown.
  if (receivedSize < 1 || expectedSize < 1 || !block) return;
  // The casts come before the division, as whole numbers would give 0 until the end: 250 of 1000
  // gives 0.25. Receiving 1200 of 1000 is cut to 1.
  block(std::min(static_cast<float>(receivedSize) / static_cast<float>(expectedSize), 1.0f));
}

void YYWebGetImage::handleCompleteWithBlock(const CompleteBlock& block, const uikit::UIImagePtr& image,
                                            const std::string& url, services::WebImageFromType from,
                                            services::WebImageStage stage) {
  // Any other stage ends here without a call, so a caller must not count on this block to clean up
  // after a load that was cancelled.
  if (stage != services::WebImageStage::Finished || !block) return;
  // Success is read from the image alone, so a finished load without one reports false along with
  // a null image.
  block(image, image != nullptr, from, url);
}
