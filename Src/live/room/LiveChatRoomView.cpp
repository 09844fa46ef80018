/*
 * Shows and sends the chat of one live room. setUpChatWithRelatedInfo binds the room, registers
 * with the chat engine and starts joining on a serial queue; destory ends this and queues the
 * leave. Sent and received messages meet in addRow, which on a later main-queue turn turns each
 * into a measured MessageModel, raises heart and gift events and appends the row. Administrator
 * commands change the room object or raise events instead. dataArray and the table have to change
 * together, and the room's name is shared with the joining queue under a mutex.
 */
#include "Src/live/room/LiveChatRoomView.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

#include "Src/account/people/PeopleCommon.h"
#include "Src/core/MessagingSession.h"
#include "Src/core/SharedInstance.h"
#include "Src/core/UserManager.h"
#include "Src/core/goToVC.h"
#include "Src/core/data/OtherUserObj.h"
#include "Src/live/session/BadWordsManager.h"
#include "Src/live/session/EmojiTextCodes.h"
#include "Src/live/session/LiveSessionSettings.h"
#include "Src/live/session/VelqMacroFile.h"
#include "Src/ui/StringFun.h"
#include "engine/client/VQChatManager.h"
#include "engine/client/VQConversation.h"
#include "platform/foundation/Unicode.h"
#include "platform/uikit/FieldIsolate.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UINib.h"

namespace {

using foundation::Value;

constexpr const char* kMembershipQueueLabel = "live.chatroom.membership";
constexpr int kChatRoomType = vqsdk::VQChatTypeChatRoom;

// The nib: the root view holding the chat table.
void registerNib() {
  // One registration serves every chat view. The builder runs per load; its root view owns the
  // table, while the owner's outlet is weak.
  static std::once_flag once;
  std::call_once(once, [] {
    uikit::UINib::registerNib<LiveChatRoomView>(LiveChatRoomView::kNibName, [](LiveChatRoomView& owner) {
      auto root = std::make_shared<uikit::UIView>(owner.bounds());
      auto table = std::make_shared<uikit::UITableView>(owner.bounds());
      table->setSeparatorStyle(uikit::UITableViewCellSeparatorStyle::None);
      root->addSubview(table);
      owner.tableView = table;
      return std::vector<uikit::UIViewPtr>{root};
    });
  });
}

// The notice text of a host stream state; nothing for every other state, so
// a state without a text never adds an empty notice row.
std::optional<std::string> streamStateText(int state) {
  switch (state) {
    case 1: return "主播正在连接中...";
    case 2: return "大家坐好，直播已经开始";
    case 6: return "主播的网络出了点问题，请耐心等待";
    case 11: return "主播的手机开小差去了，大家先听听声音，画面稍后放送";
    case 12: return "主播的手机开小差回来了，画面继续放送";
    case 50: return "主播已经离开了房间";
    default: return std::nullopt;
  }
}

// Formats in two passes: the first, with no buffer, returns the length needed, and the second
// writes the text. For "<%s>" and "ab" the length is 4, and the extra 1 leaves room for the
// closing zero that std::string already reserves. The format must hold exactly one %s and no other
// conversion.
std::string formatted(const char* format, const std::string& value) {
  const int size = std::snprintf(nullptr, 0, format, value.c_str());
  std::string text(static_cast<size_t>(size), '\0');
  std::snprintf(text.data(), text.size() + 1, format, value.c_str());
  return text;
}

}  // namespace

// setUp calls shared_from_this, so it has to wait until make_shared has returned. A null client
// means the process-wide one.
std::shared_ptr<LiveChatRoomView> LiveChatRoomView::create(const uikit::CGRect& frame,
                                                           std::shared_ptr<vqsdk::VQClient> client) {
  auto view = std::make_shared<LiveChatRoomView>(frame, client ? std::move(client) : vqsdk::VQClient::sharedClient());
  view->setUp();
  return view;
}

LiveChatRoomView::LiveChatRoomView(const uikit::CGRect& frame, std::shared_ptr<vqsdk::VQClient> client)
    : uikit::UIView(frame), client_(std::move(client)) {
  // The settings are read once per view, so a later change to the environment does not reach a
  // chat already on screen.
  const LiveSessionSettings settings = LiveSessionSettings::fromEnvironment();
  giftCheckText_ = settings.giftCheckText;
  administratorName_ = settings.administratorName;
}

LiveChatRoomView::~LiveChatRoomView() {
  // destory clears this flag when it unregisters, so a view that was closed properly does not
  // remove its delegates twice.
  if (!registered_) return;
  if (auto chat = client_->chatManager()) chat->removeDelegate(this);
  if (auto rooms = client_->roomManager()) rooms->removeDelegate(this);
}

