#pragma once
// Pictures the room shows by address (gift pictures, heads). Addresses
// that are file paths load from the file; web addresses load nothing here,
// since this layer has no web-image loader of its own.
//
// Thread safety: any thread.

#include <string>

#include "platform/uikit/UIImage.h"

namespace roompictures {

// The picture at a file path; null for web addresses, empty or unreadable
// paths.
inline uikit::UIImagePtr pictureAt(const std::string& address) {
  if (address.empty() || address.rfind("http", 0) == 0) return nullptr;
  return uikit::UIImage::imageWithContentsOfFile(address);
}

}  // namespace roompictures
