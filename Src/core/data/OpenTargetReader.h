#pragma once
// Readers of the navigation targets that reach the app from outside it: an
// address of the app's own URL scheme, "<scheme><goToType>=<goToIdOrURL>",
// and a push payload carrying "goToType" and "goToIdOrURL". Each gives an
// ADObj with only the target set, for the dispatcher, under one rule: a web
// page target (`webPageType`) only with an http(s) address, so neither
// opens a script address or a blank page.
//
// Thread safety: stateless; callable from any thread.

#include <optional>
#include <string_view>

#include "Src/core/data/ADObj.h"
#include "platform/foundation/Value.h"

struct SchemeURLReading {
  // The address is of the app's scheme (matched without regard to case).
  bool ours = false;
  // Set when it names a target; a web page target only with an http(s) address.
  std::optional<ADObj> target;
};

namespace travel::OpenTargetReader {

inline constexpr const char* kGoToTypeKey = "goToType";
inline constexpr const char* kGoToIdOrURLKey = "goToIdOrURL";

SchemeURLReading readSchemeURL(std::string_view url, std::string_view scheme, int webPageType);
// Set when the payload is a dictionary carrying "goToType"; a web page
// target only with an http(s) address.
std::optional<ADObj> readPushPayload(const foundation::Value& payload, int webPageType);

}  // namespace travel::OpenTargetReader