void LiveChatRoomView::setUp() {
  setBackgroundColor(uikit::UIColor::clearColor());
  registerNib();
  const auto views = uikit::UINib::loadNibNamed(kNibName, *this);
  if (!views.empty()) {
    customView = views.front();
    customView->setFrame(bounds());
    customView->setBackgroundColor(uikit::UIColor::clearColor());
    addSubview(customView);
  }
  // This label is not added to any view; it exists to measure rows. Zero lines means no line
  // limit, which multi-line messages need.
  tempLabel_ = std::make_shared<uikit::UILabel>();
  tempLabel_->setNumberOfLines(0);
  if (auto table = tableView.lock()) {
    table->registerClass([](const std::string& identifier) { return LiveChatTextCell::create(identifier); }, kCellIdentifier);
    auto self = std::static_pointer_cast<LiveChatRoomView>(shared_from_this());
    table->setDataSource(self);
    table->setDelegate(self);
    table->setBackgroundColor(uikit::UIColor::clearColor());
    // Makes this view the judge of the table's selection tap; gestureRecognizerShouldReceiveTouch
    // then lets it act on message text alone.
    table->rowSelectionTap()->setDelegate(self);
  }
}

void LiveChatRoomView::layoutSubviews() {
  if (customView) customView->setFrame(bounds());
  if (auto table = tableView.lock()) table->setFrame(bounds());
  uikit::UIView::layoutSubviews();
}

std::string LiveChatRoomView::chatterName() const {
  // joinChatRoom reads the name off the main thread while destory may be clearing it, so a copy is
  // returned under the lock instead of a reference.
  std::lock_guard lock(nameMutex_);
  return chatterName_;
}

// --- life ---

void LiveChatRoomView::setUpChatWithRelatedInfo(const std::shared_ptr<LiveObj>& room) {
  if (!room) return;
  chatType = kChatRoomType;
  liveObj = room;
  {
    std::lock_guard lock(nameMutex_);
    chatterName_ = room->roomId;
  }
  // The lower limit for incoming messages: the receive methods skip whatever carries an earlier
  // timestamp.
  joinRoomTime = room->nowTime;
  isPlayer_ = !room->isLiver;
  // Taken from the current bounds, so the view needs its final width before this call; rows are
  // measured against this value.
  measureWidth_ = bounds().size.width - kRowSideSpace;
  // Must come before startToJoinChatRoom, which does nothing without a queue. Being serial, it
  // also keeps a leave behind the joins queued before it.
  membershipQueue_ = foundation::DispatchQueue::createSerial(kMembershipQueueLabel);
  if (auto chat = client_->chatManager()) {
    conversation = chat->getConversation(room->roomId, vqsdk::VQConversationTypeChatRoom, true);
    chat->addDelegate(std::static_pointer_cast<LiveChatRoomView>(shared_from_this()), nullptr);
  }
  if (auto rooms = client_->roomManager()) {
    rooms->addDelegate(std::static_pointer_cast<LiveChatRoomView>(shared_from_this()), nullptr);
  }
  registered_ = true;
  startToJoinChatRoom();
  layoutIfNeeded();
  // The conversation has to be set by now, because a local notice is dropped without one. These
  // rows are shown on this device and not sent.
  for (const auto& notice : room->sysMsgArray.arrayValue()) {
    displaySystemMessageWithType(100, notice["text"].stringValue(), notice["url"].stringValue(), false);
  }
}

void LiveChatRoomView::startToJoinChatRoom() {
  if (chatType != kChatRoomType || !membershipQueue_) return;
  // The attempt number is read here, on the caller's thread, and travels with the request. Raising
  // joinAttempt_ later makes every request that carries the old number stale.
  const std::uint64_t attempt = joinAttempt_;
  membershipQueue_->async(whileAlive([this, attempt] { joinChatRoom(attempt); }));
}

void LiveChatRoomView::joinChatRoom(std::uint64_t attempt) {
  const std::string room = chatterName();
  // An empty name means the room was left while this join waited in the queue.
  if (room.empty()) return;
  vqsdk::VQErrorPtr error;
  const auto rooms = client_->roomManager();
  if (rooms) rooms->joinChatroom(room, error);
  // Success ends the work. A missing room manager counts as a failure and is retried like one.
  if (rooms && !error) return;
  foundation::DispatchQueue::main()->async(whileAlive([this, attempt] {
    // A destroyed view asks for nothing more.
    if (attempt != joinAttempt_ || chatterName().empty()) return;
    // The messaging session is started again before the retry, in case the join failed for want of
    // one.
    if (auto session = SharedInstance<MessagingSession>::get()) session->handleWhenAppLaunch();
    after(kJoinRetrySeconds, [this, attempt] {
      // Checked again after the delay because the room may have been left in the meantime. If a
      // join with number 0 fails and destory raises the counter to 1, the pending retry finds 0 !=
      // 1 and stops. Otherwise retries go on without a limit.
      if (attempt == joinAttempt_) startToJoinChatRoom();
    });
  }));
}

