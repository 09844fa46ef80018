#pragma once
// MessageComposer: a simulation of the system's text-message composer. The
// device answers whether it can send text messages (scripted by tests); a
// composer screen holds the recipients and body it was given and tells its
// delegate how it finished when the user (a test) sends or cancels.
//
// Thread safety: main thread only.

#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/UIViewController.h"

namespace services {

enum class MessageComposeResult { Cancelled = 0, Sent = 1, Failed = 2 };

class MessageComposeViewController;

class MessageComposeDelegate {
 public:
  virtual ~MessageComposeDelegate() = default;
  virtual void messageComposeViewControllerDidFinishWithResult(MessageComposeViewController& controller,
                                                               MessageComposeResult result) = 0;
};

class MessageComposeViewController : public uikit::UIViewController {
 public:
  std::vector<std::string> recipients;
  std::string body;
  std::weak_ptr<MessageComposeDelegate> messageComposeDelegate;

  // The user sends or cancels: the delegate hears the result.
  void finish(MessageComposeResult result);

 protected:
  // Gone with what presented it: the delegate hears a cancel.
  void presentationWasCancelled() override { finish(MessageComposeResult::Cancelled); }
};

// The device's text-message ability.
class MessageComposer {
 public:
  bool canSendText() const { return canSendText_; }
  void setCanSendText(bool can) { canSendText_ = can; }

 private:
  bool canSendText_ = true;
};

}  // namespace services
