#pragma once
// LiveVideoVC: the screen on which a host is live. It shows the camera
// preview of its publisher (PLCameraMyManager) under the room overlay with
// the room chat, turns every publisher state into a tip and, for the states
// the room hears about, into the room chat's system message, runs a network
// diagnosis when the publisher reports a poor network, and ends the
// broadcast with "closeLive" followed by the end-of-live card.
//
// The screen's buttons (share, camera, flash, stop) lie over the room's
// lower right; the room chat ends a button gap above them, so no row of a
// full chat runs under a button.
//
// Ending (handleWhenGoBack) happens once per screen, whichever way it comes
// (the stop button, the publisher's cellular stop, the session's command,
// log-out): a second call does nothing, so the server hears one "closeLive"
// (CloseLiveRequest retries it in the background when it fails).
//
// Made from its interface file by the dispatcher, which sets liveObj (with a
// room and a stream) before the view loads. Its network diagnosis targets the
// publish host of the live's own stream description.
//
// Thread safety: main thread only; publisher states posted on other threads
// are handed to the main thread first.

#include <memory>
#include <string>

#include "Src/core/DestinationScreens.h"
#include "Src/live/streaming/NetworkQualityManager.h"
#include "Src/live/streaming/PLCameraMyManager.h"
#include "Src/live/room/LiveContainerView.h"
#include "Src/live/screens/LiveCompleteView.h"
#include "Src/live/screens/LiveVideoSettings.h"
#include "Src/ui/BaseViewController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"

class LiveVideoVC : public BaseViewController, public HostLiveScreen {
 public:
  static constexpr const char* kStopAlertTitle = "确定结束直播";
  static constexpr const char* kStopAlertCancel = "取消";
  static constexpr const char* kStopAlertConfirm = "确定";
  static constexpr long kStopAlertConfirmIndex = 1;
  // The state the room chat turns into its live-over system message.
  static constexpr int kStateLiveOver = 50;
  static constexpr const char* kReportModule = "Live";
  static constexpr const char* kReportAction = "qiniuReport";
  // Layout of the screen's own controls.
  static constexpr double kButtonSide = 40;
  static constexpr double kButtonGap = 8;
  static constexpr double kButtonsBottomMargin = 56;
  // Space between the overlay's lowest badge and the publisher tip.
  static constexpr double kTipsGap = 8;
  static constexpr double kTipsHeight = 24;
  static constexpr double kTipsFontSize = 14;

  explicit LiveVideoVC(LiveVideoSettings settings = {}) : settings_(std::move(settings)) {}
  ~LiveVideoVC() override;

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

  // HostLiveScreen: ends the broadcast (once).
  void handleWhenGoBack() override;
  void pLCameraManagerSessionStateChange(const foundation::Notification& notification);
  void checkNetworkQuality();
  // Shows the end-of-live card with the accepted "closeLive" reply.
  void showCompleteViewWithInfo(const foundation::Value& info);

  // Actions of the interface file.
  void stop();
  void light(uikit::UIButton& sender);
  void cameraChange();
  void share();

  // The tip for a publisher state; nullptr leaves the tip as it is.
  static const char* tipForState(int state);
  // Whether the room chat hears of a publisher state.
  static bool isPassedToRoom(int state);

  // Outlets.
  uikit::UIViewPtr liveShowView;
  std::shared_ptr<LiveContainerView> liveContainerView;
  std::shared_ptr<uikit::UILabel> tipsLabel;
  std::shared_ptr<uikit::UIButton> stopBtn;
  std::shared_ptr<uikit::UIButton> lightBtn;
  std::shared_ptr<uikit::UIButton> cameraChangeBtn;
  std::shared_ptr<uikit::UIButton> shareBtn;

  std::shared_ptr<PLCameraMyManager> plCameraManager;
  std::shared_ptr<NetworkQualityManager> networkQualityManager;
  std::shared_ptr<LiveCompleteView> liveCompleteView;

 private:
  void handleState(int state);
  void placeTipsBelowBadges();
  void layoutButtons();
  // Ends the room chat above the buttons (see the header).
  void placeChatAboveButtons();
  std::shared_ptr<uikit::UIButton> makeButton(const std::string& title, std::function<void(LiveVideoVC&, uikit::UIButton&)> action);
  // The streaming service's publish host of this live's stream.
  std::string publishHost() const;
  void leave();

  const LiveVideoSettings settings_;
  std::shared_ptr<foundation::NotificationCenter::ObserverToken> stateObserver_;
  bool hasEnded_ = false;
};
