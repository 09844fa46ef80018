/*
 * Hands a composer's result to its delegate, or drops it when the delegate has gone.
 */
#include "platform/services/device/MessageComposer.h"

namespace services {

void MessageComposeViewController::finish(MessageComposeResult result) {
  if (const auto delegate = messageComposeDelegate.lock()) {
    delegate->messageComposeViewControllerDidFinishWithResult(*this, result);
  }
}

}  // namespace services
