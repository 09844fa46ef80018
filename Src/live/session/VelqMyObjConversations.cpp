// VelqMyObj's conversation, black-list, group, sound and local-notification
// helpers.
#include <algorithm>
#include <numeric>

#include "Src/core/UserManager.h"
#include "Src/live/session/EmojiTextCodes.h"
#include "Src/live/session/MessageTimeText.h"
#include "Src/live/session/VelqMyObj.h"
#include "engine/client/VQChatManager.h"
#include "engine/client/VQContactManager.h"
#include "engine/client/VQGroupManager.h"
#include "platform/av/AVAudioPlayer.h"
#include "platform/av/Vibrator.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Clock.h"
#include "platform/uikit/FieldIsolate.h"
#include "platform/uikit/UIApplication.h"

namespace {

using foundation::Value;
using vqsdk::VQConversation;
using vqsdk::VQConversationArray;
using vqsdk::VQErrorPtr;

constexpr const char* kBlackListAdded = "屏蔽成功";
constexpr const char* kBlackListAddFailed = "屏蔽失败";
constexpr const char* kBlackListRemoved = "取消屏蔽成功";
constexpr const char* kBlackListRemoveFailed = "取消屏蔽失败";

// Where a conversation stands in the list.
struct SortKey {
  bool pinned = false;
  // In the unit of the engine's message timestamps, which lastMessageTimeByConversation divides by
  // 1000 to get seconds. It is 0 when nothing gives a time.
  int64_t time = 0;
  size_t index = 0;  // its place in the engine's list
};

// An official conversation counts by the stamp in its ext, even when it has a latest message. The
// others count by their latest message, and one without messages gets 0, which puts it behind
// those with a positive time in its group, pinned or unpinned.
int64_t conversationTime(const VQConversation& conversation) {
  if (VelqMyObj::conversationIsOffical(conversation)) {
    return conversation.ext()[VelqMyObj::kOfficialTimeStampKey].integerValue();
  }
  const auto latest = conversation.latestMessage();
  return latest ? latest->timestamp() : 0;
}

// A pinned conversation ("topTime" = "<pin time>_<its time when pinned>")
// counts by its pin time until a newer message changes its time.
SortKey sortKeyOf(const VQConversation& conversation, size_t index) {
  SortKey key{false, conversationTime(conversation), index};
  const std::string topTime = conversation.ext()[VelqMyObj::kTopTimeKey].stringValue();
  if (topTime.empty()) return key;
  key.pinned = true;
  // With "1700_1500" the pin time is 1700 and the time when pinned 1500. Without a separator
  // substr takes the whole text as the pin time, and the time when pinned is 0.
  const size_t separator = topTime.find('_');
  const int64_t pinTime = Value(topTime.substr(0, separator)).integerValue();
  const int64_t timeWhenPinned =
      separator == std::string::npos ? 0 : Value(topTime.substr(separator + 1)).integerValue();
  // Equality is the test for "nothing has changed since the pin". With "1700_1500", a conversation
  // still at 1500 counts as 1700, while one that has moved on to 1800 keeps 1800. It stays pinned
  // in both cases.
  if (key.time == timeWhenPinned) key.time = pinTime;
  return key;
}

// A strict weak ordering: pinned first, then the later time, then the later
// place in the engine's list.
bool comesFirst(const SortKey& a, const SortKey& b) {
  if (a.pinned != b.pinned) return a.pinned;
  if (a.time != b.time) return a.time > b.time;
  // Each key of one sort has its own index, so no two keys are ever equal and the result is fixed
  // although std::sort is not stable. Two conversations at time 0 in places 2 and 5 come out as 5,
  // then 2.
  return a.index > b.index;
}

// One line of text for a message, shared by the conversation list and the local notification. They
// differ only in the wording for voice messages, which the caller passes in. A body type without a
// case here gives an empty string.
std::string previewOf(const vqsdk::VQMessage& message, const char* voiceText) {
  const auto body = message.body();
  switch (body ? body->type() : 0) {
    case vqsdk::VQMessageBodyTypeText:
      // The cast is unchecked and relies on type() naming the real class of the body. The text
      // comes with its emoji as text codes, the form sendMessage writes, and is turned back for
      // display.
      return EmojiTextCodes::convertToEmoji(std::static_pointer_cast<vqsdk::VQTextMessageBody>(body)->text());
    case vqsdk::VQMessageBodyTypeImage:
      return "[图片]";
    case vqsdk::VQMessageBodyTypeVideo:
      return "[视频]";
    case vqsdk::VQMessageBodyTypeLocation:
      return "[位置]";
    case vqsdk::VQMessageBodyTypeVoice:
      return voiceText;
    default:
      return std::string();
  }
}

}  // namespace

