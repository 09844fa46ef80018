// A reply of the application server: the first line is the "sign" header,
// the rest the body. Reading must never crash, and the server must vouch for
// a body only when it says it is unsigned or the sign matches its digest.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "Src/core/data/ServerReply.h"
#include "platform/foundation/Text.h"

namespace {
constexpr std::string_view kPhrase = "fuzz phrase";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t newline = input.find('\n');
  const std::string_view sign = newline == std::string_view::npos ? std::string_view() : input.substr(0, newline);
  const std::string_view body = newline == std::string_view::npos ? input : input.substr(newline + 1);

  const ServerReply reply = ServerReply::read(body, sign, kPhrase);
  const bool unsigned_ = !reply.json["nosign"].isNull();
  const bool signatureHolds =
      !sign.empty() && sign == foundation::Digest::md5(foundation::Digest::md5(std::string(body) + std::string(kPhrase)));
  if (reply.vouched != (unsigned_ || signatureHolds)) std::abort();
  if (reply.json.isNull() && (reply.flag != 0 || !reply.msg.empty())) std::abort();
  // The properly signed form of the same body is always vouched for.
  const std::string goodSign = foundation::Digest::md5(foundation::Digest::md5(std::string(body) + std::string(kPhrase)));
  if (!ServerReply::read(body, goodSign, kPhrase).vouched) std::abort();
  return 0;
}
