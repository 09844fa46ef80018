#pragma once
// VelqMyObj: the app's one contact with the messaging engine outside a
// room's chat. It starts the engine with the app's application key, logs
// the engine in and out for the login session (it is the app's
// MessagingSession), follows the engine's automatic login, forwards the
// app's background and foreground transitions, writes the push options
// (nickname, no-disturb), reacts when the account logs in on another device
// (it asks once, then logs the app out: to log in again is a new log-in on
// the login screen) and hands the administrators' command messages to
// VelqCmdMsgManager. It also offers conversation-list, black-list, group,
// sound and local-notification helpers over the engine.
//
// Engine log-ins, log-outs and push-option writes run one at a time, in the
// order they were asked for, on a serial queue of their own: a log-in asked for after a
// log-out starts only once the log-out has finished, and a log-out whose
// push-token unbinding fails is still finished (without unbinding), so the
// next account never logs in on the previous account's engine session. A
// refused log-in with retry tries again 3 s later while the app login
// lasts; a newer chain replaces an older one and a log-out ends it.
//
// Thread safety: main thread only, except where a member says otherwise.
// Blocking engine calls run on the session queue or the global queue; every
// block, toast, alert and notification is delivered on the main thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Src/core/MessagingSession.h"
#include "Src/live/session/LiveSessionSettings.h"
#include "Src/ui/Ticker.h"
#include "engine/client/VQChatManagerDelegate.h"
#include "engine/client/VQClient.h"
#include "engine/client/VQContactManagerDelegate.h"
#include "engine/client/VQConversation.h"
#include "engine/client/VQGroupManagerDelegate.h"
#include "platform/av/AVAudioPlayer.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Lifeline.h"
#include "platform/foundation/NotificationCenter.h"