void LiveChatRoomView::destory() {
  // Comes first so that retries still waiting see a new number and give up.
  ++joinAttempt_;
  if (conversation) conversation->markAllMessagesAsRead();
  if (chatType == kChatRoomType) {
    std::string room;
    {
      std::lock_guard lock(nameMutex_);
      // Takes the name and empties it in one locked step: a join that has not started yet finds no
      // name, while the leave below still knows which room to leave.
      room = std::exchange(chatterName_, std::string());
    }
    // The leave task holds the client and the name, not the view, so it can finish after the view
    // is gone.
    auto client = client_;
    // Behind a join still waiting for its answer: the engine refuses a leave
    // while the join is in flight.
    (membershipQueue_ ? membershipQueue_ : foundation::DispatchQueue::global())->async([client, room] {
      vqsdk::VQErrorPtr error;
      if (auto rooms = client->roomManager()) rooms->leaveChatroom(room, error);
    });
  }
  if (registered_) {
    if (auto chat = client_->chatManager()) chat->removeDelegate(this);
    if (auto rooms = client_->roomManager()) rooms->removeDelegate(this);
    registered_ = false;
  }
  // Without a conversation, later sends, local notices and incoming messages are ignored.
  conversation = nullptr;
}

// --- sending ---

bool LiveChatRoomView::checkCanTalk() const {
  const auto user = UserManager::sharedInstance()->loginUser();
  const auto room = liveObj.lock();
  // Both the account and the room must allow talking. With nobody logged in, or the room object
  // gone, the answer is no.
  return user && user->can_talk && room && room->isMyCanTalkInThisRoom;
}

void LiveChatRoomView::showAlert(const std::string& title, const std::string& message) {
  auto alert = std::make_shared<uikit::UIAlertView>(title, message, nullptr, kAlertButton, std::vector<std::string>{});
  alert->showOverView(shared_from_this());
}

bool LiveChatRoomView::sendTextMessageWithText(const std::string& text) {
  // A text of nothing but spaces and line breaks says nothing: no row, no send.
  if (StringFun::removeCharacterSpaceAndEnter(text).empty()) return false;
  // The permission is tested before the words, so a banned user sees the ban notice whatever was
  // typed. Typed text is what passes these checks; the overload taking a Value goes straight to
  // sending.
  if (!checkCanTalk()) {
    showAlert(kTalkBannedTitle, "");
    return false;
  }
  // A returned word is the one that blocks the text, and it is shown in the alert. No value means
  // the text may go out.
  if (const auto word = BadWordsManager::sharedInstance()->handleCanSendWithSendText(text)) {
    showAlert(kBadWordTitle, formatted(kBadWordMessageFormat, uikit::isolatedField(*word)));
    return false;
  }
  return sendTextMessageWithText(Value(text), VelqMacroFile::createExtWithIsNeedUserInfo(true, false, RoomMessageTypeChat, Value()));
}

void LiveChatRoomView::sendPraiseMessageWithText(const std::string& text, bool isNoNeedShow,
                                                 const std::optional<std::string>& praiseHeartImageId) {
  Value detail = Value::makeDictionary();
  // Without an image id the detail stays an empty dictionary, and the message still goes out as a
  // heart.
  if (praiseHeartImageId) detail.setObject(*praiseHeartImageId, extPraiseInfoPraiseId);
  // A heart is sent and not kept: a viewer sends hearts by the hundred, and
  // the store would hold each one's row (on disk and in its page cache)
  // until the room is left. A row it shows keeps its own message. A send
  // with a completion is not told to the delegates, so the completion shows
  // the row's new status itself.
  auto showStatus = whileAlive([this](const vqsdk::VQMessagePtr& heart) { updateMessageStatus(heart); });
  sendTextMessageWithText(Value(text),
                          VelqMacroFile::createExtWithIsNeedUserInfo(true, isNoNeedShow, RoomMessageTypePraise, detail),
                          [room = std::weak_ptr<vqsdk::VQConversation>(conversation), showStatus](
                              const vqsdk::VQMessagePtr& heart, const vqsdk::VQErrorPtr&) {
                            if (!heart) return;
                            // The status is handed on before the stored message is deleted.
                            // updateMessageStatus keeps its own pointer to the message, so the row
                            // does not depend on the store.
                            showStatus(heart);
                            // The conversation is held weakly so that a pending send does not keep
                            // it alive; if it has gone, there is nothing to delete.
                            if (const auto kept = room.lock()) kept->deleteMessageWithId(heart->messageId());
                          });
}

