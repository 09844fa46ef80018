/*
 * Fetches the newest text message to a number over HTTP, waiting through console::waitedGet, and
 * finds the login code in a message's text.
 */
#include "tools/app/TextMessageBox.h"

#include <cctype>
#include <cstdlib>

#include "tools/app/WaitedGet.h"

namespace {

constexpr long kNoMessageStatus = 404;

}  // namespace

TextMessageBox TextMessageBox::fromEnvironment() {
  const char* address = std::getenv(kAddressVariable);
  return TextMessageBox(address ? address : "");
}

bool TextMessageBox::newestTo(const std::string& mobile, double seconds, std::string& text, std::string& error) const {
  // Digits need no escaping in the query built below; a leading "+" is refused.
  if (mobile.empty() || mobile.find_first_not_of("0123456789") != std::string::npos) {
    return error = "a mobile number is digits only", false;
  }
  const char separator = address_.find('?') == std::string::npos ? '?' : '&';
  net::HttpResult result;
  if (!console::waitedGet(address_ + separator + "mobile=" + mobile, {}, seconds, result)) {
    return error = "the text-message box did not answer", false;
  }
  // No message yet counts as success with an empty text, so a caller can tell it from a box that
  // failed.
  if (result.status == kNoMessageStatus) return text.clear(), true;
  if (!result.ok()) return error = "the text-message box failed: " + result.errorDescription, false;
  text = result.body;
  return true;
}

// In "12 items, code 4821" the run 12 is too short and is passed over, and 4821 is returned. A
// longer run comes back whole.
std::string TextMessageBox::codeIn(const std::string& text) {
  std::size_t start = 0;
  while (start < text.size()) {
    while (start < text.size() && !std::isdigit(static_cast<unsigned char>(text[start]))) ++start;
    std::size_t end = start;
    while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
    if (end - start >= kMinimumCodeDigits) return text.substr(start, end - start);
    start = end;
  }
  return {};
}
