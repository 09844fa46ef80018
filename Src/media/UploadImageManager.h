#pragma once
// UploadImageManager: puts pictures into the cloud object store and hands
// back the address under which each can be read.
//
// Single path: one picture, optionally with the shared wait view; with
// retries asked for, a failed attempt is tried again after the retry delay
// (with the toast "上传图片失败,2秒后自动重试"), at most the settings' number
// of retries. The completion is called once, on the main thread, with the
// final outcome: (true, address) or (false, "").
//
// Multi path: a list of photo items one after another on their display
// pictures, each tried at most twice, with a progress report after each item
// and a final report; each uploaded item gets its result source
// "address|kilobytes|width|height|jpg". The final report hides the wait view.
//
// Every attempt has a new save key: the folder, "iOS", the time in
// milliseconds and a random part, so uploads in the same millisecond, by one
// user or two, never share a key. The address is the storage base address
// followed by the stored path, which must be a plain path on that host.
// endTheUpload stops everything; nothing is reported afterwards, also not
// for an upload ended before its first step.
//
// Thread safety: main thread, except the multi path's first step, which
// runs on the global queue.

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Src/media/MultiPhotoObj.h"
#include "Src/media/UploadImageSettings.h"
#include "Src/ui/Ticker.h"
#include "Src/ui/WaitSign.h"
#include "platform/foundation/Lifeline.h"
#include "platform/services/upload/FormUploadClient.h"
#include "platform/uikit/UIImage.h"

class UploadImageManager : public std::enable_shared_from_this<UploadImageManager> {
 public:
  static constexpr const char* kRetryToast = "上传图片失败,2秒后自动重试";
  static constexpr std::int32_t kEndedIndex = -10;
  static constexpr const char* kResultType = "jpg";

  using Block = std::function<void(bool success, const std::string& address)>;
  using MultiBlock = std::function<void(bool finished, const std::vector<std::string>& sources,
                                        const std::vector<MultiPhotoObjPtr>& uploaded,
                                        const std::vector<MultiPhotoObjPtr>& failed)>;

  static std::shared_ptr<UploadImageManager> initWithImage(
      uikit::UIImagePtr image, bool needWait, bool isNeedReUploadWhenFailed, bool isAutoStart, Block block,
      const UploadImageSettings& settings = UploadImageSettings::defaults());
  static std::shared_ptr<UploadImageManager> initWithMultiPhotoObjsArray(
      std::vector<MultiPhotoObjPtr> items, bool needWait, MultiBlock block,
      const UploadImageSettings& settings = UploadImageSettings::defaults());
  ~UploadImageManager();
  UploadImageManager(const UploadImageManager&) = delete;
  UploadImageManager& operator=(const UploadImageManager&) = delete;

  void startUploadTheImage();
  void endTheUpload();
  void startUploadTheMultiImage();
  void uploadTheMultiImageToServer();

  bool isUploading() const { return isUploading_; }
  std::int32_t currentUploadIndex() const { return currentUploadIndex_; }

  // The address of a stored path; empty when the path is not a plain
  // absolute path (it could name another host or leave the folder).
  static std::string addressForStoredPath(const std::string& baseURL, const std::string& storedPath);
  // "%@|%lld|%f|%f|%@".
  static std::string resultSource(const std::string& address, std::int64_t originalBytes, const uikit::UIImage& image);
  // "/<folder>/iOS/<ms>_<random>.jpg"; with an index "/<folder>/iOS/<index>_<ms>_<random>.jpg".
  static std::string saveKey(const std::string& folder, std::int32_t index = -1);

  explicit UploadImageManager(const UploadImageSettings& settings);

 private:
  services::FormUploadConfig clientConfig() const;
  void handleSingleSuccess(const foundation::Value& reply);
  void handleSingleFailure();
  void handleMultiSuccess(const MultiPhotoObjPtr& item, const foundation::Value& reply);
  void handleMultiFailure(const MultiPhotoObjPtr& item);
  void postMultiReport(bool finished);

  const UploadImageSettings settings_;
  uikit::UIImagePtr uploadImage_;
  Block block_;
  bool isNeed_ = false;
  bool needWait_ = false;
  // The wait view held while a single upload runs, and (with the mask)
  // while a batch runs.
  WaitSign waitSign_;
  WaitSign maskedWaitSign_{true};
  std::atomic<bool> isUploading_{false};
  travel::Ticker uploadImageTimer_;
  int retriesUsed_ = 0;
  std::unique_ptr<services::FormUploadClient> client_;

  std::atomic<std::int32_t> currentUploadIndex_{0};
  std::atomic<bool> ended_{false};
  MultiBlock multiBlock_;
  std::vector<MultiPhotoObjPtr> uploadImagesArray_;
  std::vector<std::string> hasSuccessUploadSrcArray_;
  std::vector<MultiPhotoObjPtr> hasSuccessArray_;
  std::vector<MultiPhotoObjPtr> hasFailedArray_;
  foundation::Lifeline lifeline_;  // the retry timer
};
