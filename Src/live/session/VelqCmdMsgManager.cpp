/*
 * Turns a batch of command messages into effects on the login session and the screen. Extensions
 * sent by the administrator account are gathered in delivery order, then searched from the end for
 * each type, so an older command of the same type has no effect. The types are applied in a fixed
 * order, log-out, talk, broadcast, whatever their order in the batch.
 */
#include "Src/live/session/VelqCmdMsgManager.h"

#include "Src/core/AppDelegate.h"
#include "Src/core/DestinationScreens.h"
#include "Src/core/UpgradeAlertView.h"
#include "Src/core/UserManager.h"
#include "Src/live/session/LiveSessionSettings.h"
#include "Src/live/session/VelqMacroFile.h"
#include "platform/uikit/UIApplication.h"

namespace {

using foundation::Value;

// The extension of the last command of that type, or null.
Value lastCommandOfType(const std::vector<Value>& commands, int type) {
  // Walks backwards, so the first match is the latest: of two commands of type 103 with data 0 and
  // then 1, the one with 1 is returned.
  for (auto it = commands.rbegin(); it != commands.rend(); ++it) {
    if (VelqCmdMsgManager::isCommandOfType(*it, type)) return *it;
  }
  return Value();
}

void showAlert(const std::string& title) {
  UpgradeAlertView::showInView(uikit::UIApplication::sharedApplication().keyWindow(), title, "",
                               VelqCmdMsgManager::kAlertButtonTitle, nullptr);
}

// Ends a running broadcast: the first host live screen from the bottom of
// the root navigation stack.
void endRunningBroadcast() {
  const auto nav = AppDelegate::currentRootNav();
  if (!nav) return;
  for (const auto& screen : nav->viewControllers()) {
    if (auto host = std::dynamic_pointer_cast<HostLiveScreen>(screen)) {
      host->handleWhenGoBack();
      return;
    }
  }
}

}  // namespace

bool VelqCmdMsgManager::isCommandOfType(const Value& ext, int type) {
  const Value& value = ext[chatCmdSysMessageType];
  if (value.isString()) return value.stringValue() == std::to_string(type);
  // A flag is refused even where it would read as a number; a number such as 103 matches.
  return value.isNumber() && !value.isBool() && value.integerValue() == type;
}

void VelqCmdMsgManager::handleWithCmdMsgArray(const vqsdk::VQMessageArray& messages) {
  const std::string administrator = LiveSessionSettings::fromEnvironment().administratorName;
  std::vector<Value> commands;
  for (const auto& message : messages) {
    if (message && message->from() == administrator) commands.push_back(message->ext());
  }
  const Value offline = lastCommandOfType(commands, ChatCommandForcedOffline);
  // Data that reads as false means log out. When it reads as true, the command does nothing and
  // the talk and broadcast commands of the batch still apply.
  if (!offline.isNull() && !offline[chatCmdSysMessageDataNum].boolValue()) {
    UserManager::sharedInstance()->logout();
    showAlert(kForcedOfflineTitle);
    return;
  }
  const Value talk = lastCommandOfType(commands, ChatCommandTalkRight);
  if (!talk.isNull()) {
    Value change = Value::makeDictionary();
    change.setObject(talk[chatCmdSysMessageDataNum].boolValue(), kCanTalkKey);
    UserManager::sharedInstance()->saveUserNormalPropertyToLocalWithDic(change, true);
  }
  const Value live = lastCommandOfType(commands, ChatCommandLiveRight);
  if (live.isNull()) return;
  if (live[chatCmdSysMessageDataNum].boolValue()) {
    showAlert(kLiveRightRestoredTitle);
    return;
  }
  showAlert(kLiveRightWithdrawnTitle);
  endRunningBroadcast();
}
