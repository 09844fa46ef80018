#pragma once
// The general pasteboard: one text, image or URL shared between apps of the
// device (this process). Setting one kind replaces what was there.
//
// Thread safety: main thread only.

#include <optional>
#include <string>

#include "platform/uikit/UIImage.h"

namespace uikit {

class UIPasteboard {
 public:
  static UIPasteboard& generalPasteboard();

  std::optional<std::string> string() const { return string_; }
  void setString(const std::string& text);
  UIImagePtr image() const { return image_; }
  void setImage(UIImagePtr image);
  std::optional<std::string> URL() const { return url_; }
  void setURL(const std::string& url);
  // Counts every change, as the phone's change count does.
  long changeCount() const { return changeCount_; }

  // Empty again (a fresh device, for tests).
  void reset();

 private:
  UIPasteboard() = default;
  void clearContents();

  std::optional<std::string> string_;
  UIImagePtr image_;
  std::optional<std::string> url_;
  long changeCount_ = 0;
};

}  // namespace uikit
