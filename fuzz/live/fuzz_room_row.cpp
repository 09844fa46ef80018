// A room message as it arrives from another member: the first byte says
// whether the row is shown on a viewer's or the host's device, the first
// line after it is the message text and the rest the extension's JSON (the
// room message vocabulary). Reading it into a chat row must never crash,
// whatever kind, sender or detail the extension claims.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "Src/live/session/MessageModel.h"
#include "Src/live/session/VelqMacroFile.h"
#include "engine/client/VQMessage.h"
#include "platform/foundation/JSONSerialization.h"
#include "tests/support/TestEnvironment.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A fresh home and a virtual clock, as the app's tests run in.
  static supporttest::TestEnvironment* environment = new supporttest::TestEnvironment();
  (void)environment;
  if (size == 0) return 0;
  const bool isPlayer = (data[0] & 1) != 0;
  const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::size_t newline = input.find('\n');
  const std::string text(newline == std::string_view::npos ? input : input.substr(0, newline));
  const std::string_view json = newline == std::string_view::npos ? std::string_view() : input.substr(newline + 1);
  const foundation::Value ext = foundation::JSONSerialization::JSONObjectWithData(json).value;

  auto message = std::make_shared<vqsdk::VQMessage>("room1", "sender", "room1",
                                                    std::make_shared<vqsdk::VQTextMessageBody>(text), ext);
  message->setDirection(vqsdk::VQMessageDirectionReceive);
  MessageModel model(message);
  VelqMacroFile::handelMessageModelAttrBodyWithModel(model, isPlayer);
  return 0;
}