void VelqMyObj::sendMessage(const std::string& text, const std::string& toChatterZqName, int messageType,
                            const Value& ext) {
  const auto chat = client_->chatManager();
  if (!chat) return;
  auto message = std::make_shared<vqsdk::VQMessage>(
      toChatterZqName, client_->currentUsername(), toChatterZqName,
      std::make_shared<vqsdk::VQTextMessageBody>(EmojiTextCodes::convertToTextCodes(text)), ext);
  message->setChatType(messageType);
  // The caller gets no result: nothing is returned, the last two arguments are null, and without a
  // chat manager the message is dropped silently.
  chat->asyncSendMessage(message, nullptr, nullptr);
}

vqsdk::VQConversationPtr VelqMyObj::getConversationWithChatterName(const std::string& conversationId, bool isGroup) {
  const auto chat = client_->chatManager();
  if (!chat) return nullptr;
  return chat->getConversation(
      conversationId, isGroup ? vqsdk::VQConversationTypeGroupChat : vqsdk::VQConversationTypeChat, true);
}

VQConversationArray VelqMyObj::getConversationsWithType(int type, bool isNeedSort) {
  VQConversationArray all;
  if (isNeedSort) {
    // Sorting comes before filtering, and the filter below keeps the order, so each type's list is
    // sorted too.
    all = getConversationsWithSort();
  } else if (const auto chat = client_->chatManager()) {
    all = chat->getAllConversations();
  }
  const auto keep = [type](const VQConversation& conversation) {
    const bool official = conversationIsOffical(conversation);
    switch (type) {
      case 0:
        return conversation.type() == vqsdk::VQConversationTypeChat && !official;
      case 1:
        // The official prefix is not tested here, so a group whose id carries it is listed under
        // type 1 as well as type 3.
        return conversation.type() == vqsdk::VQConversationTypeGroupChat;
      case 2:
        return conversation.type() == vqsdk::VQConversationTypeChatRoom;
      case 3:
        return official;
      case 4:
        return conversation.type() != vqsdk::VQConversationTypeChatRoom;
      default:
        return true;
    }
  };
  VQConversationArray kept;
  for (const auto& conversation : all) {
    // The sorted list has no null entries left, but the engine's own list is taken as it is, so
    // the check is needed for the unsorted path.
    if (conversation && keep(*conversation)) kept.push_back(conversation);
  }
  return kept;
}

VQConversationArray VelqMyObj::getConversationsWithSort() {
  const auto chat = client_->chatManager();
  if (!chat) return {};
  VQConversationArray all = chat->getAllConversations();
  // Must happen before the keys are made: an index is both the tie-breaker and the way back to the
  // conversation, so `all` may not change after this.
  std::erase(all, nullptr);
  std::vector<SortKey> keys;
  // Each key is computed once, up front, so the comparison sees fixed values during the sort even
  // if a conversation's latest message changes meanwhile.
  for (size_t i = 0; i < all.size(); ++i) keys.push_back(sortKeyOf(*all[i], i));
  std::sort(keys.begin(), keys.end(), comesFirst);
  VQConversationArray sorted;
  for (const SortKey& key : keys) sorted.push_back(all[key.index]);
  return sorted;
}

bool VelqMyObj::conversationIsOffical(const VQConversation& conversation) {
  // Goes by the id alone, with case respected. An id that is just the prefix counts as official
  // too.
  return conversation.conversationId().starts_with(kOfficialPrefix);
}

bool VelqMyObj::removeTheConverationByZQName(const std::string& conversationId) {
  const auto chat = client_->chatManager();
  return chat && chat->deleteConversation(conversationId, true);
}

std::string VelqMyObj::lastMessageTimeByConversation(const VQConversation& conversation) {
  const auto latest = conversation.latestMessage();
  if (!latest) return std::string();
  // Milliseconds to seconds, with the fraction kept: 1500 becomes 1.5. An official conversation
  // also shows its latest message's time here, although it is sorted by the stamp in its ext.
  return MessageTimeText::relativeText(static_cast<double>(latest->timestamp()) / 1000.0);
}

int VelqMyObj::unreadMessageCountByConversation(const VQConversation& conversation) {
  return conversation.unreadMessagesCount();
}

std::string VelqMyObj::subTitleMessageByConversation(const VQConversation& conversation) {
  const auto latest = conversation.latestMessage();
  return latest ? previewOf(*latest, "[声音]") : std::string();
}

void VelqMyObj::markAllConversationsAsRead(bool) {
  const auto chat = client_->chatManager();
  if (!chat) return;
  for (const auto& conversation : chat->getAllConversations()) {
    if (conversation) conversation->markAllMessagesAsRead();
  }
}

