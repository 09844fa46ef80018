#pragma once
// WebImageCache: the web-image loader's two caches under one key per URL.
// The memory cache keeps decoded images, each costing its bitmap's bytes,
// and drops the least recently used ones beyond kMemoryCostLimitBytes. The
// disk cache keeps the downloaded bytes, one file per key (named by the
// key's MD5) in a folder of the app's caches folder, each costing its size;
// it follows the current home folder. Its limits (WebImageDiskLimits) hold
// at every write: files older than the age limit go, then the oldest ones
// while the folder is past its size limit; a file larger than the whole
// size limit is not stored, and one past the age limit is never served. A
// file's age counts on the process clock from its write.
//
// Thread safety: every member may be called from any thread.

#include <cstdint>
#include <list>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "platform/foundation/Value.h"
#include "platform/uikit/UIImage.h"

namespace services {

class WebImageMemoryCache {
 public:
  // Decoded images are large; past this total the oldest ones go.
  static constexpr std::int64_t kMemoryCostLimitBytes = 128LL * 1024 * 1024;

  uikit::UIImagePtr objectForKey(const std::string& key);
  void setObject(const std::string& key, uikit::UIImagePtr image);
  bool containsObjectForKey(const std::string& key) const;
  void removeAllObjects();
  // Sum of the costs of the images held, in bytes.
  std::int64_t totalCost() const;

  static std::int64_t costOf(const uikit::UIImage& image);

 private:
  struct Entry {
    uikit::UIImagePtr image;
    std::int64_t cost = 0;
    std::list<std::string>::iterator use;
  };
  void trim();

  mutable std::mutex mutex_;
  std::map<std::string, Entry> entries_;
  std::list<std::string> uses_;  // front: most recently used
  std::int64_t totalCost_ = 0;
};

// How much the disk cache keeps, and for how long.
struct WebImageDiskLimits {
  static constexpr std::int64_t kDefaultCostLimitBytes = 100LL * 1024 * 1024;
  static constexpr double kDefaultMaxAgeSeconds = 7 * 24 * 3600.0;

  std::int64_t costLimitBytes = kDefaultCostLimitBytes;
  double maxAgeSeconds = kDefaultMaxAgeSeconds;
};

class WebImageDiskCache {
 public:
  static constexpr const char* kFolderName = "com.travellive.webimage";

  void setLimits(const WebImageDiskLimits& limits);
  WebImageDiskLimits limits() const;

  std::optional<foundation::Data> dataForKey(const std::string& key) const;
  bool setData(const std::string& key, const foundation::Data& data);
  bool containsObjectForKey(const std::string& key) const;
  void removeAllObjects();
  // Sum of the sizes of the stored files, in bytes.
  std::int64_t totalCost() const;

  // The folder, in the caches folder of the current home.
  static std::string path();

 private:
  static std::string filePath(const std::string& key);
  bool isExpired(const std::string& file) const;
  // Applies the limits to the folder; the caller holds the mutex.
  void trim() const;

  mutable std::mutex mutex_;
  WebImageDiskLimits limits_;
};

class WebImageCache {
 public:
  WebImageMemoryCache& memoryCache() { return memory_; }
  WebImageDiskCache& diskCache() { return disk_; }
  // In memory or on disk.
  bool containsImageForKey(const std::string& key) const;

 private:
  WebImageMemoryCache memory_;
  WebImageDiskCache disk_;
};

}  // namespace services