// The text is empty because the gift travels in the extension. The sender's own copy is added as
// not coming from an administrator, so handlePraiseAndGiftRelatedWithMessageModel hides it and
// raises no gift event; the effect waits for an administrator's message.
void LiveChatRoomView::sendGiftMessageWithDetailInfo(const Value& detailInfo) {
  sendTextMessageWithText(Value(""),
                          VelqMacroFile::createExtWithIsNeedUserInfo(true, false, RoomMessageTypeGift, detailInfo));
}

void LiveChatRoomView::accordingLiveStreamStateToSendSystemMessageWithType(int state) {
  if (const auto text = streamStateText(state)) displaySystemMessageWithType(state, *text, "", true);
}

// One notice, two routes. With isNeedSend it goes to the whole room as an ordinary message and
// also shows here; without it, a message object is made for this screen and is not passed to the
// engine.
void LiveChatRoomView::displaySystemMessageWithType(int type, const std::string& msg, const std::string& goToURL,
                                                    bool isNeedSend) {
  Value detail = Value::makeDictionary();
  detail.setObject(static_cast<std::int32_t>(type), extSysMsgSysType);
  // The link key is left out when there is no link, so a tap on the row finds nothing to open.
  if (!goToURL.empty()) detail.setObject(goToURL, extSysMsgGoToURL);
  const Value ext = VelqMacroFile::createExtWithIsNeedUserInfo(false, false, RoomMessageTypeSystem, detail);
  if (isNeedSend) {
    sendTextMessageWithText(Value(msg), ext);
    return;
  }
  if (!conversation) return;
  auto message = std::make_shared<vqsdk::VQMessage>(conversation->conversationId(), kLocalSystemRowSender,
                                                    kLocalSystemRowReceiver,
                                                    std::make_shared<vqsdk::VQTextMessageBody>(msg), ext);
  // Marked as received so the row is not taken for one the user sent.
  message->setDirection(vqsdk::VQMessageDirectionReceive);
  message->setChatType(kChatRoomType);
  // Made here from the room's notices and the administrators' commands.
  addRow(message, true);
}

bool LiveChatRoomView::sendTextMessageWithText(const Value& text, const Value& ext,
                                               vqsdk::VQChatManager::CompletionBlock sent) {
  // The one case that returns false. True means the message was handed on, not that it was
  // delivered; the outcome arrives later as a status change.
  if (!conversation) return false;
  // Anything other than a string is sent as empty text.
  const std::string typed = text.isString() ? text.stringValue() : std::string();
  auto message = std::make_shared<vqsdk::VQMessage>(
      conversation->conversationId(), client_->currentUsername(), conversation->conversationId(),
      std::make_shared<vqsdk::VQTextMessageBody>(EmojiTextCodes::convertToTextCodes(typed)), ext);
  message->setChatType(static_cast<int>(chatType));
  sendMessageWithMessage(message, std::move(sent));
  return true;
}

void LiveChatRoomView::sendMessageWithMessage(const vqsdk::VQMessagePtr& message,
                                              vqsdk::VQChatManager::CompletionBlock sent) {
  if (auto chat = client_->chatManager()) chat->asyncSendMessage(message, nullptr, std::move(sent));
  // The row is added without waiting for the engine's answer. It shows the status it has then, and
  // replaceRow swaps in the later one.
  addMessageToDataSource(message);
}

// --- receiving ---

void LiveChatRoomView::didReceiveMessages(const vqsdk::VQMessageArray& messages) {
  for (const auto& message : messages) {
    // A message from before the join is skipped alone; the rest of its
    // batch is still shown.
    if (!message || message->timestamp() < joinRoomTime) continue;
    // The engine reports messages of other conversations to this delegate too, so those are
    // filtered out here.
    if (!conversation || message->conversationId() != conversation->conversationId()) continue;
    // The engine's sender decides, never a name inside the extension.
    addRow(message, message->from() == administratorName_);
  }
}

