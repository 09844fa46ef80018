// Frame parser throughput against its floor: 10,000 SYNC frames, each with
// one chat item of a 512-byte text body, fed through the parser with
// dispatch (plain and zlib payloads), and the same bytes decoded with bare
// protobuf ParseFromArray plus zlib uncompress. The parser should reach at
// least 0.8 of the floor's throughput.

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <random>
#include <string>
#include <vector>

#include "engine/protocol/Compression.h"
#include "engine/protocol/MSync.h"
#include "engine/protocol/MessageBody.h"
#include "engine/protocol/Parser.h"
#include "engine/protocol/generated/messagebody.pb.h"
#include "engine/protocol/generated/msync.pb.h"

namespace {

using namespace velquo;
using namespace velquo::protocol;

// Also the item count every run must reach: each frame carries one item, so any other total fails
// the run.
constexpr int kFrames = 10000;
constexpr size_t kTextBytes = 512;
// The size of one socket read handed to the parser.
constexpr size_t kReadBytes = 64 * 1024;
// Capacity of the floor's inflate buffer. It has to exceed one inflated batch, which here is a
// 512-byte text plus its message fields.
constexpr size_t kMaxPayloadBytes = 64 * 1024;

// Chat text of words drawn from a small vocabulary: compresses like talk.
std::string chatText(std::mt19937& random) {
  static const char* const kWords[] = {"hello", "live", "room", "gift",  "heart", "travel",
                                       "paris", "night", "wow", "again", "see",   "you"};
  std::string text;
  while (text.size() < kTextBytes) {
    text += kWords[random() % std::size(kWords)];
    text += ' ';
  }
  // The last word can overshoot: at 510 characters "night " makes 516, cut back to 512, so every
  // body has the same length.
  text.resize(kTextBytes);
  return text;
}

// Nests the text from the inside out: message body, chat item, sync batch, envelope. The payload
// is set uncompressed even when `compress` is 1; deflating is left to serializeFrame, which is why
// it gets the codec.
std::string syncFrame(uint64_t id, const std::string& text, uint32_t compress,
                      const CompressionBase& zlib) {
  auto content = std::make_unique<MessageBodyContent>(pb::MessageBody_Content::TEXT);
  content->setText(text);
  MessageBody body(pb::MessageBody::CHATROOM, JID("sender"), JID("room"), std::move(content));
  pb::CommSyncDL batch;
  pb::Meta* meta = batch.add_metas();
  meta->set_id(id);
  meta->set_ns(pb::Meta::CHAT);
  meta->set_payload(body.serialize());
  pb::MSync wire;
  wire.set_version(pb::MSync::MSYNC_V1);
  wire.set_command(pb::MSync::SYNC);
  wire.set_compress_algorimth(compress);
  wire.set_payload(batch.SerializeAsString());
  return MSync(wire.SerializeAsString()).serializeFrame(&zlib);
}

// Both streams are built together on the first call and kept until exit. The callers fetch theirs
// ahead of the timed loop, so building is not measured. The fixed seed repeats the same texts in
// every process.
const std::string& stream(bool compressed) {
  static const std::vector<std::string> streams = [] {
    CompressionZlib zlib;
    std::mt19937 random(42);
    std::vector<std::string> built(2);
    for (int i = 0; i < kFrames; ++i) {
      std::string text = chatText(random);
      // The same id and text go into both streams, so they differ only in compression.
      built[0] += syncFrame(i + 1, text, 0, zlib);
      built[1] += syncFrame(i + 1, text, 1, zlib);
    }
    return built;
  }();
  return streams[compressed ? 1 : 0];
}

// Counts the chat items dispatched, as the protocol client walks them.
class CountingHandler : public CommandHandler {
 public:
  void handleSync(const SyncDL& sync) override { items += sync.metasCount(); }
  void handleUnread(const UnreadDL&) override {}
  void handleNotice(const Notice&) override {}
  void handleProvision(const Provision&) override {}
  void handleParseError() override { ++errors; }
  void logReceived(const std::string&) override {}
  bool wantsReceivedLog() const override { return false; }

  int64_t items = 0;
  int64_t errors = 0;
};

// Handler and parser are made anew for each pass over the stream, so neither counts nor buffered
// bytes carry over into the next one.
void feedFrames(benchmark::State& state, bool compressed) {
  const std::string& bytes = stream(compressed);
  CompressionZlib zlib;
  for (auto _ : state) {
    CountingHandler handler;
    Parser parser(&handler, nullptr);
    // Reads are cut without regard to frame borders, so a frame can begin in one read and end in
    // the next, and the parser has to keep the partial bytes between calls. substr shortens the
    // last read to what is left.
    for (size_t offset = 0; offset < bytes.size(); offset += kReadBytes)
      parser.feed(std::string_view(bytes).substr(offset, kReadBytes), &zlib);
    if (handler.items != kFrames || handler.errors != 0) state.SkipWithError("frames lost");
    benchmark::DoNotOptimize(handler.items);
  }
  state.SetItemsProcessed(state.iterations() * kFrames);
  // Counts bytes as framed, deflated in the zlib case, so byte rates compare only between runs
  // over the same stream.
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}

void BM_FeedPlainFrames(benchmark::State& state) { feedFrames(state, false); }
void BM_FeedZlibFrames(benchmark::State& state) { feedFrames(state, true); }

// The floor: the same frames cut by hand and decoded with bare calls.
void BM_RawProtobufZlib(benchmark::State& state) {
  const bool compressed = state.range(0) != 0;
  const std::string& bytes = stream(compressed);
  // Allocated once and reused, so the floor pays for no inflate buffer per frame.
  std::string inflated(kMaxPayloadBytes, '\0');
  for (auto _ : state) {
    int64_t items = 0;
    size_t offset = 0;
    while (offset + 4 <= bytes.size()) {
      const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + offset);
      // Big-endian length of the envelope, without these four bytes: 00 00 02 58 gives 2 * 256 +
      // 88 = 600, and the next frame starts 604 bytes on. Widening to uint32_t first keeps the
      // shift by 24 out of signed int.
      uint32_t length = (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
      pb::MSync envelope;
      envelope.ParseFromArray(bytes.data() + offset + 4, static_cast<int>(length));
      pb::CommSyncDL batch;
      if (envelope.compress_algorimth() >= 1) {
        // Capacity going in, inflated size coming out. It must be set again for each frame, or the
        // previous frame's size would become the limit.
        uLongf inflatedLength = inflated.size();
        uncompress(reinterpret_cast<Bytef*>(inflated.data()), &inflatedLength,
                   reinterpret_cast<const Bytef*>(envelope.payload().data()),
                   envelope.payload().size());
        batch.ParseFromArray(inflated.data(), static_cast<int>(inflatedLength));
      } else {
        batch.ParseFromString(envelope.payload());
      }
      items += batch.metas_size();
      offset += 4 + length;
    }
    if (items != kFrames) state.SkipWithError("frames lost");
    benchmark::DoNotOptimize(items);
  }
  state.SetItemsProcessed(state.iterations() * kFrames);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}

BENCHMARK(BM_FeedPlainFrames)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FeedZlibFrames)->Unit(benchmark::kMillisecond);
// Argument 0 is the floor for BM_FeedPlainFrames, 1 the floor for BM_FeedZlibFrames.
BENCHMARK(BM_RawProtobufZlib)->ArgName("compressed")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
