#pragma once
// YYWebGetImage: the app's one entry to the web-image loader. It turns the
// app's picture addresses into URLs, sets image views from them with a
// placeholder and an optional fade-in, downloads pictures, and answers and
// clears the loader's caches.
//
// Addresses: one that begins with "http://" or "https://" is a web picture.
// Any other non-empty address is a local file, taken only when it resolves
// inside the app's own folders (AppFolders); an empty address or a file
// outside them gives no URL, and a load of it fails. So a page, a reply or a
// message can never make the app read an arbitrary file.
//
// Callbacks: progress only with a known size, as min(received / expected,
// 1); completion once, when the load has finished (not when it is replaced
// or cancelled), with success exactly when an image came. Both on the main
// thread; a picture in the memory cache completes at once.
//
// Thread safety: main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/services/webimage/WebImageManager.h"
#include "platform/uikit/UIImageView.h"

class YYWebGetImage {
 public:
  using PercentBlock = std::function<void(float percent)>;
  using CompleteBlock = std::function<void(const uikit::UIImagePtr& image, bool success,
                                           services::WebImageFromType from, const std::string& url)>;

  // The URL of a picture address (see the header comment), or nullopt.
  static std::optional<std::string> getImageURL(const std::string& address);
  // True for the two web schemes.
  static bool isWebAddress(const std::string& address);

  static void setImageWithImageView(const std::shared_ptr<uikit::UIImageView>& imageView, const std::string& url,
                                    const uikit::UIImagePtr& placeholder, bool isNeedFadeAnimation);
  static void setImageWithImageViewAndCompleteBlock(const std::shared_ptr<uikit::UIImageView>& imageView,
                                                    const std::string& url, const uikit::UIImagePtr& placeholder,
                                                    bool isNeedFadeAnimation, CompleteBlock completeBlock);
  static void setImageWithImageViewAndOptions(const std::shared_ptr<uikit::UIImageView>& imageView,
                                              const std::string& url, const uikit::UIImagePtr& placeholder,
                                              unsigned options, PercentBlock percentBlock,
                                              CompleteBlock completeBlock);

  static void downloadImageWithURL(const std::string& url, CompleteBlock completeBlock);
  static void downloadImageWithURLAndPercentBlock(const std::string& url, PercentBlock percentBlock,
                                                  CompleteBlock completeBlock);
  static void downloadImageWithURLAndOptions(const std::string& url, unsigned options, PercentBlock percentBlock,
                                             CompleteBlock completeBlock);

  // Whether the loader's cache (memory or disk) holds the address.
  static bool theImageIsInCache(const std::string& url);
  static void removeCacheIsNeedMemory(bool isNeedMemory, bool isNeedDisk);
  // Total cost in bytes of the chosen caches (0 when none is chosen).
  static std::int64_t getCacheCostIsNeedMemory(bool isNeedMemory, bool isNeedDisk);

  static void handlePercentWithBlock(const PercentBlock& block, std::int64_t receivedSize, std::int64_t expectedSize);
  static void handleCompleteWithBlock(const CompleteBlock& block, const uikit::UIImagePtr& image,
                                      const std::string& url, services::WebImageFromType from,
                                      services::WebImageStage stage);
};
