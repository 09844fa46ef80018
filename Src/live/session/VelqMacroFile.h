#pragma once
// The room message vocabulary: the names of the extension keys, command
// keys and router events that every room member and the service's
// administrators share (each constant's value is its own name), the heart
// image names, the gift check value, and VelqMacroFile, which formats a
// received room message into the coloured text of its chat row.
//
// A room message is an engine text message of chat type 2 in the room's
// conversation whose extension holds `extMsgType` and `extMesIsNoNeedShow`
// as integers and `extMsgUserInfo` / `extMsgDetailInfo` as dictionaries.
//
// Thread safety: stateless; the formatting may run on any thread (the
// model it fills belongs to the caller); the sender side reads the login
// session on the main thread.

#include <memory>
#include <string>

#include "Src/core/data/OtherUserObj.h"
#include "platform/foundation/Value.h"
#include "platform/uikit/NSAttributedString.h"

class MessageModel;

// Extension keys of a room message.
inline constexpr const char* extMsgType = "extMsgType";
inline constexpr const char* extMsgDetailInfo = "extMsgDetailInfo";
inline constexpr const char* extMesIsNoNeedShow = "extMesIsNoNeedShow";
inline constexpr const char* extMsgUserInfo = "extMsgUserInfo";
// The keys of the sender-info dictionary (extUserInfoUid,
// extUserInfoNickName, extUserInfoHeadPicSrc) live with the user models,
// which read that dictionary too.
// Keys of the system and praise details.
inline constexpr const char* extSysMsgSysType = "extSysMsgSysType";
inline constexpr const char* extSysMsgGoToURL = "extSysMsgGoToURL";
inline constexpr const char* extPraiseInfoPraiseId = "extPraiseInfoPraiseId";
// Extension keys of the administrators' command messages.
inline constexpr const char* chatCmdSysMessageType = "chatCmdSysMessageType";
inline constexpr const char* chatCmdSysMessageId = "chatCmdSysMessageId";
inline constexpr const char* chatCmdSysMessageDataNum = "chatCmdSysMessageDataNum";
inline constexpr const char* chatCmdSysMessageDataKey = "chatCmdSysMessageDataKey";
// Router events of a room and the user-info key of the resend event.
inline constexpr const char* Router_LeavePlayLiveRoom = "Router_LeavePlayLiveRoom";
inline constexpr const char* Router_WatchNumChange = "Router_WatchNumChange";
inline constexpr const char* Router_RichGuysChange = "Router_RichGuysChange";
inline constexpr const char* Router_IncomeOfLiverChange = "Router_IncomeOfLiverChange";
inline constexpr const char* Router_ShowSmallGift = "Router_ShowSmallGift";
inline constexpr const char* Router_ShowBigGift = "Router_ShowBigGift";
inline constexpr const char* Router_ShowPraiseHeart = "Router_ShowPraiseHeart";
inline constexpr const char* kLiveResendButtonTapEventName = "kLiveResendButtonTapEventName";
inline constexpr const char* kLiveShouldResendCell = "kLiveShouldResendCell";

// Values of `extMsgType`.
enum RoomMessageType : int {
  RoomMessageTypeChat = 0,
  RoomMessageTypeSystem = 1,
  RoomMessageTypePraise = 2,
  RoomMessageTypeGift = 3,
};

// Values of `chatCmdSysMessageType`: session commands (100, 101, 103) and
// room commands (102, 200-203).
enum ChatCommandType : int {
  ChatCommandForcedOffline = 100,
  ChatCommandTalkRight = 101,
  ChatCommandRoomTalkBan = 102,
  ChatCommandLiveRight = 103,
  ChatCommandLiveOver = 200,
  ChatCommandViewerCount = 201,
  ChatCommandTopContributors = 202,
  ChatCommandLiverIncome = 203,
};

// The sender and receiver of rows made on the device and never sent.
inline constexpr const char* kLocalSystemRowSender = "admin";
inline constexpr const char* kLocalSystemRowReceiver = "client";
// The body text of a praise message.
inline constexpr const char* kPraiseMessageText = "我点亮了";
// The `extSysMsgSysType` of a notice in words (a follow notice, a room notice).
inline constexpr int kRoomNoticeSysType = 100;
// A follow notice is the system message (of kRoomNoticeSysType, without
// sender info) a member's app sends into the room when its user follows the
// host: the follower's name followed by these words.
inline constexpr const char* kFollowNoticeWords = "关注了主播";

class VelqMacroFile {
 public:
  static constexpr double kRowFontSize = 15;
  static constexpr double kRowLineSpacing = 2;
  static constexpr double kHeartSide = 15;

  // The logged-in user's sender info: `extUserInfoUid`, `extUserInfoNickName`
  // and `extUserInfoHeadPicSrc`, each only when not empty; empty without a
  // legal login. Main thread (it reads the login session).
  static foundation::Value getUserInfo();
  // A room message's extension: the type and the do-not-show flag as
  // integers, the sender info when asked, the detail when given. Main thread.
  static foundation::Value createExtWithIsNeedUserInfo(bool isNeedUserInfo, bool isNoNeedShow, int msgType,
                                                       const foundation::Value& msgDetailInfo);
  // The text of the follow notice this app sends: the follower's name, whole
  // and in an isolate of its own, then kFollowNoticeWords; every member then
  // reads the words after the name, whatever the name holds.
  static std::string followNoticeWithName(const std::string& nickname);

  // "praise_heart_" followed by the heart id.
  static std::string accordPraiseHeartImageIdCreateImageName(const std::string& praiseId);

  // The text's description in the system font of that size and the colour,
  // with line spacing 2 and an opaque black shadow offset (0.5, 0.5), blur 1.
  static std::shared_ptr<uikit::NSMutableAttributedString> getAttributedStringWithFontSize(
      double fontSize, const uikit::UIColorPtr& color, const foundation::Value& text);

  // Sets the model's nickname and row text from its message's extension;
  // `isPlayer` is YES on a viewer's device, NO on the host's. A system or
  // gift message not from the room's administrator is drawn as plain chat.
  // Every piece of the row that is not the app's own words (the sender's
  // name, the message's text, the administrators' texts) is an isolate of
  // its own (platform/uikit/FieldIsolate.h), so the row reads in the
  // direction of the app's words whatever a stranger wrote. A follow notice
  // shows its name isolated and kFollowNoticeWords after it, whether its
  // sender isolated the name or sent it raw.
  static void handelMessageModelAttrBodyWithModel(MessageModel& model, bool isPlayer);
  // The notice a room shows when the administrators take the right to talk
  // from a member (or give it back), the member's name in an isolate of its own.
  static std::string talkBanNoticeWithName(const std::string& nickname, bool mayTalk);
  // The `extMsgType` the model's row is drawn as: its message's type, except
  // that system and gift messages count only from the room's administrator
  // (MessageModel::isFromRoomAdministrator); from anyone else they are chat.
  static int shownRoomMessageType(const MessageModel& model);

  // The check value of a gift detail: the MD5 text of the MD5 text of
  // "messageId", "gift_id", "price" (as texts), "type" (as a decimal
  // integer) and the shared check text, in that order. The application
  // server computes the same. Every client holds the check text, so the
  // value tells a well-formed announcement from a garbled one; it is no
  // proof that a gift was paid for, which is why only the administrators'
  // announcements count as gifts.
  static std::string giftCheckValueWithDetail(const foundation::Value& detail, const std::string& checkText);
};
