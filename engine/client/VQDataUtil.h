#pragma once
// VQDataUtil: Base64 and AES-256 decryption for the interface. Used only to
// read the credentials the engine's earlier major version stored.
//
// Thread safety: stateless; callable from any thread.

#include <optional>
#include <string>

#include "platform/foundation/Value.h"

namespace vqsdk {

class VQDataUtil {
 public:
  // Standard alphabet; every other character ("=" and line ends included)
  // is skipped; a final lone character is dropped. Nothing when no byte
  // results.
  static std::optional<foundation::Data> dataWithBase64EncodedString(const std::string& text);
  // "=" padded; wrapWidth is rounded down to a multiple of 4 (0: one line)
  // and every full line ends with "\r\n".
  static std::string base64EncodedString(const foundation::Data& data, size_t wrapWidth);
  // AES-256 (first 32 key bytes), ECB, PKCS#7 padding. Nothing on failure.
  static std::optional<foundation::Data> aes256Decrypt(const foundation::Data& cipher,
                                                       const foundation::Data& key);
};

}  // namespace vqsdk