// Adds up all types of conversation, chat rooms and groups with ignored push included.
int VelqMyObj::getAllConversationsUnReadMessageNumSum() {
  const auto chat = client_->chatManager();
  if (!chat) return 0;
  int sum = 0;
  for (const auto& conversation : chat->getAllConversations()) {
    if (conversation) sum += conversation->unreadMessagesCount();
  }
  return sum;
}

// --- black list ---

std::vector<std::string> VelqMyObj::getBlackList() {
  const auto contacts = client_->contactManager();
  if (!contacts) return {};
  // A list the engine could not give becomes an empty one, so callers cannot tell it from an empty
  // black list, and isInBlackListWithZQName then answers false.
  return contacts->getBlackList().value_or(std::vector<std::string>());
}

bool VelqMyObj::isInBlackListWithZQName(const std::string& name) {
  const auto list = getBlackList();
  return std::find(list.begin(), list.end(), name) != list.end();
}

void VelqMyObj::pullSomebodyToBlackListWithZQName(const std::string& name, BoolBlock block) {
  changeBlackList(name, true, std::move(block));
}

void VelqMyObj::removeSomebodyFromBlackListWithZQName(const std::string& name, BoolBlock block) {
  changeBlackList(name, false, std::move(block));
}

// Shared path of adding and removing. Unlike the group calls below it does not check the network
// first, so the engine is asked in any case. The toast comes before the caller's block, and a null
// error means success.
void VelqMyObj::changeBlackList(const std::string& name, bool add, BoolBlock block) {
  runInBackground(
      [name, add](VelqMyObj& glue) -> VQErrorPtr {
        const auto contacts = glue.client_->contactManager();
        // A missing manager is turned into an error, so it takes the same way as a refused call:
        // failure toast, then false to the block.
        if (!contacts) return vqsdk::VQError::errorWithDescription(vqsdk::VQErrorText::kNotInitialized, 1);
        return add ? contacts->addUserToBlackList(name, true) : contacts->removeUserFromBlackList(name);
      },
      [add, block](VelqMyObj&, VQErrorPtr error) {
        if (add) {
          showToast(error ? kBlackListAddFailed : kBlackListAdded);
        } else {
          showToast(error ? kBlackListRemoveFailed : kBlackListRemoved);
        }
        if (block) block(!error);
      });
}

// --- groups ---

void VelqMyObj::fetchGroupInfoById(const std::string& groupId, GroupBlock block) {
  if (networkUnavailable()) {
    // The block runs here before the method returns, while on the normal path it runs later.
    // Callers must cope with both.
    if (block) block(nullptr, false);
    return;
  }
  // runInBackground hands only an error to the second step, so the fetched group travels in this
  // holder, which both steps share. The first step fills it before the second reads it.
  auto group = std::make_shared<vqsdk::VQGroupPtr>();
  runInBackground(
      [groupId, group](VelqMyObj& glue) -> VQErrorPtr {
        const auto groups = glue.client_->groupManager();
        if (!groups) return vqsdk::VQError::errorWithDescription(vqsdk::VQErrorText::kNotInitialized, 1);
        VQErrorPtr error;
        *group = groups->fetchGroupInfo(groupId, true, &error);
        return error;
      },
      [group, block](VelqMyObj&, VQErrorPtr error) {
        // The group is passed on whatever the error says, so callers should go by the flag and not
        // by a non-null group.
        if (block) block(*group, !error);
      });
}

void VelqMyObj::changeGruopPushWithGropId(const std::string& groupId, bool isBlack, BoolBlock block) {
  if (networkUnavailable()) {
    if (block) block(false);
    return;
  }
  runInBackground(
      [groupId, isBlack](VelqMyObj& glue) -> VQErrorPtr {
        const auto groups = glue.client_->groupManager();
        if (!groups) return vqsdk::VQError::errorWithDescription(vqsdk::VQErrorText::kNotInitialized, 1);
        // Only push for the group is switched here; blocking the group itself is
        // blackTheGroupGroup's work.
        return groups->ignoreGroupPush(groupId, isBlack);
      },
      [block](VelqMyObj&, VQErrorPtr error) {
        if (block) block(!error);
      });
}

void VelqMyObj::blackTheGroupGroup(const std::string& groupId, bool isBlack, BoolBlock block) {
  if (networkUnavailable()) {
    if (block) block(false);
    return;
  }
  runInBackground(
      [groupId, isBlack](VelqMyObj& glue) -> VQErrorPtr {
        const auto groups = glue.client_->groupManager();
        if (!groups) return vqsdk::VQError::errorWithDescription(vqsdk::VQErrorText::kNotInitialized, 1);
        // The engine reports through this out parameter. It stays null unless a call sets it, and
        // null is what the second step reads as success.
        VQErrorPtr error;
        if (isBlack) {
          groups->blockGroup(groupId, &error);
        } else {
          groups->unblockGroup(groupId, &error);
        }
        return error;
      },
      [block](VelqMyObj&, VQErrorPtr error) {
        if (block) block(!error);
      });
}

