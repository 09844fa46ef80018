#pragma once
// MHandle: the app-wide helper for what belongs to no screen: the one user
// card every list shows when a user is tapped, the red dot for unread system
// messages on the home live-list tab (refreshed 0.25 s after each activation
// of the app), the app's default share object and a short-sound player.
//
// The red dot follows the account that asked: an answer that arrives after
// that account logged out (or another logged in) changes nothing, and a
// failed request leaves the dot as it was.
//
// Thread safety: main thread only.

#include <memory>
#include <string>

#include "Src/core/HomeScreen.h"
#include "Src/core/data/ShareInfoObj.h"
#include "platform/av/AVAudioPlayer.h"
#include "platform/foundation/Lifeline.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/UIView.h"

class MHandle : public std::enable_shared_from_this<MHandle> {
 public:
  static constexpr double kBecomeActiveDelay = 0.25;
  static constexpr const char* kRedDotModule = "Index";
  static constexpr const char* kRedDotAction = "haveNewSysmsg";
  static constexpr const char* kHaveNewMsgKey = "have_new_msg";
  static constexpr const char* kDefaultSoundType = "mp3";
  static constexpr const char* kShareTitle =
      "探索发现不一样的地球文明，体验不同国家的人文风情。漫拓旅行（Rovalo）不仅仅是直播，更有数百名在地达人与你互动交流，讲述真实的生活状态，点击观看24小时直播";
  static constexpr const char* kShareSinaTitle =
      "#漫拓旅行# 世界那么大，旅行体验不一样的生活方式。不修图、不夸张、不误导，Rovalo旅行达人带你看看真实的世界。#全球旅行直播# @漫拓旅行Rovalo @漫拓直播";
  static constexpr const char* kShareContent = "漫拓旅行（Rovalo）直播";
  static constexpr const char* kShareLocalImage = "shareImage_180.png";
  static constexpr const char* kShareURL = "https://www.rovalo.com/";

  // The one helper, created on first use (SharedInstance).
  static std::shared_ptr<MHandle> sharedInstance();

  MHandle();
  ~MHandle();
  MHandle(const MHandle&) = delete;
  MHandle& operator=(const MHandle&) = delete;

  void handleWhenApplicationDidBecomeActive();
  // Refreshes the live-list tab's red dot.
  void getSystemMessageHasNew();
  // A new default share object on each call.
  std::shared_ptr<ShareInfoObj> getShareObj() const;
  // Plays the sound resource `name`.`type` ("mp3" when the type is empty)
  // once, in the ambient category (it follows the silent switch), stopping
  // the sound played before. A missing resource plays nothing.
  void playSound(const std::string& name, const std::string& type);

  // The one user card (travel::destination::personCenterView(), whose nib the
  // people screens register); null while none is registered.
  uikit::UIViewPtr personCenterView;
  std::shared_ptr<av::AVAudioPlayer> soundMusicPlayer;

 private:
  void observeActivations();

  std::shared_ptr<foundation::NotificationCenter::ObserverToken> activationObserver_;
  foundation::Lifeline lifeline_;  // the delayed refresh
};
