#pragma once
// Chat rows of a room. LiveChatBaseCell keeps its row's MessageModel and
// the activity area (a background view holding the sending indicator and
// the resend button); a tap on the resend button raises the router event
// kLiveResendButtonTapEventName with the cell under kLiveShouldResendCell,
// which climbs the responder chain to the room chat. For a message sent
// from this device the indicator turns while it is delivered and the resend
// button shows once the send has failed. LiveChatTextCell, laid
// out by the nib "LiveChatTextCell", shows the model's coloured row text in
// a label without line limit, as wide as the row was measured (the cell's
// width less kRowSideSpace, so it breaks its lines where the measure did and
// the row is as tall as its lines), and places the activity area where the
// text ends.
//
// Thread safety: main thread only.

#include <memory>
#include <string>

#include "Src/live/session/MessageModel.h"
#include "platform/uikit/UIActivityIndicatorView.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableViewCell.h"

class LiveChatBaseCell : public uikit::UITableViewCell {
 public:
  explicit LiveChatBaseCell(const std::string& reuseIdentifier);

  const std::shared_ptr<MessageModel>& messageModel() const { return messageModel_; }
  virtual void setMessageModel(std::shared_ptr<MessageModel> model);
  // The resend button's action.
  void retryButtonPressed();

  uikit::UIViewPtr actBgView;
  std::shared_ptr<uikit::UIActivityIndicatorView> actView;
  std::shared_ptr<uikit::UIButton> retryButton;

 protected:
  // Connects the resend button's tap; called once the layout is in place.
  void connectRetryButton();
  // The activity area for the model's send status.
  void showSendStatus();

 private:
  std::shared_ptr<MessageModel> messageModel_;
};

class LiveChatTextCell : public LiveChatBaseCell {
 public:
  static constexpr const char* kNibName = "LiveChatTextCell";
  // Side of the square activity area, in points.
  static constexpr double kActivityAreaSide = 20;
  // The row's text stays this far from the cell's right edge, in points:
  // rows are measured and laid out this much narrower than the chat.
  static constexpr double kRowSideSpace = 35;

  // A cell laid out by its nib, awoken.
  static std::shared_ptr<LiveChatTextCell> create(const std::string& reuseIdentifier);
  explicit LiveChatTextCell(const std::string& reuseIdentifier) : LiveChatBaseCell(reuseIdentifier) {}

  // Clear backgrounds of the cell and its label; the label has no line
  // limit.
  void awakeFromNib();
  void setMessageModel(std::shared_ptr<MessageModel> model) override;
  void layoutSubviews() override;
  std::string describedText() const override;

  std::weak_ptr<uikit::UILabel> myLabel;
};