// --- sound and local notifications ---

bool VelqMyObj::tellTheMessageInGroupIsNeedPushOrVoice(const vqsdk::VQMessage& message) {
  if (message.chatType() != vqsdk::VQChatTypeGroupChat) return true;
  const auto groups = client_->groupManager();
  const auto ignored = groups ? groups->getAllIgnoredGroupIds() : std::nullopt;
  // Without a group manager or a list the message may alert: an unknown setting does not silence a
  // group.
  if (!ignored) return true;
  // With group "7" ignored, a message of conversation "7" gives false and one of "8" gives true.
  return std::find(ignored->begin(), ignored->end(), message.conversationId()) == ignored->end();
}

bool VelqMyObj::userWantsNoDisturb() {
  const auto user = UserManager::sharedInstance()->loginUser();
  return user && user->noDisturb;
}

bool VelqMyObj::passesGroupPushSetting(const vqsdk::VQMessage& message) {
  // Since tellTheMessageInGroupIsNeedPushOrVoice lets everything but group chats through, only a
  // message of an ignored group is refused.
  return message.chatType() == vqsdk::VQChatTypeChat || tellTheMessageInGroupIsNeedPushOrVoice(message);
}

bool VelqMyObj::isNeedPlaySoundAndVibrationWithMessage(const vqsdk::VQMessageArray& messages) {
  if (userWantsNoDisturb()) return false;
  const double now = foundation::Clock::monotonic();
  // After a sound at 100 s, a batch at 109 s stays silent and one at 110 s may sound. This method
  // only asks; playSoundAndVibrationWithMessages notes the time, so asking twice changes nothing.
  if (lastPlaySoundDate && now - *lastPlaySoundDate < kSoundIntervalSeconds) return false;
  // One message that passes is enough for the whole batch, and an empty batch gives false.
  return std::any_of(messages.begin(), messages.end(),
                     [this](const auto& message) { return message && passesGroupPushSetting(*message); });
}

vqsdk::VQMessagePtr VelqMyObj::isNeedShowLocalNotificationWithMessage(const vqsdk::VQMessageArray& messages) {
  // Only the active state holds notifications back; an inactive app still gets them.
  if (uikit::UIApplication::sharedApplication().applicationState() == uikit::UIApplicationState::Active) {
    return nullptr;
  }
  if (userWantsNoDisturb()) return nullptr;
  const double now = foundation::Clock::monotonic();
  if (lastShowLocalNotificationDate && now - *lastShowLocalNotificationDate < kLocalNotificationIntervalSeconds) {
    return nullptr;
  }
  for (const auto& message : messages) {
    // The first message that passes stands for the whole batch, so a batch leads to at most one
    // notification. Null means show none.
    if (message && passesGroupPushSetting(*message)) return message;
  }
  return nullptr;
}

void VelqMyObj::playSoundAndVibrationWithMessages(const vqsdk::VQMessageArray& messages) {
  if (!isNeedPlaySoundAndVibrationWithMessage(messages)) return;
  // Noted before the sound is looked up, so a vibration without a sound starts the interval too.
  lastPlaySoundDate = foundation::Clock::monotonic();
  const std::string sound = foundation::Bundle::pathForResource(kNewMessageSoundName, kNewMessageSoundType);
  // Held in a member because a local player would be released on return, while the sound is still
  // playing. A new sound replaces the previous player.
  newMessagePlayer_ = sound.empty() ? nullptr : av::AVAudioPlayer::playerWithContentsOfFile(sound);
  if (newMessagePlayer_) newMessagePlayer_->play();
  av::Vibrator::shared().vibrate();
}

void VelqMyObj::showLocalNotificationWithMessage(const vqsdk::VQMessage& message) {
  // No check is made here: the caller is expected to have asked
  // isNeedShowLocalNotificationWithMessage, whose interval counts from this reading.
  lastShowLocalNotificationDate = foundation::Clock::monotonic();
  uikit::UILocalNotification notification;
  // Wall-clock time, because the system compares it with a date. The monotonic reading above
  // serves only to measure the interval.
  notification.fireDate = foundation::Clock::current();
  notification.alertBody =
      std::string(kLocalNotificationTitle) + ":" + uikit::isolatedField(previewOf(message, "[音频]"));
  notification.alertAction = kLocalNotificationAction;
  auto& application = uikit::UIApplication::sharedApplication();
  application.scheduleLocalNotification(notification);
  application.setApplicationIconBadgeNumber(application.applicationIconBadgeNumber() + 1);
}
