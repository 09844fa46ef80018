#pragma once
// LiveChatRoomView: the chat area of a live room and the room's one link to
// the messaging engine. Bound to a room (setUpChatWithRelatedInfo), it joins
// the room's chat room (retrying every 2 s, each retry preceded by a request
// for an engine log-in, until a join succeeds or the view is destroyed),
// sends chat, praise, gift and system messages and echoes them at once,
// formats room messages into rows (each in a main-queue turn of its own, in
// the order they came), checks gift announcements, applies the room's
// administrator commands and raises router events for the room overlay.
// destory leaves the room, after any join still waiting for its answer.
//
// Room commands count only when the engine message's real sender is the
// service's administrator account (a setting, "admin" by default) and the
// command names this room's host. The same sender decides the rows: a
// system row (gold name, tappable link) or a gift comes only from that
// account or from this device's own room notices. A system message from
// anyone else, the local echo of one this device sends included, shows as
// plain chat; a gift from anyone else adds no row and no animation, as a
// gift with a wrong check value does (the buyer's gift reaches every member
// as the administrators' announcement).
//
// The table keeps at most `rowLimit` rows; the oldest go first. A row never
// measures taller than its measuring box: a longer text is cut with "…" (the
// message itself keeps the whole text). A new row scrolls into view at the
// chat's bottom, or, when it is taller than the chat, from its start. A
// blank chat text is not sent.
//
// A tap in the chat is the chat's only on a row's text (its label): that
// selects the row. Anywhere else in the chat's box (between rows, past a
// row's text, below the last row) the tap is the video's, as if the chat
// were not there.
//
// Rows are built and measured on the main thread, as every label is (the
// toolkit's rule, UIView.h): no other thread shapes a row's text.
//
// Thread safety: main thread only.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Src/core/data/LiveObj.h"
#include "Src/live/session/LiveChatTextCell.h"
#include "Src/live/session/MessageModel.h"
#include "engine/client/VQChatManager.h"
#include "engine/client/VQChatManagerDelegate.h"
#include "engine/client/VQChatroomManager.h"
#include "engine/client/VQClient.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableView.h"