// A command is obeyed when it is no older than the join, belongs to this conversation, comes from
// the administrator and names this room's host. One that fails a test is skipped without affecting
// the rest of the batch.
void LiveChatRoomView::didReceiveCmdMessages(const vqsdk::VQMessageArray& messages) {
  const auto room = liveObj.lock();
  if (!room || !conversation) return;
  for (const auto& message : messages) {
    if (!message || message->timestamp() < joinRoomTime) continue;
    if (message->conversationId() != conversation->conversationId()) continue;
    // The engine's sender decides, never a name inside the extension.
    if (message->from() != administratorName_) continue;
    // The command identifies the room by its host's uid, not by the room id.
    if (message->ext()[chatCmdSysMessageId].stringValue() != room->liverUid) continue;
    handleRoomCommand(*message, *room);
  }
}

void LiveChatRoomView::handleRoomCommand(const vqsdk::VQMessage& message, LiveObj& room) {
  const Value ext = message.ext();
  switch (ext[chatCmdSysMessageType].intValue()) {
    case ChatCommandRoomTalkBan: {
      const Value& person = ext[chatCmdSysMessageDataKey];
      const bool mayTalk = ext[chatCmdSysMessageDataNum].boolValue();
      const auto user = UserManager::sharedInstance()->loginUser();
      // The permission changes just for the person named, but the notice below is shown to
      // everybody in the room. checkCanTalk reads this flag on the next send.
      if (user && person[extUserInfoUid].stringValue() == user->uid) room.isMyCanTalkInThisRoom = mayTalk;
      displaySystemMessageWithType(
          kRoomNoticeSysType, VelqMacroFile::talkBanNoticeWithName(person[extUserInfoNickName].stringValue(), mayTalk),
          "", false);
      break;
    }
    case ChatCommandLiveOver:
      // The host's own screen is not told to leave.
      if (!room.isLiver) raise(Router_LeavePlayLiveRoom, ext);
      break;
    case ChatCommandViewerCount:
      // The value is stored in the room before the event is raised, because the event carries no
      // number and a listener has to read it from the room. The two cases below work the same way.
      room.viewerNum = ext[chatCmdSysMessageDataNum].integerValue();
      raise(Router_WatchNumChange);
      break;
    case ChatCommandTopContributors:
      room.richGuysArray = OtherUserObj::convertToOtherUserObjArrayWithExtUserInfoArray(ext[chatCmdSysMessageDataKey]);
      raise(Router_RichGuysChange);
      break;
    case ChatCommandLiverIncome:
      room.incomeOfLiver = ext[chatCmdSysMessageDataNum].integerValue();
      raise(Router_IncomeOfLiverChange);
      break;
    default:
      break;
  }
}

// The error is not needed, as the message itself carries its new status.
void LiveChatRoomView::didMessageStatusChanged(const vqsdk::VQMessagePtr& message, const vqsdk::VQErrorPtr&) {
  if (message) updateMessageStatus(message);
}

void LiveChatRoomView::addMessageToDataSource(const vqsdk::VQMessagePtr& message) { addRow(message, false); }

void LiveChatRoomView::addRow(const vqsdk::VQMessagePtr& message, bool fromRoomAdministrator) {
  if (chatType != kChatRoomType || !message) return;
  // A turn of its own: the call that brought the message (a delegate call, a
  // send) never runs into a table update, and rows and their status updates
  // keep the order they came in.
  foundation::DispatchQueue::main()->async(whileAlive([this, message, fromRoomAdministrator] {
    // A null model means there is no row to show, though a heart event may have been raised along
    // the way.
    if (auto model = formatMessage(message, fromRoomAdministrator)) {
      displayInTableViewWithMessageModelArray({model});
    }
  }));
}

std::shared_ptr<MessageModel> LiveChatRoomView::formatMessage(const vqsdk::VQMessagePtr& message,
                                                              bool fromRoomAdministrator) {
  auto model = std::make_shared<MessageModel>(message);
  // Bodies other than text are dropped before any event can be raised.
  if (model->bodyType() != vqsdk::VQMessageBodyTypeText) return nullptr;
  model->isFromRoomAdministrator = fromRoomAdministrator;
  // The order matters: this step sets isNeedShow from the message, and the next may turn it off
  // for a gift. A heart marked as not to be shown is not measured, yet the next step still raises
  // its event before null is returned.
  handleTheDisplayRelatedWithMessageModel(*model, isPlayer_);
  handlePraiseAndGiftRelatedWithMessageModel(*model);
  return model->isNeedShow ? model : nullptr;
}