class VelqMyObj : public MessagingSession,
                  public vqsdk::VQClientDelegate,
                  public vqsdk::VQChatManagerDelegate,
                  public vqsdk::VQGroupManagerDelegate,
                  public vqsdk::VQContactManagerDelegate,
                  public std::enable_shared_from_this<VelqMyObj> {
 public:
  // The glue's own notification: object true after an engine log-in,
  // false after an engine log-out.
  static constexpr const char* kLoginStateChangeNotification = "loginStateChange";
  static constexpr double kLoginRetryDelaySeconds = 3.0;
  static constexpr double kSoundIntervalSeconds = 10.0;
  static constexpr double kLocalNotificationIntervalSeconds = 1.0;
  // The new-message sound: a file of the app's resources.
  static constexpr const char* kNewMessageSoundName = "new_message";
  static constexpr const char* kNewMessageSoundType = "wav";
  static constexpr const char* kLocalNotificationTitle = "新消息";
  static constexpr const char* kLocalNotificationAction = "打开";
  static constexpr std::int32_t kToastLocation = 2;
  static constexpr std::int32_t kPushDisplayStyle = 0;
  static constexpr const char* kLoginElsewhereTitle = "提示";
  static constexpr const char* kLoginElsewhereMessage = "你的账号已在其他地方登录";
  static constexpr const char* kLoginAgainButton = "重新登录";
  static constexpr const char* kAcknowledgeButton = "知道了";
  // Conversation conventions.
  static constexpr const char* kOfficialPrefix = "officaltype";
  static constexpr const char* kOfficialTimeStampKey = "OfficalTimeStamp";
  static constexpr const char* kTopTimeKey = "topTime";

  using BoolBlock = std::function<void(bool success)>;
  using GroupBlock = std::function<void(vqsdk::VQGroupPtr group, bool success)>;

  // The app's instance over the shared engine client, created (and started)
  // on first use and installed as the app's MessagingSession.
  static std::shared_ptr<VelqMyObj> sharedInstance();

  // The network type (0 none, 1 cellular, 2 Wi-Fi) the glue checks before
  // server calls.
  using NetworkTypeSource = std::function<int()>;

  // A glue over `client`, whose engine start() begins with `options`; the
  // network type comes from the app's HTTP transport unless given.
  VelqMyObj(std::shared_ptr<vqsdk::VQClient> client, std::shared_ptr<vqsdk::VQOptions> options,
            NetworkTypeSource networkType = nullptr);
  ~VelqMyObj() override;
  VelqMyObj(const VelqMyObj&) = delete;
  VelqMyObj& operator=(const VelqMyObj&) = delete;

  // Starts the engine (no push certificate, no automatic acceptance of
  // group invitations), registers as delegate of the client and its group,
  // chat and contact managers (main queue) and observes the app's
  // transitions and "loginStateChange". Once.
  void start();

  // --- MessagingSession ---
  void handleWhenAppLaunch() override;
  // The engine's login state; false from the moment a log-out is asked for.
  bool isInLogin() const override;
  void loginWithUserName(const std::string& userName, const std::string& password, bool isNeedRetryWhenFailed,
                         LoginBlock block) override;
  void logoutAction() override;

  // Writes the push options of the logged-in user; the block (may be
  // empty) gets false at once without network, engine login or app login.
  void changeNoDisturbStateAndBlock(BoolBlock block) override;

  // --- engine delegates ---
  void didAutoLoginWithError(vqsdk::VQErrorPtr error) override;
  void didLoginFromOtherDevice() override;
  void didReceiveCmdMessages(const vqsdk::VQMessageArray& messages) override;

  bool hasShowAlertLoginFromOtherDevice = false;

  // --- sending and conversations ---
  void sendMessage(const std::string& text, const std::string& toChatterZqName, int messageType,
                   const foundation::Value& ext);
  vqsdk::VQConversationPtr getConversationWithChatterName(const std::string& conversationId, bool isGroup);
  // Type 0 single chats that are not official, 1 groups, 2 chat rooms,
  // 3 official conversations, 4 all but chat rooms, other values all.
  vqsdk::VQConversationArray getConversationsWithType(int type, bool isNeedSort);
  // Pinned conversations first; a pinned one counts by its pin time while
  // it has had no message since it was pinned, else by its latest time;
  // later first; ties put the later of the two in the engine's list first.
  vqsdk::VQConversationArray getConversationsWithSort();
  static bool conversationIsOffical(const vqsdk::VQConversation& conversation);
  bool removeTheConverationByZQName(const std::string& conversationId);
  static std::string lastMessageTimeByConversation(const vqsdk::VQConversation& conversation);
  static int unreadMessageCountByConversation(const vqsdk::VQConversation& conversation);
  static std::string subTitleMessageByConversation(const vqsdk::VQConversation& conversation);
  void markAllConversationsAsRead(bool unused);
  int getAllConversationsUnReadMessageNumSum();

  // --- black list ---
  std::vector<std::string> getBlackList();
  bool isInBlackListWithZQName(const std::string& name);
  void pullSomebodyToBlackListWithZQName(const std::string& name, BoolBlock block);
  void removeSomebodyFromBlackListWithZQName(const std::string& name, BoolBlock block);

  // --- groups: without network the block gets failure at once ---
  void fetchGroupInfoById(const std::string& groupId, GroupBlock block);
  void changeGruopPushWithGropId(const std::string& groupId, bool isBlack, BoolBlock block);
  void blackTheGroupGroup(const std::string& groupId, bool isBlack, BoolBlock block);

  // --- new-message sound and local notifications ---
  bool tellTheMessageInGroupIsNeedPushOrVoice(const vqsdk::VQMessage& message);
  bool isNeedPlaySoundAndVibrationWithMessage(const vqsdk::VQMessageArray& messages);
  vqsdk::VQMessagePtr isNeedShowLocalNotificationWithMessage(const vqsdk::VQMessageArray& messages);
  // When the check above allows it: notes the time, plays the new-message
  // sound (when the resources hold it) and vibrates.
  void playSoundAndVibrationWithMessages(const vqsdk::VQMessageArray& messages);
  // Notes the time, schedules a local notification firing now ("新消息:"
  // and a preview of the message) and raises the icon's badge by one.
  void showLocalNotificationWithMessage(const vqsdk::VQMessage& message);
  // Monotonic readings of the last sound and notification: only their
  // distance from now is ever asked.
  std::optional<foundation::TimeInterval> lastPlaySoundDate;
  std::optional<foundation::TimeInterval> lastShowLocalNotificationDate;

 private:
  // Runs `operation` on the session queue, then `done` with its error on
  // the main thread; neither runs once this object is gone.
  void runSessionOperation(std::function<vqsdk::VQErrorPtr(vqsdk::VQClient&)> operation,
                           std::function<void(VelqMyObj&, vqsdk::VQErrorPtr)> done);
  // Runs `operation` on the global queue, then `done` on the main thread.
  void runInBackground(std::function<vqsdk::VQErrorPtr(VelqMyObj&)> operation,
                       std::function<void(VelqMyObj&, vqsdk::VQErrorPtr)> done);
  void scheduleLoginRetry();
  void postLoginState(bool loggedIn);
  void loginStateChange(const foundation::Notification& notification);
  void showLoginElsewhereAlert();
  void answerLoginElsewhereAlert(bool loginAgain);
  // Toast at the top of the root navigation view.
  static void showToast(const std::string& text);
  void changeBlackList(const std::string& name, bool add, BoolBlock block);
  // The user's no-disturb flag; true only for a legal login that set it.
  static bool userWantsNoDisturb();
  bool passesGroupPushSetting(const vqsdk::VQMessage& message);
  bool networkUnavailable() const { return networkType_() == 0; }

  std::shared_ptr<vqsdk::VQClient> client_;
  std::shared_ptr<vqsdk::VQOptions> options_;
  NetworkTypeSource networkType_;
  std::shared_ptr<foundation::DispatchQueue> sessionQueue_;
  bool started_ = false;
  // Log-outs asked for and not finished yet: the engine counts as logged
  // out from the moment one is asked for, so the next log-in is queued
  // behind it instead of being skipped.
  int pendingLogouts_ = 0;
  // The log-in retry waiting: a new retry replaces it, a log-out stops it.
  travel::Ticker loginRetry_;
  std::vector<std::shared_ptr<foundation::NotificationCenter::ObserverToken>> observers_;
  // The new-message sound while it plays.
  std::shared_ptr<av::AVAudioPlayer> newMessagePlayer_;
  foundation::Lifeline lifeline_;  // the answers, notices and retries it hands out
};
