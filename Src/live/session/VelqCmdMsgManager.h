#pragma once
// VelqCmdMsgManager: applies the administrators' session commands that the
// messaging engine delivers as command messages: a forced log-out (100),
// the right to talk in rooms (101) and the right to broadcast (103). Of
// each type only the last command of a batch counts; a forced log-out stops
// the rest of its batch.
//
// A command counts only when the engine names the service's administrator
// account (LiveSessionSettings::administratorName) as its sender: the
// server stamps the sender, so no member can speak for the administrators,
// and nothing inside the message's extension is trusted for that. Room
// commands (102, 200-203) are left to the room chat.
//
// Thread safety: main thread only.

#include <string>

#include "engine/client/VQMessage.h"

class VelqCmdMsgManager {
 public:
  static constexpr const char* kForcedOfflineTitle =
      "由于你违反相关政策法规，现已经被强制下线，请前往'漫拓旅行Rovalo'微信公众号联系客服。";
  static constexpr const char* kLiveRightRestoredTitle = "你已经恢复了直播的权利，且行且珍惜。";
  static constexpr const char* kLiveRightWithdrawnTitle =
      "由于你违反相关政策法规，现已被禁止直播，请前往'漫拓旅行Rovalo'微信公众号联系客服。";
  static constexpr const char* kAlertButtonTitle = "确定";
  static constexpr const char* kCanTalkKey = "can_talk";

  // The batch as the engine delivered it; messages from anyone but the
  // administrator account are skipped.
  static void handleWithCmdMsgArray(const vqsdk::VQMessageArray& messages);

  // True when the extension names the command type, as the text the
  // administrators send or as the number.
  static bool isCommandOfType(const foundation::Value& ext, int type);
};
