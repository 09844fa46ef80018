// Feeds arbitrary bytes to the frame parser (split in two reads) and to every
// body parse, printing each node's debug text: nothing may crash, hang or
// allocate without bound, whatever the peer sends.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/protocol/Compression.h"
#include "engine/protocol/MSync.h"
#include "engine/protocol/MUCBody.h"
#include "engine/protocol/MessageBody.h"
#include "engine/protocol/Parser.h"
#include "engine/protocol/RosterBody.h"
#include "engine/protocol/Statistics.h"
#include "engine/protocol/generated/keyvalue.pb.h"
#include "engine/protocol/generated/msync.pb.h"

namespace {

using namespace velquo::protocol;

// Small limits keep each run fast; the bound is what is under test.
constexpr size_t kFuzzInflateLimit = 1 << 20;

// Reads every item of a received frame the way the protocol client does.
void readMeta(const velquo::pb::Meta& wire) {
  Message message(wire);
  if (message.body() != nullptr) {
    for (const auto& content : message.body()->contents()) content->toString();
  }
  message.toString();
  MUCMeta muc(wire);
  muc.payloadText();
  RosterMeta roster(wire);
  roster.payloadText();
  Statistics statistics(wire);
  statistics.operation();
  statistics.toString();
}

class ReadingHandler : public CommandHandler {
 public:
  void handleSync(const SyncDL& sync) override {
    for (int i = 0; i < sync.metasCount(); ++i) readMeta(sync.metaAt(i));
    if (sync.status() != nullptr) sync.status()->redirectInfoAt(0);
  }
  void handleUnread(const UnreadDL& unread) override {
    for (int i = 0; i < unread.unreadCount(); ++i) MetaQueue(unread.unreadAt(i)).queue().bare();
  }
  void handleNotice(const Notice& notice) override { notice.queue().full(); }
  void handleProvision(const Provision& provision) override { provision.firstCompressType(); }
  void handleParseError() override {}
  void logReceived(const std::string& text) override { sink_ += text.size(); }

 private:
  size_t sink_ = 0;
};

void parseEveryBody(const std::string& bytes) {
  MessageBody body;
  body.parse(bytes);
  body.toString();
  MUCBody muc;
  muc.parse(bytes);
  muc.toString();
  RosterBody roster;
  roster.parse(bytes);
  roster.toString();
  StatisticsBody(bytes).toString();
  Provision(bytes).toString();
  SyncDL(bytes).toString();
  UnreadDL(bytes).toString();
  Notice(bytes).toString();
  velquo::pb::KeyValue keyValue;
  keyValue.ParseFromString(bytes);
  KeyValue(keyValue).toString();
  MSync frame(bytes);
  frame.debugText("");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  CompressionZlib zlib(kFuzzInflateLimit);
  ReadingHandler handler;
  Parser parser(&handler, nullptr);
  size_t split = size > 0 ? data[0] % (size + 1) : 0;
  parser.feed(input.substr(0, split), &zlib);
  parser.feed(input.substr(split), &zlib);
  parseEveryBody(std::string(input));
  return 0;
}