void LiveChatRoomView::handleTheDisplayRelatedWithMessageModel(MessageModel& model, bool isPlayer) {
  model.isNeedShow = !model.message()->ext()[extMesIsNoNeedShow].boolValue();
  if (!model.isNeedShow) return;
  fitRowInMeasuringBox(model, isPlayer);
  handleMessageModelDisplaySizeWithModel(model);
}

void LiveChatRoomView::fitRowInMeasuringBox(MessageModel& model, bool isPlayer) {
  // Keeps the complete text, because each trial below overwrites model.text with a prefix.
  const std::string full = model.text;
  const size_t units = foundation::UTF16::length(full);
  // Builds the row from the first `kept` units of the text, marked as cut
  // when some are left out, and answers whether it fits the box.
  const auto fits = [&](size_t kept) {
    model.text = kept < units ? foundation::UTF16::prefix(full, kept) + kCutMark : full;
    VelqMacroFile::handelMessageModelAttrBodyWithModel(model, isPlayer);
    return measure(model).height <= kMeasureHeight;
  };
  // Only the first kRowTextLimit units are ever laid out; past the box the
  // longest prefix that still fits is found in log2(kRowTextLimit) steps.
  const size_t first = std::min(units, kRowTextLimit);
  if (fits(first)) return;
  // fitting is the longest length taken to fit, tooLong the shortest known not to. Zero is assumed
  // to fit without a trial. The search relies on a longer prefix not being lower than a shorter
  // one.
  size_t fitting = 0;
  size_t tooLong = first;
  // Halves the gap until the two lengths are neighbours. Starting from 0 and 8 with 4 as the
  // longest fit, it tries 4, which fits, then 6 and 5, which do not, and stops with 4 and 5.
  while (tooLong - fitting > 1) {
    const size_t middle = fitting + (tooLong - fitting) / 2;
    (fits(middle) ? fitting : tooLong) = middle;
  }
  // Builds the row once more at the chosen length, since the last trial may have been one that
  // failed; in the example above the model still holds the 5-unit text.
  fits(fitting);
}

uikit::CGSize LiveChatRoomView::measure(const MessageModel& model) {
  // A model without an attributed body is measured as empty text, so the label cannot answer with
  // the previous row's size.
  tempLabel_->setAttributedText(model.attrBody ? *model.attrBody : uikit::NSAttributedString());
  return tempLabel_->sizeThatFits({measureWidth_, kMeasureHeight});
}

void LiveChatRoomView::handleMessageModelDisplaySizeWithModel(MessageModel& model) {
  // Measures the text that fitRowInMeasuringBox settled on, so it must run after it. The table
  // reads cellHeight as soon as the row is inserted.
  const uikit::CGSize fitted = measure(model);
  // A row never takes more than its measuring box, whatever its text.
  model.cellHeight = std::min(fitted.height, kMeasureHeight) + kRowHeightPadding;
  model.attrBodyTextWidth = fitted.width + kRowWidthPadding;
}

void LiveChatRoomView::handlePraiseAndGiftRelatedWithMessageModel(MessageModel& model) {
  // Runs once per message, when its row is first made. Status updates skip it, because each call
  // can start an animation.
  const Value ext = model.message()->ext();
  const Value& detail = ext[extMsgDetailInfo];
  switch (ext[extMsgType].intValue()) {
    // Raises the event whether or not the heart has a row, with the image name stored under the
    // event's own name.
    case RoomMessageTypePraise: {
      Value info = Value::makeDictionary();
      info.setObject(VelqMacroFile::accordPraiseHeartImageIdCreateImageName(detail[extPraiseInfoPraiseId].stringValue()),
                     Router_ShowPraiseHeart);
      raise(Router_ShowPraiseHeart, info);
      break;
    }
    case RoomMessageTypeGift: {
      // Every client holds the check text: only the administrators' word
      // makes a gift.
      const bool genuine = model.isFromRoomAdministrator && detail["temp"].isString() &&
                           detail["temp"].stringValue() == VelqMacroFile::giftCheckValueWithDetail(detail, giftCheckText_);
      if (!genuine) {
        // A gift that fails the check leaves neither a row nor an event.
        model.isNeedShow = false;
        break;
      }
      // Type 0 raises the small gift event and any other number the big one. The whole extension
      // is passed, so a listener gets the sender's details along with the gift's.
      raise(detail["type"].intValue() != 0 ? Router_ShowBigGift : Router_ShowSmallGift, ext);
      break;
    }
    default:
      break;
  }
}

