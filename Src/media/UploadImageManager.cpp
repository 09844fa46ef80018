/*
 * Sends pictures through a form upload client and turns the stored path in each reply into a
 * readable address. A single upload starts in startUploadTheImage and ends in one of two handlers;
 * a failure may arm a timer that starts it again. A batch is a loop of uploadTheMultiImageToServer
 * and its handlers, steered by currentUploadIndex_, with reports queued on the main queue.
 * endTheUpload clears the callbacks and sets the end marks, which later replies and steps check.
 * Starting needs a manager owned by a shared_ptr, because the upload callbacks take shared
 * ownership of it.
 */
#include "Src/media/UploadImageManager.h"

#include <cmath>
#include <cstdio>

#include "Src/media/RootNavToast.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Text.h"

namespace {

constexpr std::size_t kKeyRandomBytes = 8;

// Clock seconds become whole milliseconds with the fraction cut off: 1.5 gives 1500.
std::int64_t currentMilliseconds() {
  return static_cast<std::int64_t>(foundation::Clock::current() * 1000.0);
}

std::string randomHex(std::size_t bytes) {
  static const char kHex[] = "0123456789abcdef";
  std::string hex;
  for (std::uint8_t byte : foundation::SecureRandom::bytes(bytes)) {
    // High half first, two digits per byte: 0xA7 gives "a7", and 8 bytes give 16 digits.
    hex += kHex[byte >> 4];
    hex += kHex[byte & 0xF];
  }
  return hex;
}

bool isPlainPathCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' || c == '.' ||
         c == '_' || c == '-' || c == '~';
}

}  // namespace

UploadImageManager::UploadImageManager(const UploadImageSettings& settings) : settings_(settings) {}

// endTheUpload can run here because it does not use shared_from_this, which is no longer usable in
// a destructor.
UploadImageManager::~UploadImageManager() { endTheUpload(); }

std::shared_ptr<UploadImageManager> UploadImageManager::initWithImage(uikit::UIImagePtr image, bool needWait,
                                                                      bool isNeedReUploadWhenFailed, bool isAutoStart,
                                                                      Block block,
                                                                      const UploadImageSettings& settings) {
  auto manager = std::make_shared<UploadImageManager>(settings);
  manager->uploadImage_ = std::move(image);
  manager->block_ = std::move(block);
  manager->isNeed_ = isNeedReUploadWhenFailed;
  manager->needWait_ = needWait;
  // Starting comes last, since it checks the picture and the callback and reads the wait flag set
  // above. Without isAutoStart the caller starts the upload itself.
  if (isAutoStart) manager->startUploadTheImage();
  return manager;
}

std::shared_ptr<UploadImageManager> UploadImageManager::initWithMultiPhotoObjsArray(
    std::vector<MultiPhotoObjPtr> items, bool needWait, MultiBlock block, const UploadImageSettings& settings) {
  auto manager = std::make_shared<UploadImageManager>(settings);
  manager->uploadImagesArray_ = std::move(items);
  manager->multiBlock_ = std::move(block);
  manager->needWait_ = needWait;
  manager->startUploadTheMultiImage();
  return manager;
}

services::FormUploadConfig UploadImageManager::clientConfig() const {
  services::FormUploadConfig config;
  config.bucket = settings_.upload.bucket;
  config.formPasscode = settings_.upload.formPasscode;
  config.policyValiditySeconds = settings_.upload.policyValiditySeconds;
  config.formAPI = settings_.upload.formAPI;
  config.retries = settings_.upload.retries;
  config.http.noDataTimeoutSeconds = settings_.upload.noDataTimeoutSeconds;
  config.http.requestTimeoutSeconds = settings_.upload.requestTimeoutSeconds;
  return config;
}

std::string UploadImageManager::saveKey(const std::string& folder, std::int32_t index) {
  const std::string stamp = std::to_string(currentMilliseconds()) + "_" + randomHex(kKeyRandomBytes);
  // A negative index means a single upload and adds no prefix; index 3 gives "3_" before the time.
  const std::string prefix = index >= 0 ? std::to_string(index) + "_" : "";
  return "/" + folder + "/iOS/" + prefix + stamp + ".jpg";
}

