/*
 * Keeps web images at two levels, decoded pictures in memory and downloaded bytes in a folder. In
 * memory, entries_ finds a picture, uses_ orders the same keys by use, and totalCost_ stays equal
 * to the sum of the entries' costs. On disk the folder is the only record, and the files' write
 * times give both age and order. Each cache has its own mutex, which its trim expects to be held
 * already.
 */
#include "platform/services/webimage/WebImageCache.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <vector>

#include "platform/foundation/Clock.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Text.h"

namespace services {
namespace {

// File times as seconds since 1970, the process clock's scale.
std::filesystem::file_time_type fileTimeAt(double seconds) {
  const auto sinceEpoch = std::chrono::duration_cast<std::chrono::system_clock::duration>(
      std::chrono::duration<double>(seconds));
  return std::filesystem::file_time_type::clock::from_sys(std::chrono::system_clock::time_point(sinceEpoch));
}

double secondsAt(std::filesystem::file_time_type time) {
  const auto system = std::filesystem::file_time_type::clock::to_sys(time);
  return std::chrono::duration<double>(system.time_since_epoch()).count();
}

}  // namespace

using foundation::FileManager;

uikit::UIImagePtr WebImageMemoryCache::objectForKey(const std::string& key) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = entries_.find(key);
  if (it == entries_.end()) return nullptr;
  // splice moves the node without invalidating iterators, so the entry's stored position stays
  // good.
  uses_.splice(uses_.begin(), uses_, it->second.use);
  return it->second.image;
}

void WebImageMemoryCache::setObject(const std::string& key, uikit::UIImagePtr image) {
  if (!image) return;
  std::lock_guard<std::mutex> lock(mutex_);
  // The old entry leaves all three records first; otherwise its cost would be counted twice and
  // its key would stand in uses_ twice.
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

void WebImageMemoryCache::trim() {
  // The newest entry always stays, even when it alone is over the limit.
  while (totalCost_ > kMemoryCostLimitBytes && uses_.size() > 1) {
    // The lookup can't miss, since both containers hold the same keys. With 60, 50 and 40 MiB from
    // oldest to newest, the total of 150 is over 128, so the 60 goes and 90 stays.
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
  // Widened before multiplying, so that a large picture can't overflow int.
  std::int64_t cost = static_cast<std::int64_t>(image.pixelWidth()) * image.pixelHeight() * uikit::UIImage::kChannels;
  for (const auto& frame : image.images()) {
    // An image listed among its own frames is skipped; counting it would recurse without end.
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

void WebImageDiskCache::setLimits(const WebImageDiskLimits& limits) {
  std::lock_guard<std::mutex> lock(mutex_);
  limits_ = limits;
  // Lowered limits take effect at once rather than at the next write.
  trim();
}

WebImageDiskLimits WebImageDiskCache::limits() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return limits_;
}

std::optional<foundation::Data> WebImageDiskCache::dataForKey(const std::string& key) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const std::string file = filePath(key);
  // A missing file doesn't count as expired, because reading its time fails; the read below then
  // settles the result. Reading leaves the write time alone, so eviction goes by age and not by
  // use.
  if (isExpired(file)) {
    FileManager::removeItemAtPath(file);
    return std::nullopt;
  }
  return FileManager::contentsAtPath(file);
}

bool WebImageDiskCache::setData(const std::string& key, const foundation::Data& data) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Refused before writing: as the newest file it would make trim delete the older ones first and
  // then the file itself.
  if (static_cast<std::int64_t>(data.size()) > limits_.costLimitBytes) return false;
  if (!FileManager::createDirectoryAtPath(path())) return false;
  const std::string file = filePath(key);
  if (!FileManager::writeAtomically(file, data)) return false;
  // Stamped with the process clock, which the age limit reads.
  std::error_code error;
  // Must come before trim, which sorts by this time. If stamping fails, the file keeps the time
  // the file system gave it.
  std::filesystem::last_write_time(file, fileTimeAt(foundation::Clock::current()), error);
  trim();
  return true;
}

bool WebImageDiskCache::isExpired(const std::string& file) const {
  std::error_code error;
  const auto written = std::filesystem::last_write_time(file, error);
  return !error && foundation::Clock::current() - secondsAt(written) > limits_.maxAgeSeconds;
}

void WebImageDiskCache::trim() const {
  struct Kept {
    std::string file;
    double written;
    std::int64_t size;
  };
  std::vector<Kept> kept;
  std::int64_t total = 0;
  std::error_code error;
  // A folder that doesn't exist sets the error and gives an empty range, so there is nothing to
  // trim.
  for (const auto& entry : std::filesystem::directory_iterator(path(), error)) {
    const std::string file = entry.path().string();
    if (isExpired(file)) {
      FileManager::removeItemAtPath(file);
      continue;
    }
    const auto size = static_cast<std::int64_t>(entry.file_size(error));
    kept.push_back({file, secondsAt(entry.last_write_time(error)), size});
    total += size;
  }
  // Oldest first. With a limit of 100 and sizes 50, 40 and 30 in that order, the total is 120;
  // removing the 50 leaves 70 and the loop stops.
  std::sort(kept.begin(), kept.end(), [](const Kept& a, const Kept& b) { return a.written < b.written; });
  for (const Kept& oldest : kept) {
    if (total <= limits_.costLimitBytes) break;
    FileManager::removeItemAtPath(oldest.file);
    total -= oldest.size;
  }
}

bool WebImageDiskCache::containsObjectForKey(const std::string& key) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return FileManager::fileExistsAtPath(filePath(key));
}

void WebImageDiskCache::removeAllObjects() {
  std::lock_guard<std::mutex> lock(mutex_);
  // The folder itself goes too; setData creates it again before each write.
  FileManager::removeItemAtPath(path());
}

std::int64_t WebImageDiskCache::totalCost() const {
  std::lock_guard<std::mutex> lock(mutex_);
  const std::string folder = path();
  return FileManager::fileExistsAtPath(folder) ? static_cast<std::int64_t>(FileManager::sizeAtPath(folder)) : 0;
}

bool WebImageCache::containsImageForKey(const std::string& key) const {
  // A memory hit spares the disk lookup. The two locks are taken one after the other, never
  // together.
  return memory_.containsObjectForKey(key) || disk_.containsObjectForKey(key);
}

}  // namespace services
