// What reaches the app from outside with a navigation target: an address of
// its URL scheme, a push payload (JSON), and the social platforms' callback
// addresses. The first byte picks the reader, the rest is its input. No
// reader may crash; a target read from the scheme or a push is a web page
// only with an http(s) address.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "Src/core/data/OpenTargetReader.h"
#include "platform/foundation/JSONSerialization.h"
#include "platform/services/social/CallbackURL.h"

namespace {
constexpr std::string_view kScheme = "fuzzscheme://?";
constexpr int kWebPageType = 1;

// A web page target whose address is not http(s): neither reader may give one.
bool opensANonWebPage(const std::optional<ADObj>& target) {
  return target && target->goToType == kWebPageType && !target->goToIdOrURL.starts_with("http://") &&
         !target->goToIdOrURL.starts_with("https://");
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 3) {
    case 0: {
      const SchemeURLReading reading = travel::OpenTargetReader::readSchemeURL(input, kScheme, kWebPageType);
      if (reading.target && !reading.ours) std::abort();
      if (opensANonWebPage(reading.target)) std::abort();
      break;
    }
    case 1: {
      const auto payload = foundation::JSONSerialization::JSONObjectWithData(input);
      const auto target = travel::OpenTargetReader::readPushPayload(payload.value, kWebPageType);
      if (target && !payload.value.containsKey(travel::OpenTargetReader::kGoToTypeKey)) std::abort();
      if (opensANonWebPage(target)) std::abort();
      break;
    }
    default: {
      const auto url = services::CallbackURL::parse(input);
      if (!url) break;
      // What a platform client reads back out of the address.
      (void)url->value("code");
      (void)url->integer("errCode", -1);
      const auto again = services::CallbackURL::parse(url->text());
      if (!again || again->scheme != url->scheme || again->query != url->query) std::abort();
      break;
    }
  }
  return 0;
}