std::string UploadImageManager::addressForStoredPath(const std::string& baseURL, const std::string& storedPath) {
  // One leading slash is required, because the path is appended directly to the base address. A
  // second slash is refused, as "//name/x" can be read as naming a host.
  if (storedPath.size() < 2 || storedPath[0] != '/' || storedPath[1] == '/') return "";
  if (storedPath.find("..") != std::string::npos) return "";
  for (char c : storedPath) {
    // The allowed set leaves out "%", "?", "#", ":" and "@", so a path cannot bring in escapes, a
    // query, a fragment or a user part.
    if (!isPlainPathCharacter(c)) return "";
  }
  return baseURL + storedPath;
}

std::string UploadImageManager::resultSource(const std::string& address, std::int64_t originalBytes,
                                             const uikit::UIImage& image) {
  char dimensions[128];
  // "%f" prints six decimals, and the division below drops part kilobytes: 204800 bytes at 640 by
  // 480 give "address|200|640.000000|480.000000|jpg".
  std::snprintf(dimensions, sizeof dimensions, "%f|%f", image.size().width, image.size().height);
  return address + "|" + std::to_string(originalBytes / 1024) + "|" + dimensions + "|" + kResultType;
}

void UploadImageManager::startUploadTheImage() {
  if (!uploadImage_ || !block_) {
    if (block_) block_(false, "");
    return;
  }
  client_ = std::make_unique<services::FormUploadClient>(clientConfig());
  isUploading_ = true;
  // Drops a retry still waiting, so a start by hand does not lead to a second upload when the
  // timer would have fired.
  uploadImageTimer_.stop();
  if (needWait_) waitSign_.ask();
  auto self = shared_from_this();
  client_->uploadImage(
      *uploadImage_, saveKey(settings_.folderName), [self](const foundation::Value& reply) { self->handleSingleSuccess(reply); },
      [self](const std::string&) { self->handleSingleFailure(); });
}

void UploadImageManager::handleSingleSuccess(const foundation::Value& reply) {
  isUploading_ = false;
  waitSign_.giveBack();
  client_.reset();
  const std::string address = addressForStoredPath(settings_.storageBaseURL, reply["url"].stringValue());
  if (address.empty()) {
    // A reply without a usable address counts as a failed attempt and can be retried like one.
    handleSingleFailure();
    return;
  }
  // The callback is taken out of the member before it runs, so it is called once even if it ends
  // or restarts this manager.
  Block block = std::move(block_);
  block_ = nullptr;
  if (block) block(true, address);
}

void UploadImageManager::handleSingleFailure() {
  isUploading_ = false;
  waitSign_.giveBack();
  client_.reset();
  if (!block_) return;  // ended meanwhile
  // retriesUsed_ counts repeats, not attempts: a limit of 2 allows 3 uploads in all. It is not
  // reset by a new start.
  if (isNeed_ && retriesUsed_ < settings_.maxRetries) {
    ++retriesUsed_;
    travel::RootNavToast::show(kRetryToast);
    // The timer does not keep the manager: releasing a manager ends its upload.
    uploadImageTimer_.startOnce(settings_.retryDelaySeconds,
                                lifeline_.bind(this, [this](foundation::Timer&) { startUploadTheImage(); }));
    return;
  }
  Block block = std::move(block_);
  block_ = nullptr;
  block(false, "");
}

void UploadImageManager::endTheUpload() {
  uploadImageTimer_.stop();
  waitSign_.giveBack();
  maskedWaitSign_.giveBack();
  // Empty callbacks are what keep late replies silent: the single failure handler returns on one,
  // and the single success handler and the queued batch reports check theirs before calling.
  block_ = nullptr;
  multiBlock_ = nullptr;
  isNeed_ = false;
  ended_ = true;
  currentUploadIndex_ = kEndedIndex;
}

void UploadImageManager::startUploadTheMultiImage() {
  if (uploadImagesArray_.empty() || !multiBlock_) {
    // An empty list is reported as finished at once, on the caller's own stack, and not through
    // the main queue.
    if (multiBlock_) multiBlock_(true, hasSuccessUploadSrcArray_, hasSuccessArray_, hasFailedArray_);
    return;
  }
  auto self = shared_from_this();
  foundation::DispatchQueue::main()->async([self] {
    // The end mark is checked when this task runs, because endTheUpload may have come after it was
    // queued and the wait view would then stay up.
    if (self->needWait_ && !self->ended_) self->maskedWaitSign_.ask();
  });
  foundation::DispatchQueue::global()->async([self] {
    self->isUploading_ = true;
    // An end that came first keeps its mark: the step below then stops.
    if (!self->ended_) self->currentUploadIndex_ = 0;
    self->hasSuccessUploadSrcArray_.clear();
    self->hasSuccessArray_.clear();
    self->hasFailedArray_.clear();
    self->uploadTheMultiImageToServer();
  });
}

