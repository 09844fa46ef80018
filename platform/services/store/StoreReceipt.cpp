/*
 * Makes and checks receipts of the form payload, dot, signature. The payload is the JSON content
 * in hex, and the signature is the hex HMAC-SHA256 of that payload text. verify() recomputes the
 * signature with the same key and decodes the payload only once it matches.
 */
#include "platform/services/store/StoreReceipt.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include "platform/foundation/JSONSerialization.h"

namespace services {
namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

std::string hex(const unsigned char* bytes, std::size_t size) {
  std::string text;
  for (std::size_t i = 0; i < size; ++i) {
    text += kHexDigits[bytes[i] >> 4];
    text += kHexDigits[bytes[i] & 0xF];
  }
  return text;
}

std::optional<std::string> unhex(const std::string& text) {
  if (text.size() % 2 != 0) return std::nullopt;
  std::string bytes;
  for (std::size_t i = 0; i < text.size(); i += 2) {
    const auto digit = [](char c) -> int {
      if (c >= '0' && c <= '9') return c - '0';
      // Only the lower-case digits that hex() writes are accepted: "4a" gives 4 * 16 + 10 = 74,
      // while "4A" is refused.
      if (c >= 'a' && c <= 'f') return c - 'a' + 10;
      return -1;
    };
    const int high = digit(text[i]);
    const int low = digit(text[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    bytes += static_cast<char>(high * 16 + low);
  }
  return bytes;
}

// Computed over the hex text and not the JSON bytes, so both sides must pass the payload as it
// stands in the receipt. The 32-byte digest becomes 64 characters.
std::string mac(const std::string& payload, const std::string& key) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(payload.data()),
       payload.size(), digest, &size);
  return hex(digest, size);
}

}  // namespace

std::string StoreReceipt::sign(const StoreReceiptContent& content, const std::string& key) {
  // verify() reads these same key names, so they have to change together.
  const foundation::Value json = foundation::Value::Dictionary{
      {"product_id", content.productIdentifier}, {"transaction_id", content.transactionIdentifier}};
  const std::string text = foundation::JSONSerialization::dataWithJSONObject(json).text;
  const std::string payload = hex(reinterpret_cast<const unsigned char*>(text.data()), text.size());
  return payload + "." + mac(payload, key);
}

std::optional<StoreReceiptContent> StoreReceipt::verify(const std::string& receipt, const std::string& key) {
  // Hex digits contain no dot, so the first one ends the payload; a further dot lands in the
  // signature and fails the comparison.
  const auto dot = receipt.find('.');
  if (dot == std::string::npos) return std::nullopt;
  const std::string payload = receipt.substr(0, dot);
  const std::string signature = receipt.substr(dot + 1);
  const std::string expected = mac(payload, key);
  // The sizes are compared first because CRYPTO_memcmp reads the given length from both buffers.
  // Its running time does not depend on where they differ.
  if (signature.size() != expected.size() || CRYPTO_memcmp(signature.data(), expected.data(), expected.size()) != 0) {
    return std::nullopt;
  }
  const std::optional<std::string> text = unhex(payload);
  if (!text) return std::nullopt;
  const foundation::Value json = foundation::JSONSerialization::JSONObjectWithData(*text).value;
  StoreReceiptContent content{json["product_id"].stringValue(), json["transaction_id"].stringValue()};
  // A correctly signed payload that lacks either identifier is still refused, so callers get both
  // non-empty.
  if (content.productIdentifier.empty() || content.transactionIdentifier.empty()) return std::nullopt;
  return content;
}

}  // namespace services
