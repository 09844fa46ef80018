#pragma once
// BalanceVersion: the order in which the server gave an account's balances.
// The server numbers each change of an account's balance one higher, and an
// answer that carries the balance ("money") carries that number beside it
// (kKey). Answers can land in any order (one held on a slow road, another
// quick); the number, not the arrival, says which balance is the newer. An
// answer without a number (a server that does not number balances) says
// nothing about its order and is taken as it comes.
//
// Thread safety: stateless.

#include <optional>

#include "platform/foundation/Value.h"

namespace BalanceVersion {

inline constexpr const char* kKey = "money_version";

// The number of the balance `answer` carries; none when it carries none.
inline std::optional<long long> of(const foundation::Value& answer) {
  const foundation::Value& number = answer[kKey];
  if (number.isNull()) return std::nullopt;
  return number.longLongValue();
}

// Whether a balance numbered `told` may replace one numbered `held`: unless
// both are numbered and `told` is the older.
inline bool mayReplace(std::optional<long long> told, std::optional<long long> held) {
  return !told || !held || *told >= *held;
}

}  // namespace BalanceVersion
