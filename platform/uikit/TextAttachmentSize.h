#pragma once
// The size an inline attachment takes in a line of text, shared by the layout
// (its advance) and the drawing (its box), so the two agree.
//
// Thread safety: plain values.

#include "platform/uikit/NSAttributedString.h"

namespace uikit {

// The bounds' size, or the image's when the bounds have none (zero without an
// image).
inline CGSize attachmentDisplaySize(const NSTextAttachment& attachment) {
  const CGSize bounds = attachment.bounds.size;
  if (bounds.width > 0 && bounds.height > 0) return bounds;
  return attachment.image ? attachment.image->size() : CGSize{0, 0};
}

}  // namespace uikit