// Delivers on a later main-queue turn, so a listener that closes the room does not do so in the
// middle of message handling. The next responder is looked up at that moment; if the view has none
// by then, the event is dropped. It starts above this view because routerEventWithName here does
// not pass other events on.
void LiveChatRoomView::raise(const std::string& name, const Value& values) {
  foundation::DispatchQueue::main()->async(whileAlive([this, name, values] {
    uikit::RouterUserInfo info;
    info.values = values;
    if (uikit::UIResponder* next = nextResponder()) next->routerEventWithName(name, info);
  }));
}

void LiveChatRoomView::displayInTableViewWithMessageModelArray(const std::vector<std::shared_ptr<MessageModel>>& models) {
  if (models.empty()) return;
  auto table = tableView.lock();
  std::vector<uikit::NSIndexPath> paths;
  for (size_t i = 0; i < models.size(); ++i) {
    // Row numbers come from the size before the insert: with 10 rows present, two new models get
    // rows 10 and 11.
    paths.push_back(uikit::NSIndexPath::indexPathForRow(static_cast<long>(dataArray.size() + i), 0));
  }
  // The data grows before the table is told, because UITableView compares its row count with the
  // data source when the updates end and raises an error on a mismatch.
  dataArray.insert(dataArray.end(), models.begin(), models.end());
  if (table) {
    table->beginUpdates();
    table->insertRowsAtIndexPaths(paths, uikit::UITableViewRowAnimation::None);
    table->endUpdates();
  }
  // Trimming is a second, separate update, so its row numbers refer to the list with the new rows
  // in it. Scrolling follows, as trimming changes the last row's number.
  dropRowsPastLimit(table.get());
  if (table) scrollToBottomWithAnimation(true);
}

void LiveChatRoomView::dropRowsPastLimit(uikit::UITableView* table) {
  // A limit of 0 is treated as 1, so the newest message survives.
  const size_t limit = std::max<size_t>(rowLimit, 1);
  if (dataArray.size() <= limit) return;
  // The oldest rows go first: with a limit of 3 and 5 rows, the excess is 2 and rows 0 and 1 are
  // removed.
  const size_t excess = dataArray.size() - limit;
  dataArray.erase(dataArray.begin(), dataArray.begin() + static_cast<std::ptrdiff_t>(excess));
  // The data is trimmed even when the table has gone.
  if (!table) return;
  std::vector<uikit::NSIndexPath> gone;
  for (size_t row = 0; row < excess; ++row) {
    gone.push_back(uikit::NSIndexPath::indexPathForRow(static_cast<long>(row), 0));
  }
  table->beginUpdates();
  table->deleteRowsAtIndexPaths(gone, uikit::UITableViewRowAnimation::None);
  table->endUpdates();
}

void LiveChatRoomView::updateMessageStatus(const vqsdk::VQMessagePtr& message) {
  // A message marked as not to be shown has no row to update.
  if (chatType != kChatRoomType || message->ext()[extMesIsNoNeedShow].boolValue()) return;
  if (!conversation || message->conversationId() != conversation->conversationId()) return;
  // Behind the row's own turn (addRow), which it replaces.
  foundation::DispatchQueue::main()->async(whileAlive([this, message] {
    // A new model is built because the status may change the row's look and size. The heart and
    // gift step is left out on purpose, or each status change would raise its event again.
    auto model = std::make_shared<MessageModel>(message);
    if (model->bodyType() == vqsdk::VQMessageBodyTypeText) handleTheDisplayRelatedWithMessageModel(*model, isPlayer_);
    replaceRow(model);
  }));
}

// Finds the row by message id, since trimming shifts row numbers. If the row was already dropped,
// or was not added, nothing happens.
void LiveChatRoomView::replaceRow(const std::shared_ptr<MessageModel>& model) {
  for (size_t row = 0; row < dataArray.size(); ++row) {
    if (dataArray[row]->messageId() != model->messageId()) continue;
    dataArray[row] = model;
    if (auto table = tableView.lock()) {
      table->reloadRowsAtIndexPaths({uikit::NSIndexPath::indexPathForRow(static_cast<long>(row), 0)},
                                    uikit::UITableViewRowAnimation::None);
    }
    return;
  }
}

void LiveChatRoomView::scrollToBottomWithAnimation(bool animated) {
  auto table = tableView.lock();
  // The empty check also protects the row number below: size() - 1 on an empty list would wrap
  // round to a huge value.
  if (dataArray.empty() || !table) return;
  // A row taller than the chat shows from its start, where its sender's
  // name stands, not from its end.
  const bool tall = dataArray.back()->cellHeight > table->bounds().size.height;
  table->scrollToRowAtIndexPath(uikit::NSIndexPath::indexPathForRow(static_cast<long>(dataArray.size() - 1), 0),
                                tall ? uikit::UITableViewScrollPosition::Top : uikit::UITableViewScrollPosition::Bottom,
                                animated);
}

