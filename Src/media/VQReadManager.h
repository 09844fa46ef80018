#pragma once
// VQReadManager: plays the voice messages of a chat table. A tap on a voice
// row starts its clip, a second tap on the same row stops it, a tap on
// another row switches to that clip. The first play of a clip marks its
// message "isPlayed" in the messaging engine's store; the proximity sensor is
// on while a clip plays; the table is redrawn whenever a row's playing state
// changes. A received clip that failed to download is fetched again (with
// the toast "正在下载语音，稍后点击") instead of played.
//
// A clip's end clears the mark of the row whose clip it was, unless that row
// has been started again since. A 1-second watch timer catches a clip that
// stopped without its end; it stops when no row plays.
//
// Thread safety: main thread only.

#include <cstdint>
#include <memory>

#include "Src/media/VoiceMessageRow.h"
#include "Src/ui/Ticker.h"
#include "engine/client/VQClient.h"
#include "platform/foundation/Lifeline.h"
#include "platform/uikit/UITableView.h"

class VQReadManager : public std::enable_shared_from_this<VQReadManager> {
 public:
  static constexpr int kVoiceBodyType = 5;
  static constexpr double kWatchIntervalSeconds = 1.0;
  static constexpr const char* kDownloadingToast = "正在下载语音，稍后点击";
  static constexpr const char* kIsPlayedKey = "isPlayed";
  // Download states of a received clip.
  static constexpr int kDownloading = 0;
  static constexpr int kDownloadFailed = 2;

  // The one player of the app, over the app's engine client.
  static std::shared_ptr<VQReadManager> sharedInstance();
  explicit VQReadManager(std::shared_ptr<vqsdk::VQClient> client);
  ~VQReadManager();
  VQReadManager(const VQReadManager&) = delete;
  VQReadManager& operator=(const VQReadManager&) = delete;

  void playVoiceMessageWithMessageModel(const VoiceMessageRowPtr& model,
                                        const std::shared_ptr<uikit::UITableView>& tableView);
  void handleWhenStopPlay();
  void startTimer();
  void endTimer();
  void resetToDefault();

  VoiceMessageRowPtr currentPlayMessageModel;
  VoiceMessageRowPtr lastPlayMessageModel;
  std::shared_ptr<uikit::UITableView> tableView;
  travel::Ticker myTimer;

 private:
  static bool isSameRow(const VoiceMessageRowPtr& a, const VoiceMessageRowPtr& b);
  // False (after the toast and, when it failed, a new download) for a
  // received clip that is not on the device.
  bool clipIsReady(const VoiceMessageRow& model);
  void markPlayedInStore(VoiceMessageRow& model);
  void reloadTable();

  std::shared_ptr<vqsdk::VQClient> client_;
  // Counts started clips, so the end of an older clip leaves a newer one be.
  std::uint64_t playSerial_ = 0;
  foundation::Lifeline lifeline_;  // the clips' ends and the watch timer
};
