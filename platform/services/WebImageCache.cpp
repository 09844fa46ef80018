/*
 * Keeps images in memory up to a cost limit, dropping the least recently used first, and keeps
 * their raw data as files in the caches folder. In memory, a map finds the entry and a list holds
 * the keys from newest to oldest use; map, list and total cost change together under one mutex.
 * The disk side has its own lock and no size limit here, and the two are joined only for the
 * question whether a key is held.
 */
#include "platform/services/WebImageCache.h"

#include "platform/foundation/FileManager.h"
#include "platform/foundation/Text.h"

namespace services {

using foundation::FileManager;

uikit::UIImagePtr WebImageMemoryCache::objectForKey(const std::string& key) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = entries_.find(key);
  if (it == entries_.end()) return nullptr;
  // Splicing moves the list node without copying it, so the iterator kept in the entry stays
  // valid.
  uses_.splice(uses_.begin(), uses_, it->second.use);
  return it->second.image;
}

void WebImageMemoryCache::setObject(const std::string& key, uikit::UIImagePtr image) {
  if (!image) return;
  std::lock_guard<std::mutex> lock(mutex_);
  // The old entry goes first, cost included; otherwise its cost would be counted twice and its key
  // listed twice.
  if (auto it = entries_.find(key); it != entries_.end()) {
    totalCost_ -= it->second.cost;
    uses_.erase(it->second.use);
    entries_.erase(it);
  }
  const std::int64_t cost = costOf(*image);
  uses_.push_front(key);
  entries_[key] = Entry{std::move(image), cost, uses_.begin()};
  totalCost_ += cost;
  trim();
}

// Expects the caller to hold the mutex. With a limit of 100 and costs 70, 20, 30 from newest to
// oldest, the total of 120 loses the 30 and stops at 90.
void WebImageMemoryCache::trim() {
  // The newest entry always stays, even when it alone is over the limit.
  while (totalCost_ > kMemoryCostLimitBytes && uses_.size() > 1) {
    auto it = entries_.find(uses_.back());
    totalCost_ -= it->second.cost;
    entries_.erase(it);
    uses_.pop_back();
  }
}

bool WebImageMemoryCache::containsObjectForKey(const std::string& key) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return entries_.count(key) != 0;
}

void WebImageMemoryCache::removeAllObjects() {
  std::lock_guard<std::mutex> lock(mutex_);
  entries_.clear();
  uses_.clear();
  totalCost_ = 0;
}

std::int64_t WebImageMemoryCache::totalCost() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return totalCost_;
}

std::int64_t WebImageMemoryCache::costOf(const uikit::UIImage& image) {
  // Widening before the multiplication keeps large pictures from overflowing int.
  std::int64_t cost = static_cast<std::int64_t>(image.pixelWidth()) * image.pixelHeight() * uikit::UIImage::kChannels;
  for (const auto& frame : image.images()) {
    // An image may list itself among its frames; counting it again would recurse without end.
    if (frame.get() != &image) cost += costOf(*frame);
  }
  return cost;
}

std::string WebImageDiskCache::path() {
  return FileManager::appendingPathComponent(FileManager::cachesDirectory(), kFolderName);
}

std::string WebImageDiskCache::filePath(const std::string& key) {
  return FileManager::appendingPathComponent(path(), foundation::Digest::md5(key));
}

std::optional<foundation::Data> WebImageDiskCache::dataForKey(const std::string& key) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return FileManager::contentsAtPath(filePath(key));
}

bool WebImageDiskCache::setData(const std::string& key, const foundation::Data& data) {
  std::lock_guard<std::mutex> lock(mutex_);
  // The folder is created before each write because removeAllObjects deletes it whole.
  if (!FileManager::createDirectoryAtPath(path())) return false;
  return FileManager::writeAtomically(filePath(key), data);
}

bool WebImageDiskCache::containsObjectForKey(const std::string& key) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return FileManager::fileExistsAtPath(filePath(key));
}

void WebImageDiskCache::removeAllObjects() {
  std::lock_guard<std::mutex> lock(mutex_);
  FileManager::removeItemAtPath(path());
}

std::int64_t WebImageDiskCache::totalCost() const {
  std::lock_guard<std::mutex> lock(mutex_);
  const std::string folder = path();
  return FileManager::fileExistsAtPath(folder) ? static_cast<std::int64_t>(FileManager::sizeAtPath(folder)) : 0;
}

bool WebImageCache::containsImageForKey(const std::string& key) const {
  // The disk is asked only when memory lacks the key. The two locks are taken in turn, so another
  // thread may change either store in between.
  return memory_.containsObjectForKey(key) || disk_.containsObjectForKey(key);
}

}  // namespace services
