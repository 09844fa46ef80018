/*
 * Runs a diagnosis as a chain of asynchronous steps: the kit's run ends in netDiagnosisDidEnd,
 * which fetches an upload token, uploads the test picture, records the outcome in the kit's log
 * and hands that log to the block. The kit object doubles as the run's identity: each reply
 * compares the service it captured with netDiagnoService_ and drops out once a later start has
 * replaced it.
 */
#include "Src/live/streaming/NetworkQualityManager.h"

#include "Src/core/AFNetGetData.h"
#include "Src/ui/SysFun.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DispatchQueue.h"

namespace {

// The clock's monotonic reading: the diagnosis's length, whatever the wall time does.
long long monotonicMilliseconds() { return static_cast<long long>(foundation::Clock::monotonic() * 1000); }

}  // namespace

void NetworkQualityManager::startNetDiagnosisWithDomain(const std::string& domain, Block completeBlock) {
  netDiagnoService_ = std::make_shared<services::NetDiagnoService>(
      kAppCode, kAppName, SysFun::handleTheIntVersionToString(kAppVersion), kUserID, "", domain, "", "", "", "",
      settings_.diagnosis);
  block_ = std::move(completeBlock);
  // The delegate is weak, so the kit does not keep the manager alive; the manager must itself be
  // owned by a shared_ptr, or weak_from_this() is empty.
  netDiagnoService_->setDelegate(weak_from_this(), foundation::DispatchQueue::main());
  netDiagnoService_->startNetDiagnosis();
}

void NetworkQualityManager::netDiagnosisDidEnd(const std::string&) {
  auto service = netDiagnoService_;
  AFNetGetData::sharedInstance().startGet(
      settings_.uploadTokenURL, true,
      lifeline_.bind(this, [this, service](const AFNetGetData::Task&, const foundation::Value& reply, bool success,
                                           const AFNetGetData::ErrorPtr&) {
        // A newer run replaced this one: its own end carries on.
        if (netDiagnoService_ != service) return;
        // A failed fetch passes an empty token on instead of ending here, because only the
        // upload's reply leads to finish().
        uploadToQiNiu(success ? reply["uptoken"].stringValue() : "");
      }));
}

void NetworkQualityManager::uploadToQiNiu(const std::string& token) {
  long long start = monotonicMilliseconds();
  std::string path = foundation::Bundle::pathForResource(kPictureName, kPictureType);
  // Without a bundle path the bare name "land_bg.png" is tried, so the upload still gives an
  // outcome to report.
  if (path.empty()) path = std::string(kPictureName) + "." + kPictureType;
  uploadManager_ = std::make_unique<services::TokenUploadManager>(settings_.uploadURL);
  auto service = netDiagnoService_;
  uploadManager_->putFile(path, "", token,
                          lifeline_.bind(this, [this, service, start](const services::UploadResponseInfo& info,
                                                                      const std::string&, const foundation::Value&) {
                            if (netDiagnoService_ != service || !service) return;
                            std::string step;
                            if (!info.isOK()) {
                              step = std::string("七牛云上传:失败\n文件大小:") + kPictureSizeText +
                                     "\n失败原因:" + info.error + "\n\n\n";
                            } else {
                              long long elapsed = monotonicMilliseconds() - start;
                              step = std::string("七牛云上传:成功\n文件大小:") + kPictureSizeText +
                                     "\n所用时间:" + std::to_string(elapsed) + " ms\n\n\n";
                            }
                            service->recordStepInfo(step);
                            finish();
                          }));
}

void NetworkQualityManager::finish() {
  // The log is read without a null check: the upload's reply has just found netDiagnoService_
  // equal to its own non-null service.
  if (block_) block_(netDiagnoService_->getLog());
}
