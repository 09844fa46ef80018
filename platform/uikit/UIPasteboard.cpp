/*
 * Holds the current contents and a change count; each setter clears all kinds through
 * clearContents before storing its own, so one set counts as one change.
 */
#include "platform/uikit/UIPasteboard.h"

#include "platform/foundation/SingleInstances.h"

namespace uikit {

UIPasteboard& UIPasteboard::generalPasteboard() {
  static UIPasteboard pasteboard;
  foundation::SingleInstances::use(foundation::SingleInstances::Layer::Toolkit, [] { pasteboard.reset(); });
  return pasteboard;
}

void UIPasteboard::clearContents() {
  string_.reset();
  image_.reset();
  url_.reset();
  ++changeCount_;
}

void UIPasteboard::setString(const std::string& text) {
  clearContents();
  string_ = text;
}

void UIPasteboard::setImage(UIImagePtr image) {
  clearContents();
  image_ = std::move(image);
}

void UIPasteboard::setURL(const std::string& url) {
  clearContents();
  url_ = url;
  string_ = url;  // a URL also reads as text
}

// Unlike clearContents, this puts the count back to 0 instead of raising it.
void UIPasteboard::reset() {
  string_.reset();
  image_.reset();
  url_.reset();
  changeCount_ = 0;
}

}  // namespace uikit
