#pragma once
// NetworkQualityManager: the text report a room sends when its live suffers
// from the network. It runs the network-diagnosis kit against a streaming
// host, then times a test upload of the picture "land_bg.png" from the app's
// resources to the cloud store under a freshly fetched upload token, writes
// the upload's outcome into the kit's log, and hands the whole log to the
// caller's block (on the main thread), once per run.
//
// The upload step, written exactly so:
//   "七牛云上传:成功\n文件大小:457KB\n所用时间:<ms> ms\n\n\n"
//   "七牛云上传:失败\n文件大小:457KB\n失败原因:<error>\n\n\n"
//
// Thread safety: main thread only.

#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/Lifeline.h"
#include "platform/services/diagnosis/NetDiagnoService.h"
#include "platform/services/upload/TokenUploadManager.h"

struct NetworkQualitySettings {
  // The cloud store's public upload-token endpoint and its upload address.
  std::string uploadTokenURL = "https://uptoken.travellive.app/uptoken";
  std::string uploadURL = "https://upload.travellive.app/";
  services::NetDiagnoSettings diagnosis;
};

class NetworkQualityManager : public services::NetDiagnoServiceDelegate,
                              public std::enable_shared_from_this<NetworkQualityManager> {
 public:
  using Block = std::function<void(const std::string& log)>;

  // What the kit is told about the run.
  static constexpr const char* kAppCode = "QNNetTest";
  static constexpr const char* kAppName = "网络诊断";
  static constexpr int kAppVersion = 101;
  static constexpr const char* kUserID = "Qiniu";
  // The test picture and its size as the report writes it.
  static constexpr const char* kPictureName = "land_bg";
  static constexpr const char* kPictureType = "png";
  static constexpr const char* kPictureSizeText = "457KB";

  explicit NetworkQualityManager(NetworkQualitySettings settings = {}) : settings_(std::move(settings)) {}

  // Starts a run; a second start replaces the kit and the block.
  void startNetDiagnosisWithDomain(const std::string& domain, Block completeBlock);
  // The timed upload (token empty when fetching it failed).
  void uploadToQiNiu(const std::string& token);

  const std::shared_ptr<services::NetDiagnoService>& netDiagnoService() const { return netDiagnoService_; }

  // Kit delegate.
  void netDiagnosisDidEnd(const std::string& allLogInfo) override;

 private:
  void finish();

  const NetworkQualitySettings settings_;
  std::shared_ptr<services::NetDiagnoService> netDiagnoService_;
  Block block_;
  std::unique_ptr<services::TokenUploadManager> uploadManager_;
  foundation::Lifeline lifeline_;  // the token request's and upload's answers
};
