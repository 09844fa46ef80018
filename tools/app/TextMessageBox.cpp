#include "tools/app/TextMessageBox.h"

#include <cctype>
#include <cstdlib>
#include <memory>
#include <mutex>

#include "platform/foundation/RunLoop.h"
#include "platform/net/HttpSession.h"

namespace {

constexpr long kNoMessageStatus = 404;

}  // namespace

TextMessageBox TextMessageBox::fromEnvironment() {
  const char* address = std::getenv(kAddressVariable);
  return TextMessageBox(address ? address : "");
}

bool TextMessageBox::newestTo(const std::string& mobile, double seconds, std::string& text, std::string& error) const {
  struct Answer {
    std::mutex mutex;
    bool arrived = false;
    net::HttpResult result;
  };
  if (mobile.empty() || mobile.find_first_not_of("0123456789") != std::string::npos) {
    return error = "a mobile number is digits only", false;
  }
  auto answer = std::make_shared<Answer>();
  net::HttpSession session;
  const char separator = address_.find('?') == std::string::npos ? '?' : '&';
  session.get(address_ + separator + "mobile=" + mobile,
              [answer](std::shared_ptr<net::HttpTask>, const net::HttpResult& result) {
                {
                  std::lock_guard lock(answer->mutex);
                  answer->result = result;
                  answer->arrived = true;
                }
                foundation::RunLoop::main().wake();
              });
  const bool arrived = foundation::RunLoop::main().runUntil(
      [&] {
        std::lock_guard lock(answer->mutex);
        return answer->arrived;
      },
      seconds);
  std::lock_guard lock(answer->mutex);
  if (!arrived) return error = "the text-message box did not answer", false;
  if (answer->result.status == kNoMessageStatus) return text.clear(), true;
  if (!answer->result.ok()) return error = "the text-message box failed: " + answer->result.errorDescription, false;
  text = answer->result.body;
  return true;
}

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
