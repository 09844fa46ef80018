// Feeds arbitrary bytes, as received frames, to the protocol client itself
// (without a connection, so nothing is sent): its dispatch of acknowledgements,
// pages, notices, login answers and statistics to the registered handlers,
// which read every item they are given. Nothing may crash or hang.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/protocol/ChatClient.h"
#include "engine/protocol/MUCBody.h"
#include "engine/protocol/MessageBody.h"

namespace {

using namespace velquo::protocol;

// One object stands in for all five handler interfaces. Its callbacks walk the strings and lists
// they are given, so a dangling or badly sized item is touched during the run instead of passing
// unnoticed.
class ReadingHandlers : public ConnectionListener,
                        public ChatHandler,
                        public RosterEventHandler,
                        public MucEventHandler,
                        public SyncTrackHandler {
 public:
  void onConnect() override {}
  void onDisConnect(int) override {}
  void onPong() override {}
  void onRedirect(const std::string& host, int port) override { seen_ += host.size() + port; }
  void handleReceivedMessages(const std::vector<std::unique_ptr<Message>>& messages) override {
    for (const auto& message : messages) {
      seen_ += message->from().bare().size() + message->toString().size();
      // A message can arrive without a body, so the pointer is tested before its contents are
      // walked.
      if (message->body() == nullptr) continue;
      for (const auto& content : message->body()->contents()) seen_ += content->text().size();
    }
  }
  void handleRosterEvent(RosterOperation, const JID& from, std::string reason, std::string version) override {
    seen_ += from.full().size() + reason.size() + version.size();
  }
  void handleMucEvent(const MUCBody& body) override { seen_ += body.toString().size(); }
  void handleSyncAck(const SyncDL& ack, int) override { seen_ += ack.metaId(); }
  void handleOperationAck(const SyncDL& ack, int) override { seen_ += ack.serverId(); }

 private:
  // Gives the reads a use; the sum itself is never checked, and being unsigned it may wrap.
  size_t seen_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  // Declared before the client, so it is destroyed after it and the registered pointers stay valid
  // for the client's whole life.
  ReadingHandlers handlers;
  ChatClient client;
  client.setCredentials(JID("alice", "org#app", "chat.local", "phone"), "$t$token");
  client.addConnectionListener(&handlers);
  client.addChatHandler(&handlers);
  client.addRosterEventHandler(&handlers);
  client.addMucEventHandler(&handlers);
  // Lies between 0 and size, so either part may be empty: with 10 bytes and a first byte of 25, 25
  // % 11 = 3 gives parts of 3 and 7 bytes. The size test keeps data[0] from being read on empty
  // input.
  const size_t split = size > 0 ? data[0] % (size + 1) : 0;
  client.handleReceivedData(nullptr, std::string(input.substr(0, split)));
  // Goes to the same client, so a frame cut at the split continues here.
  client.handleReceivedData(nullptr, std::string(input.substr(split)));
  client.removeMucEventHandler(&handlers);
  client.removeRosterEventHandler(&handlers);
  client.removeChatHandler(&handlers);
  client.removeConnectionListener(&handlers);
  return 0;
}
