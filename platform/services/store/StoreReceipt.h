#pragma once
// Receipts of the simulated store: the store signs each purchase it makes,
// and a server holding the same key checks it. A receipt is the purchase's
// JSON ({"product_id", "transaction_id"}) in hexadecimal, a ".", and the
// HMAC-SHA256 of that hexadecimal text under the key, also in hexadecimal.
//
// Thread safety: stateless; callable from any thread.

#include <optional>
#include <string>

namespace services {

struct StoreReceiptContent {
  std::string productIdentifier;
  std::string transactionIdentifier;
};

class StoreReceipt {
 public:
  static std::string sign(const StoreReceiptContent& content, const std::string& key);
  // The content of a receipt whose signature holds under `key`; nullopt for
  // a forged, altered or malformed one.
  static std::optional<StoreReceiptContent> verify(const std::string& receipt, const std::string& key);
};

}  // namespace services