class LiveChatRoomView : public uikit::UIView,
                         public uikit::UITableViewDataSource,
                         public uikit::UITableViewDelegate,
                         public uikit::UIGestureRecognizerDelegate,
                         public vqsdk::VQChatManagerDelegate,
                         public vqsdk::VQChatroomManagerDelegate {
 public:
  static constexpr const char* kNibName = "LiveChatRoomView";
  static constexpr const char* kCellIdentifier = "LiveChatTextIdentifier";
  static constexpr double kJoinRetrySeconds = 2.0;
  // Rows are measured this much narrower than the view, in a box this tall.
  static constexpr double kRowSideSpace = LiveChatTextCell::kRowSideSpace;
  static constexpr double kMeasureHeight = 1000;
  static constexpr double kRowHeightPadding = 5;
  // A row lays out at most this many UTF-16 units of its text: more than
  // the measuring box shows even in the narrowest characters. A text that
  // does not fit the box is cut where it still fits and ends in kCutMark.
  static constexpr size_t kRowTextLimit = 4000;
  static constexpr const char* kCutMark = "…";
  // The activity area starts this far past the measured text.
  static constexpr double kRowWidthPadding = 5 + 3;
  // Only links longer than this open from a system row.
  static constexpr size_t kShortestLink = 5;
  // Rows a room keeps by default (the `rowLimit` setting).
  static constexpr size_t kDefaultRowLimit = 200;
  static constexpr const char* kTalkBannedTitle = "你已被禁言了，";
  static constexpr const char* kAlertButton = "确定";
  static constexpr const char* kBadWordTitle = "提示";
  static constexpr const char* kBadWordMessageFormat = "抱歉，您输入的内容包含敏感词“%s”，无法进行发送。";

  // A view over the app's engine client, or over the given one.
  static std::shared_ptr<LiveChatRoomView> create(const uikit::CGRect& frame = {},
                                                  std::shared_ptr<vqsdk::VQClient> client = nullptr);
  explicit LiveChatRoomView(const uikit::CGRect& frame, std::shared_ptr<vqsdk::VQClient> client);
  ~LiveChatRoomView() override;

  void layoutSubviews() override;

  // --- life ---
  void setUpChatWithRelatedInfo(const std::shared_ptr<LiveObj>& liveObj);
  void startToJoinChatRoom();
  void destory();

  // --- sending ---
  // Each send answers whether the message went out: handed to the engine and
  // echoed as a row (its delivery then shows on the row, with a resend button
  // when it fails). False when refused: the talk right or the word check
  // stopped it (with an alert), the text is blank (spaces and line breaks
  // only, without an alert), or the view belongs to no room's chat.
  bool sendTextMessageWithText(const std::string& text);
  void sendPraiseMessageWithText(const std::string& text, bool isNoNeedShow, const std::optional<std::string>& praiseHeartImageId);
  void sendGiftMessageWithDetailInfo(const foundation::Value& detailInfo);
  void accordingLiveStreamStateToSendSystemMessageWithType(int state);
  void displaySystemMessageWithType(int type, const std::string& msg, const std::string& goToURL, bool isNeedSend);
  // `sent` hears the send's end (sent or failed), on the main queue.
  bool sendTextMessageWithText(const foundation::Value& text, const foundation::Value& ext,
                               vqsdk::VQChatManager::CompletionBlock sent = nullptr);
  void sendMessageWithMessage(const vqsdk::VQMessagePtr& message, vqsdk::VQChatManager::CompletionBlock sent = nullptr);
  bool checkCanTalk() const;

  // --- receiving and display ---
  void didReceiveMessages(const vqsdk::VQMessageArray& messages) override;
  void didReceiveCmdMessages(const vqsdk::VQMessageArray& messages) override;
  void didMessageStatusChanged(const vqsdk::VQMessagePtr& message, const vqsdk::VQErrorPtr& error) override;
  void addMessageToDataSource(const vqsdk::VQMessagePtr& message);
  void updateMessageStatus(const vqsdk::VQMessagePtr& message);
  void scrollToBottomWithAnimation(bool animated);

  // Resend events from the rows; every other event ends here.
  void routerEventWithName(const std::string& eventName, const uikit::RouterUserInfo& userInfo) override;

  // --- table ---
  long tableViewNumberOfRowsInSection(uikit::UITableView&, long section) override;
  uikit::UITableViewCellPtr tableViewCellForRowAtIndexPath(uikit::UITableView&, const uikit::NSIndexPath&) override;
  double tableViewHeightForRowAtIndexPath(uikit::UITableView&, const uikit::NSIndexPath&) override;
  void tableViewDidSelectRowAtIndexPath(uikit::UITableView&, const uikit::NSIndexPath&) override;
  // The table's row selection, and any tap on the table given this view as
  // its delegate, receive only touches on a row's text.
  bool gestureRecognizerShouldReceiveTouch(uikit::UIGestureRecognizer&, const uikit::UITouch& touch) override;

  uikit::UIViewPtr customView;
  std::weak_ptr<uikit::UITableView> tableView;
  std::vector<std::shared_ptr<MessageModel>> dataArray;
  std::int64_t chatType = 0;
  vqsdk::VQConversationPtr conversation;
  std::weak_ptr<LiveObj> liveObj;
  std::int64_t joinRoomTime = 0;
  // At most this many rows stay in the table (at least one).
  size_t rowLimit = kDefaultRowLimit;
  // The room id while the view belongs to a room; empty once leaving began.
  std::string chatterName() const;

 private:
  void setUp();
  void joinChatRoom(std::uint64_t attempt);
  // Formats the message into a row in a main-queue turn of its own and shows it.
  void addRow(const vqsdk::VQMessagePtr& message, bool fromRoomAdministrator);
  // Formatting steps. Null for a row not shown.
  std::shared_ptr<MessageModel> formatMessage(const vqsdk::VQMessagePtr& message, bool fromRoomAdministrator);
  void handleTheDisplayRelatedWithMessageModel(MessageModel& model, bool isPlayer);
  void handleMessageModelDisplaySizeWithModel(MessageModel& model);
  // Builds the row's text, cut so that it fits the measuring box.
  void fitRowInMeasuringBox(MessageModel& model, bool isPlayer);
  // The row text's fitting size in the measuring box (may pass its height).
  uikit::CGSize measure(const MessageModel& model);
  void handlePraiseAndGiftRelatedWithMessageModel(MessageModel& model);
  void displayInTableViewWithMessageModelArray(const std::vector<std::shared_ptr<MessageModel>>& models);
  void dropRowsPastLimit(uikit::UITableView* table);
  // Puts `model` in place of the row of the same message, if still shown.
  void replaceRow(const std::shared_ptr<MessageModel>& model);
  // Raises a router event from this view to its next responder (main queue).
  void raise(const std::string& name, const foundation::Value& values = foundation::Value());
  void handleRoomCommand(const vqsdk::VQMessage& message, LiveObj& room);
  void showAlert(const std::string& title, const std::string& message);

  std::shared_ptr<vqsdk::VQClient> client_;
  // Joins and the leave of this view's room, one after the other.
  std::shared_ptr<foundation::DispatchQueue> membershipQueue_;
  // Measures rows.
  std::shared_ptr<uikit::UILabel> tempLabel_;
  double measureWidth_ = 0;
  bool isPlayer_ = true;
  std::string giftCheckText_;
  std::string administratorName_;
  // Bumped by destory: a scheduled join retry runs only while it holds the
  // value it was scheduled with.
  std::uint64_t joinAttempt_ = 0;
  mutable std::mutex nameMutex_;
  std::string chatterName_;
  bool registered_ = false;
};
