/*
 * Builds chat rows and keeps them in step with their message. create() registers the layout, loads
 * it into a new cell and wires the resend button; each setMessageModel() then refreshes the send
 * status and the text and requests a layout pass, which places the activity area behind the text.
 * Cells may be given another model at any time, so each of these steps also has to undo what the
 * previous model left.
 */
#include "Src/live/session/LiveChatTextCell.h"

#include <algorithm>
#include <mutex>

#include "Src/live/session/VelqMacroFile.h"
#include "platform/uikit/UINib.h"

namespace {

constexpr double kCellWidth = 240;
constexpr double kCellHeight = 30;

// The nib: the label over the whole content and, beside it, the activity
// area with its indicator and the resend button (hidden until a send
// fails).
void registerNib() {
  static std::once_flag once;
  // Every cell creation comes through here, but the layout is registered once per process.
  std::call_once(once, [] {
    uikit::UINib::registerNib<LiveChatTextCell>(LiveChatTextCell::kNibName, [](LiveChatTextCell& owner) {
      const double side = LiveChatTextCell::kActivityAreaSide;
      auto label = std::make_shared<uikit::UILabel>(uikit::CGRectMake(0, 0, kCellWidth, kCellHeight));
      // The area starts at the label's right edge only as a first position; layoutSubviews moves
      // it once a model is set.
      auto area = std::make_shared<uikit::UIView>(uikit::CGRectMake(kCellWidth, 0, side, side));
      area->setBackgroundColor(uikit::UIColor::clearColor());
      auto indicator = std::make_shared<uikit::UIActivityIndicatorView>(uikit::UIActivityIndicatorViewStyle::White);
      indicator->setFrame(uikit::CGRectMake(0, 0, side, side));
      auto retry = uikit::UIButton::buttonWithType(uikit::UIButtonType::Custom);
      retry->setFrame(uikit::CGRectMake(0, 0, side, side));
      retry->setTitle("!", uikit::UIControlStateNormal);
      retry->setTitleColor(uikit::UIColor::redColor(), uikit::UIControlStateNormal);
      retry->setHidden(true);
      area->addSubview(indicator);
      area->addSubview(retry);
      owner.myLabel = label;
      owner.actBgView = area;
      owner.actView = indicator;
      owner.retryButton = retry;
      // The cell refers to its label weakly, so this list keeps the label alive until create()
      // adds it to the content view.
      return std::vector<uikit::UIViewPtr>{label, area};
    });
  });
}

}  // namespace

LiveChatBaseCell::LiveChatBaseCell(const std::string& reuseIdentifier)
    : uikit::UITableViewCell(uikit::UITableViewCellStyle::Default, reuseIdentifier) {}

void LiveChatBaseCell::setMessageModel(std::shared_ptr<MessageModel> model) {
  messageModel_ = std::move(model);
  showSendStatus();
}

void LiveChatBaseCell::showSendStatus() {
  const bool mine = messageModel_ && messageModel_->isSender;
  // A received message or a missing model counts as succeeded, which stops the indicator and hides
  // the resend button that an earlier model may have left showing.
  const int status = mine ? messageModel_->messageStatus() : vqsdk::VQMessageStatusSuccessed;
  if (actView) {
    if (status == vqsdk::VQMessageStatusDelivering) {
      actView->startAnimating();
    } else {
      actView->stopAnimating();
    }
  }
  if (retryButton) retryButton->setHidden(status != vqsdk::VQMessageStatusFailed);
}

void LiveChatBaseCell::retryButtonPressed() {
  uikit::RouterUserInfo info;
  // The cell itself travels with the event, so the handler can get the message to resend from its
  // model.
  info.responders[kLiveShouldResendCell] = this;
  routerEventWithName(kLiveResendButtonTapEventName, info);
}

void LiveChatBaseCell::connectRetryButton() {
  if (!retryButton) return;
  retryButton->addTarget(this, whileAlive([this](uikit::UIControl&) { retryButtonPressed(); }),
                         uikit::UIControlEventTouchUpInside);
}

std::shared_ptr<LiveChatTextCell> LiveChatTextCell::create(const std::string& reuseIdentifier) {
  registerNib();
  auto cell = std::make_shared<LiveChatTextCell>(reuseIdentifier);
  for (const auto& view : uikit::UINib::loadNibNamed(kNibName, *cell)) cell->contentView()->addSubview(view);
  // This has to follow the loading: it needs the label and the resend button that the layout has
  // just assigned. It runs once per cell, so the tap is connected once.
  cell->awakeFromNib();
  return cell;
}

void LiveChatTextCell::awakeFromNib() {
  setBackgroundColor(uikit::UIColor::clearColor());
  contentView()->setBackgroundColor(uikit::UIColor::clearColor());
  if (auto label = myLabel.lock()) {
    label->setBackgroundColor(uikit::UIColor::clearColor());
    label->setNumberOfLines(0);
  }
  connectRetryButton();
}

void LiveChatTextCell::setMessageModel(std::shared_ptr<MessageModel> model) {
  LiveChatBaseCell::setMessageModel(std::move(model));
  // `model` was moved into the base class and is empty by now, so the text is read from the stored
  // model.
  const auto& current = messageModel();
  if (auto label = myLabel.lock()) {
    // Without a row text the label gets an empty one, so a reused cell doesn't keep showing the
    // former message.
    label->setAttributedText(current && current->attrBody ? *current->attrBody : uikit::NSAttributedString());
  }
  setNeedsLayout();
}

void LiveChatTextCell::layoutSubviews() {
  LiveChatBaseCell::layoutSubviews();
  const auto content = contentView()->bounds();
  const auto& model = messageModel();
  if (auto label = myLabel.lock()) {
    uikit::CGRect text = content;
    // A content width of 320 leaves 285 for the text; below 35 the width stops at 0 instead of
    // turning negative.
    text.size.width = std::max(0.0, content.size.width - kRowSideSpace);
    label->setFrame(text);
  }
  if (actBgView && model) {
    auto frame = actBgView->frame();
    // The measured text width is the area's left edge. Vertically it is centred: a 20-point area
    // in a 30-point row sits at y = 5.
    frame.origin.x = model->attrBodyTextWidth;
    frame.origin.y = (content.size.height - frame.size.height) / 2;
    actBgView->setFrame(frame);
  }
}

std::string LiveChatTextCell::describedText() const {
  const auto label = myLabel.lock();
  return label ? label->describedText() : std::string();
}
