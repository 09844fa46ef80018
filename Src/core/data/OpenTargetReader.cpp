/*
 * Reads a type and an identifier or URL from an app-scheme URL or a push payload into an ADObj.
 * Both readers finish in openable, which refuses a web-page type without a web address and passes
 * other types unchanged.
 */
#include "Src/core/data/OpenTargetReader.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "Src/core/data/ValueReading.h"

namespace travel::OpenTargetReader {
namespace {

// The one rule for targets from outside: a web page only at a web address.
std::optional<ADObj> openable(ADObj target, int webPageType) {
  const bool webAddress = target.goToIdOrURL.starts_with("http://") || target.goToIdOrURL.starts_with("https://");
  if (target.goToType == webPageType && !webAddress) return std::nullopt;
  return target;
}

}  // namespace

SchemeURLReading readSchemeURL(std::string_view url, std::string_view scheme, int webPageType) {
  SchemeURLReading reading;
  // The size test comes first because std::equal reads scheme.size() characters from url.
  reading.ours = url.size() >= scheme.size() &&
                 std::equal(scheme.begin(), scheme.end(), url.begin(), [](char a, char b) {
                   return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
                 });
  if (!reading.ours) return reading;
  const std::string_view target = url.substr(scheme.size());
  // Only the first "=" separates: "2=a?b=c" gives type 2 and "a?b=c". Without one, the URL still
  // counts as ours but has no target.
  const std::size_t equals = target.find('=');
  if (equals == std::string_view::npos) return reading;
  ADObj adObj;
  adObj.goToType = foundation::Value(std::string(target.substr(0, equals))).intValue();
  adObj.goToIdOrURL = std::string(target.substr(equals + 1));
  reading.target = openable(std::move(adObj), webPageType);
  return reading;
}

std::optional<ADObj> readPushPayload(const foundation::Value& payload, int webPageType) {
  // Without this test, a payload lacking the type would still produce a target from a default
  // reading.
  if (!payload.containsKey(kGoToTypeKey)) return std::nullopt;
  ADObj target;
  target.goToType = ValueReading::integer(payload, kGoToTypeKey);
  target.goToIdOrURL = ValueReading::text(payload, kGoToIdOrURLKey);
  return openable(std::move(target), webPageType);
}

}  // namespace travel::OpenTargetReader