void LiveChatRoomView::routerEventWithName(const std::string& eventName, const uikit::RouterUserInfo& userInfo) {
  if (eventName != kLiveResendButtonTapEventName) return;
  // The cast gives null when the event carries no responder under this key or one of another kind,
  // and the tap is then ignored.
  auto* cell = dynamic_cast<LiveChatBaseCell*>(userInfo.responder(kLiveShouldResendCell));
  if (!cell || !cell->messageModel()) return;
  const int status = cell->messageModel()->messageStatus();
  // Resends a message that is still pending or has failed; for any other status the tap just
  // redraws the row.
  if (status == vqsdk::VQMessageStatusPending || status == vqsdk::VQMessageStatusFailed) {
    if (auto chat = client_->chatManager()) chat->asyncResendMessage(cell->messageModel()->message(), nullptr, nullptr);
  }
  auto table = tableView.lock();
  if (!table) return;
  // The path is asked for now rather than remembered, because rows move as messages arrive and old
  // ones are trimmed. A cell no longer in the table has none.
  if (const auto path = table->indexPathForCell(*cell)) {
    table->reloadRowsAtIndexPaths({*path}, uikit::UITableViewRowAnimation::None);
  }
}

// --- table ---

long LiveChatRoomView::tableViewNumberOfRowsInSection(uikit::UITableView&, long) {
  return static_cast<long>(dataArray.size());
}

uikit::UITableViewCellPtr LiveChatRoomView::tableViewCellForRowAtIndexPath(uikit::UITableView& table,
                                                                          const uikit::NSIndexPath& path) {
  auto cell = std::dynamic_pointer_cast<LiveChatTextCell>(table.dequeueReusableCellWithIdentifierForIndexPath(kCellIdentifier, path));
  // A cell of another class, or none, is replaced by a new one, so the table does get a cell it
  // can use.
  if (!cell) cell = LiveChatTextCell::create(kCellIdentifier);
  // A path past the end of the data leaves the cell without a new model instead of reading outside
  // dataArray.
  if (path.row >= 0 && static_cast<size_t>(path.row) < dataArray.size()) cell->setMessageModel(dataArray[path.row]);
  return cell;
}

double LiveChatRoomView::tableViewHeightForRowAtIndexPath(uikit::UITableView&, const uikit::NSIndexPath& path) {
  if (path.row < 0 || static_cast<size_t>(path.row) >= dataArray.size()) return 0;
  // The height was worked out when the model was made, so scrolling does not measure text again.
  return dataArray[path.row]->cellHeight;
}

// Accepts the selection tap when it lands on the visible text of a row on screen. The point is
// converted into each label's own coordinates before the test. A touch beside the text or between
// rows is refused and selects nothing.
bool LiveChatRoomView::gestureRecognizerShouldReceiveTouch(uikit::UIGestureRecognizer&, const uikit::UITouch& touch) {
  const auto table = tableView.lock();
  if (!table) return false;
  for (const uikit::UITableViewCellPtr& cell : table->visibleCells()) {
    const auto row = std::dynamic_pointer_cast<LiveChatTextCell>(cell);
    const auto text = row ? row->myLabel.lock() : nullptr;
    if (text && !text->isHidden() && text->pointInside(touch.locationInView(text.get()))) return true;
  }
  return false;
}

void LiveChatRoomView::tableViewDidSelectRowAtIndexPath(uikit::UITableView&, const uikit::NSIndexPath& path) {
  if (path.row < 0 || static_cast<size_t>(path.row) >= dataArray.size()) return;
  const MessageModel& model = *dataArray[path.row];
  const Value ext = model.message()->ext();
  // Sender details take precedence: a row that has them opens the person card, and its link is not
  // looked at. If they cannot be converted, the card is asked for with an empty uid.
  if (!ext[extMsgUserInfo].isNull()) {
    const auto sender = OtherUserObj::convertMessageExtUserInfoToUserObj(ext[extMsgUserInfo]);
    return travel::people::showPersonCard(sender ? sender->uid : std::string());
  }
  const std::string link = ext[extMsgDetailInfo][extSysMsgGoToURL].stringValue();
  // Notices are built without sender details, so their taps get this far. The link opens for a
  // system row when it is longer than kShortestLink; a missing link reads as empty and does
  // nothing.
  if (VelqMacroFile::shownRoomMessageType(model) == RoomMessageTypeSystem && link.size() > kShortestLink) {
    goToVC::sharedInstance()->goToActivityViewWithURL(link, std::nullopt);
  }
}
