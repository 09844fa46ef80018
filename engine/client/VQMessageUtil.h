#pragma once
// VQMessageUtil: builds interface message bodies from the body dictionaries
// the engine's earlier major version kept ("messageBodyType" 1 text to 7
// command, plus the keys of each kind). Values are read with the tolerant
// readers of VQDictionaryUtil and copied without translation.
//
// Thread safety: stateless; callable from any thread.

#include <memory>

#include "engine/client/VQMessageBody.h"
#include "platform/foundation/Value.h"

namespace vqsdk {

class VQMessageUtil {
 public:
  // Null for a null or empty dictionary or a kind outside 1-7.
  static std::shared_ptr<VQMessageBody> bodyWithDictionary(const foundation::Value& dictionary);
  // Null for an empty dictionary.
  static std::shared_ptr<VQMessageBody> createImageBody(const foundation::Value& dictionary);
  static std::shared_ptr<VQMessageBody> createVideoBody(const foundation::Value& dictionary);
  static std::shared_ptr<VQMessageBody> createVoiceBody(const foundation::Value& dictionary);
};

}  // namespace vqsdk