void UploadImageManager::uploadTheMultiImageToServer() {
  // Takes one step of the batch. The index is read once, so the checks and the item below agree
  // even if endTheUpload changes it meanwhile.
  const std::int32_t index = currentUploadIndex_;
  if (ended_ || index == kEndedIndex) {
    isUploading_ = false;
    auto self = shared_from_this();
    // Queued on the main queue, since the first step runs on the global one.
    foundation::DispatchQueue::main()->async([self] { self->maskedWaitSign_.giveBack(); });
    return;
  }
  // An index past the last item means each item has been uploaded or given up, so the batch is
  // finished.
  if (index < 0 || static_cast<std::size_t>(index) >= uploadImagesArray_.size()) {
    isUploading_ = false;
    postMultiReport(true);
    return;
  }
  MultiPhotoObjPtr item = uploadImagesArray_[static_cast<std::size_t>(index)];
  auto self = shared_from_this();
  if (!item || !item->displayLargeImage) {
    // Nothing to upload: the attempt fails as a refused upload would.
    foundation::DispatchQueue::main()->async([self, item] { self->handleMultiFailure(item); });
    return;
  }
  client_ = std::make_unique<services::FormUploadClient>(clientConfig());
  client_->uploadImage(
      *item->displayLargeImage, saveKey(settings_.folderName, index),
      [self, item](const foundation::Value& reply) { self->handleMultiSuccess(item, reply); },
      [self, item](const std::string&) { self->handleMultiFailure(item); });
}

void UploadImageManager::handleMultiSuccess(const MultiPhotoObjPtr& item, const foundation::Value& reply) {
  const std::string address = addressForStoredPath(settings_.storageBaseURL, reply["url"].stringValue());
  if (address.empty()) {
    handleMultiFailure(item);
    return;
  }
  client_.reset();
  const std::string source = resultSource(address, item->originalImageSize, *item->displayLargeImage);
  hasSuccessUploadSrcArray_.push_back(source);
  item->uploadSuccessSrc = source;
  hasSuccessArray_.push_back(item);
  // The end mark must not be counted up: -10 would become -9 and no longer match kEndedIndex.
  if (currentUploadIndex_ != kEndedIndex) ++currentUploadIndex_;
  // An item that failed once and then succeeded must not stay in the failed list.
  std::erase(hasFailedArray_, item);
  uploadTheMultiImageToServer();
  postMultiReport(false);
}

void UploadImageManager::handleMultiFailure(const MultiPhotoObjPtr& item) {
  client_.reset();
  // The failed list doubles as the attempt counter. A first failure adds the item and leaves the
  // index, so the next step tries it again; a second one finds it there and moves on. Item 1
  // failing twice thus takes the index from 1 to 2 and stays listed as failed.
  if (std::find(hasFailedArray_.begin(), hasFailedArray_.end(), item) != hasFailedArray_.end()) {
    if (currentUploadIndex_ != kEndedIndex) ++currentUploadIndex_;
    postMultiReport(false);
  } else {
    hasFailedArray_.push_back(item);
  }
  uploadTheMultiImageToServer();
}

void UploadImageManager::postMultiReport(bool finished) {
  auto self = shared_from_this();
  foundation::DispatchQueue::main()->async([self, finished] {
    // Checked when the task runs, so a report queued before endTheUpload is dropped. The lists are
    // also read at that time and may already hold later results.
    if (!self->multiBlock_) return;
    if (finished) self->maskedWaitSign_.giveBack();
    // Works on a copy, because the callback may call endTheUpload, which empties the member while
    // the call is still running.
    MultiBlock block = self->multiBlock_;
    block(finished, self->hasSuccessUploadSrcArray_, self->hasSuccessArray_, self->hasFailedArray_);
  });
}
