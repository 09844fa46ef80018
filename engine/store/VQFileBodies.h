#pragma once
// Which message bodies carry a file of their own: those are uploaded before
// their message is sent and downloaded on demand once received.
//
// Thread safety: reads the body's type only.

#include <algorithm>

#include "engine/store/VQMessage.h"
#include "engine/store/VQMessageBody.h"

namespace velquo {

inline bool isFileBody(const VQMessageBody& body) {
  switch (body.type()) {
    case VQMessageBodyType::IMAGE:
    case VQMessageBodyType::VIDEO:
    case VQMessageBodyType::VOICE:
    case VQMessageBodyType::FILE:
      return true;
    default:
      return false;
  }
}

inline bool hasFileBody(const VQMessage& message) {
  const auto bodies = message.bodies();
  return std::any_of(bodies.begin(), bodies.end(), [](const auto& body) { return body && isFileBody(*body); });
}

}  // namespace velquo
