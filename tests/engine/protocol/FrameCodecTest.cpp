// Frame writer, zlib payloads and the frame parser: golden frames, split
// streams, mixed compression, and hostile input (oversize frames, zip bombs,
// garbage) that must fail cleanly with bounded memory.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <set>

#include <zlib.h>

#include "engine/protocol/Compression.h"
#include "engine/protocol/MSync.h"
#include "engine/protocol/Parser.h"
#include "engine/protocol/generated/msync.pb.h"
#include "engine/runtime/VQTunables.h"
#include "tests/engine/protocol/WireBytes.h"
#include "tests/support/TestEnvironment.h"

namespace velquo::protocol {
namespace {

using protocoltest::bytes;
using protocoltest::hex;

// Records every parser call as one line, in order.
class RecordingHandler : public CommandHandler {
 public:
  void handleSync(const SyncDL& sync) override { events.push_back("SYNC " + sync.toString()); }
  void handleUnread(const UnreadDL& unread) override {
    events.push_back("UNREAD " + unread.toString());
  }
  void handleNotice(const Notice& notice) override {
    events.push_back("NOTICE " + notice.toString());
  }
  void handleProvision(const Provision& provision) override {
    events.push_back("PROVISION " + provision.toString());
  }
  void handleParseError() override { events.push_back("PARSE_ERROR"); }
  void logReceived(const std::string& text) override { received.push_back(text); }
  // Tests switch this off to show that the debug text is optional while the frames still arrive.
  bool wantsReceivedLog() const override { return logging; }

  std::vector<std::string> events;
  std::vector<std::string> received;
  bool logging = true;
};

// Keeps the text of the parser's log lines and drops their level and area, so a test can compare
// the exact lines.
class RecordingLog : public LogHandler {
 public:
  void handleLog(int, int, const std::string& text) override { lines.push_back(text); }
  std::vector<std::string> lines;
};

// A server frame: the envelope with `command` and `payload`, compressed when
// `compress` is not 0.
std::string serverFrame(pb::MSync_Command command, const std::string& payload, uint32_t compress,
                        const CompressionBase* compressor) {
  // The payload is set uncompressed even when `compress` is not 0; serializeFrame does the
  // compressing and writes the length header. With a null compressor the frame comes out plain.
  pb::MSync wire;
  wire.set_version(pb::MSync::MSYNC_V1);
  wire.set_command(command);
  wire.set_payload(payload);
  wire.set_compress_algorimth(compress);
  return MSync(wire.SerializeAsString()).serializeFrame(compressor);
}

// Puts the four-byte length, highest byte first, in front of any body: six bytes give 00 00 00 06.
// It skips the envelope class, so a test can frame bodies that class would refuse to write.
std::string rawFrame(const std::string& body) {
  std::string frame(4, '\0');
  uint32_t length = static_cast<uint32_t>(body.size());
  for (int i = 0; i < 4; ++i) frame[i] = static_cast<char>(length >> (24 - 8 * i));
  return frame + body;
}

// A queue "q" gives the five bytes 0A 03 12 01 71, which the length sums in the tests below build
// on.
std::string noticePayload(const std::string& queue) {
  pb::CommNotice notice;
  notice.mutable_queue()->set_name(queue);
  return notice.SerializeAsString();
}

class FrameCodecTest : public ::testing::Test {
 protected:
  void SetUp() override { sink.addLogHandler(kLogDebug, kLogAreaClient | kLogAreaConnection, &log); }

  supporttest::TestEnvironment environment;
  CompressionZlib zlib;
  RecordingHandler handler;
  RecordingLog log;
  LogSink sink;
};

TEST_F(FrameCodecTest, PlainAndCompressedFramesMatchTheirGoldenBytes) {
  // The length 6 covers the body without the header: 08 00 is the version, 40 01 the command and
  // 4A 00 the empty payload.
  EXPECT_EQ(hex(MSync(UnreadUL(), 0).serializeFrame(nullptr)), "00 00 00 06 08 00 40 01 4A 00");
  // An empty payload never compresses: the frame goes out plain.
  EXPECT_EQ(hex(MSync(UnreadUL(), 1).serializeFrame(&zlib)), "00 00 00 06 08 00 40 01 4A 00");

  // Sixty letters make a payload of 64 bytes (4A 40), which deflates to 15 (4A 0F). With the mark
  // 20 01 the compressed body is 2 + 2 + 2 + 2 + 15 = 23 bytes, or 0x17; the plain one is 2 + 2 +
  // 2 + 64 = 70, or 0x46.
  SyncUL read(JID(std::string(60, 'a')), 0);
  EXPECT_EQ(hex(MSync(read, 1).serializeFrame(&zlib)),
            "00 00 00 17 08 00 20 01 40 00 4A 0F 78 9C 93 B2 13 B2 49 A4 00 00 00 DE 2E 17 63");
  // Asked to compress without a compressor: plain, without the field.
  EXPECT_EQ(hex(MSync(read, 1).serializeFrame(nullptr)),
            "00 00 00 46 08 00 40 00 4A 40 " + hex(read.serialize()));
}

TEST_F(FrameCodecTest, LoginFrameDecodesWithAnIndependentDecoder) {
  Provision provision;
  provision.setOsType(2);
  provision.setVersion("3.1.1");
  std::string frame = MSync(provision, JID("u", "k", "d", "r"), "$t$tok", 0).serializeFrame(nullptr);
  std::string path = ::testing::TempDir() + "login_frame.bin";
  // The decoder expects a bare message, so the length header is cut off first.
  std::ofstream(path, std::ios::binary) << frame.substr(kFrameHeaderBytes);
  // Error output is merged into the pipe, so that a failure below shows what the decoder said.
  FILE* pipe = popen((std::string(TL_PROTOC) + " --decode_raw < " + path + " 2>&1").c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string decoded;
  char buffer[256];
  while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) decoded.append(buffer, n);
  ASSERT_EQ(pclose(pipe), 0) << "protoc could not decode the frame: " << decoded;
  // Raw decoding knows no field names, so this pins the numbers: 2 is the JID, 3 the token, 8 the
  // command and 9 the payload, whose bytes the decoder opens as a nested message.
  EXPECT_EQ(decoded,
            "1: 0\n2 {\n  1: \"k\"\n  2: \"u\"\n  3: \"d\"\n  4: \"r\"\n}\n3: \"$t$tok\"\n"
            "8: 3\n9 {\n  1: 2\n  2: \"3.1.1\"\n}\n");
}

TEST_F(FrameCodecTest, CompressionKeepsOnlyStreamsNoLongerThanTheInput) {
  // Find inputs whose zlib stream is exactly as long as them, and one longer.
  std::mt19937 random(7);
  std::string noise;
  // Random bytes do not deflate, so their stream is longer than they are. Each zero added below
  // lengthens the input by one byte but the stream by little, so the gap shrinks through one to
  // nothing. The fixed seed makes the search repeatable.
  for (int i = 0; i < 90; ++i) noise.push_back(static_cast<char>(random()));
  std::string equal, longer;
  for (size_t zeros = 0; zeros < 200 && (equal.empty() || longer.empty()); ++zeros) {
    std::string input = noise + std::string(zeros, '\0');
    // The stream may outgrow the input, and compress fails when its buffer is too small, hence the
    // 64 spare bytes.
    std::string stream(input.size() + 64, '\0');
    uLongf length = stream.size();
    ASSERT_EQ(::compress(reinterpret_cast<Bytef*>(stream.data()), &length,
                         reinterpret_cast<const Bytef*>(input.data()), input.size()),
              Z_OK);
    // compress has replaced `length` with the real size of the stream.
    if (length == input.size() && equal.empty()) equal = input;
    if (length == input.size() + 1 && longer.empty()) longer = input;
  }
  ASSERT_FALSE(equal.empty());
  ASSERT_FALSE(longer.empty());
  std::string out = "untouched";
  // The boundary: a stream as long as its input is still accepted, one byte more is refused. A
  // refusal leaves the output as it was, and so the caller can go on with the plain payload.
  EXPECT_TRUE(zlib.compress(equal, out));
  EXPECT_EQ(out.size(), equal.size());
  out = "untouched";
  EXPECT_FALSE(zlib.compress(longer, out));
  EXPECT_EQ(out, "untouched");
  EXPECT_FALSE(zlib.compress("", out));
}

TEST_F(FrameCodecTest, InflatesPayloadsFarLargerThanThreeTimesTheirSize) {
  std::string large(100000, 'z');
  std::string compressed, inflated;
  ASSERT_TRUE(zlib.compress(large, compressed));
  // Makes sure that the input really tests growth: the stream is under 1000 bytes and inflates to
  // 100000, so a buffer sized at a small multiple of the stream would not do.
  ASSERT_LT(compressed.size() * 100, large.size());
  ASSERT_TRUE(zlib.decompress(compressed, inflated));
  EXPECT_EQ(inflated, large);
}

TEST_F(FrameCodecTest, InflationStopsAtTheLimit) {
  // The limit is on the inflated size and is inclusive: 4096 bytes pass and 4097 fail. The failed
  // call leaves no partial output behind.
  CompressionZlib limited(4096);
  std::string compressed, out = "untouched";
  ASSERT_TRUE(zlib.compress(std::string(4096, 'x'), compressed));
  EXPECT_TRUE(limited.decompress(compressed, out));
  EXPECT_EQ(out.size(), 4096u);
  ASSERT_TRUE(zlib.compress(std::string(4097, 'x'), compressed));
  out = "untouched";
  EXPECT_FALSE(limited.decompress(compressed, out));
  EXPECT_EQ(out, "untouched");
  EXPECT_FALSE(limited.decompress(compressed.substr(0, compressed.size() - 3), out));
  EXPECT_FALSE(limited.decompress("not zlib", out));
}

TEST_F(FrameCodecTest, FramesAreHandledInArrivalOrderWithTheirDebugText) {
  Parser parser(&handler, &sink);
  const std::string b(30, 'b');
  // Both frames arrive in a single read, the first plain and the second compressed, so the parser
  // must find the border between them and decide about inflating for each frame separately.
  parser.feed(serverFrame(pb::MSync::NOTICE, noticePayload("a"), 0, nullptr) +
                  serverFrame(pb::MSync::NOTICE, noticePayload(b), 1, &zlib),
              &zlib);
  EXPECT_EQ(handler.events,
            (std::vector<std::string>{"NOTICE { queue : a }", "NOTICE { queue : " + b + " }"}));
  EXPECT_EQ(handler.received,
            (std::vector<std::string>{
                "{ verison : MSYNC_V1, command : NOTICE, payload : { queue : a } }",
                "{ verison : MSYNC_V1, compress_algorimth : 1, command : NOTICE, "
                "payload : { queue : " + b + " } }"}));
  // Frames that arrive whole leave no line in the log; the waiting messages belong to partial
  // frames.
  EXPECT_TRUE(log.lines.empty());
}

TEST_F(FrameCodecTest, AFrameSplitOverThreeReadsIsHandledOnceComplete) {
  Parser parser(&handler, &sink);
  std::string frame = serverFrame(pb::MSync::NOTICE, noticePayload("q"), 0, nullptr);
  // Three bytes are less than a length header, so there is nothing yet to compare with and no line
  // is logged.
  parser.feed(frame.substr(0, 3), &zlib);
  EXPECT_TRUE(log.lines.empty());
  parser.feed(frame.substr(3, 5), &zlib);
  parser.feed(frame.substr(8, 2), &zlib);
  EXPECT_TRUE(handler.events.empty());
  parser.feed(frame.substr(10), &zlib);
  EXPECT_EQ(handler.events, (std::vector<std::string>{"NOTICE { queue : q }"}));
  // The frame is 4 + 11 = 15 bytes. The current length counts the buffered bytes with the header,
  // 3 + 5 = 8 and then 10, while the expected length is that of the body alone. The last read
  // brings the missing five bytes.
  EXPECT_EQ(log.lines, (std::vector<std::string>{
                           "Parser::isEnough() current length: 8 expect lenght: 11",
                           "Parser::isEnough() current length: 10 expect lenght: 11"}));
}

TEST_F(FrameCodecTest, TheSameStreamSplitAtEveryBytePositionGivesTheSameFrames) {
  pb::CommSyncDL batch;
  pb::Meta* meta = batch.add_metas();
  meta->set_id(11);
  meta->set_ns(pb::Meta::CHAT);
  // A chat body with one text of two bytes, "hi". The expected debug text below gives its length
  // and masks the words.
  meta->set_payload(bytes("08 01 22 06 08 00 12 02 68 69"));
  batch.set_is_last(true);
  pb::CommUnreadDL unread;
  unread.add_unread()->mutable_queue()->set_name("q");
  pb::Provision answer;
  answer.add_compress_type(pb::Provision::COMPRESS_ZLIB);
  const std::string stream =
      serverFrame(pb::MSync::PROVISION, answer.SerializeAsString(), 0, nullptr) +
      serverFrame(pb::MSync::SYNC, batch.SerializeAsString(), 1, &zlib) +
      serverFrame(pb::MSync::UNREAD, unread.SerializeAsString(), 0, nullptr) +
      serverFrame(pb::MSync::NOTICE, noticePayload(std::string(40, 'n')), 1, &zlib);

  // The stream fed in one go is the reference; the split runs must reproduce its events exactly.
  Parser whole(&handler, nullptr);
  whole.feed(stream, &zlib);
  const std::vector<std::string> expected = handler.events;
  ASSERT_EQ(expected.size(), 4u);
  EXPECT_EQ(expected[1],
            "SYNC { metas : [ { id : 11, ns : CHAT, payload : { chattype : CHAT, contents : [ { "
            "contenttype : TEXT, text : <masked> 2 bytes } ] } } ], is_last : true }");

  // Includes 0 and the full size, where one of the two reads is empty, as well as splits inside a
  // header and inside compressed data. Each split gets a new parser and handler, so nothing
  // carries over.
  for (size_t split = 0; split <= stream.size(); ++split) {
    RecordingHandler splitHandler;
    Parser parser(&splitHandler, nullptr);
    parser.feed(std::string_view(stream).substr(0, split), &zlib);
    parser.feed(std::string_view(stream).substr(split), &zlib);
    ASSERT_EQ(splitHandler.events, expected) << "split at " << split;
  }
  RecordingHandler byteHandler;
  Parser byteByByte(&byteHandler, nullptr);
  // The extreme case: each header and body is put together from single bytes.
  for (char c : stream) byteByByte.feed(std::string_view(&c, 1), &zlib);
  EXPECT_EQ(byteHandler.events, expected);
}

TEST_F(FrameCodecTest, ReceivedCompressionTwoIsInflatedLikeOne) {
  Parser parser(&handler, &sink);
  // The frame is marked 2 but its payload is an ordinary zlib stream, so the parser must treat the
  // mark like 1.
  parser.feed(serverFrame(pb::MSync::NOTICE, noticePayload(std::string(30, 'q')), 2, &zlib), &zlib);
  EXPECT_EQ(handler.events, (std::vector<std::string>{"NOTICE { queue : " + std::string(30, 'q') +
                                                      " }"}));
}

TEST_F(FrameCodecTest, UnknownCommandsArePassedOverSilently) {
  Parser parser(&handler, &sink);
  // Command 4 has no handler method. Its frame must still be consumed by its full length, or the
  // notice behind it would be read from the wrong place.
  parser.feed(rawFrame(bytes("08 00 40 04 4A 00")) +
                  serverFrame(pb::MSync::NOTICE, noticePayload("q"), 0, nullptr),
              &zlib);
  EXPECT_EQ(handler.events, (std::vector<std::string>{"NOTICE { queue : q }"}));
  // The one text belongs to the notice: the unknown frame is not logged as received either.
  EXPECT_EQ(handler.received.size(), 1u);
}

TEST_F(FrameCodecTest, BadFramesAreParseErrorsAndNothingBehindThemIsDispatched) {
  const std::string good = serverFrame(pb::MSync::NOTICE, noticePayload("q"), 0, nullptr);
  std::string corruptZlib = serverFrame(pb::MSync::NOTICE, noticePayload(std::string(40, 'c')), 1,
                                        &zlib);
  // The payload is the last field, and a zlib stream ends in a four-byte checksum. The changed
  // byte lies just before that, in the deflated data, so the envelope still parses and the failure
  // comes from inflating.
  corruptZlib[corruptZlib.size() - 6] ^= 0x55;
  struct Case {
    const char* name;
    std::string frame;
    const CompressionBase* compressor;
  };
  const Case cases[] = {
      {"empty frame", rawFrame(""), &zlib},
      {"envelope without command", rawFrame(bytes("08 00 4A 00")), &zlib},
      {"not an envelope", rawFrame(bytes("0A 05 01")), &zlib},
      {"compressed without compressor",
       serverFrame(pb::MSync::NOTICE, noticePayload(std::string(40, 'c')), 1, &zlib), nullptr},
      {"corrupt zlib payload", corruptZlib, &zlib},
  };
  for (const Case& c : cases) {
    RecordingHandler caseHandler;
    Parser parser(&caseHandler, nullptr);
    // The good frame in front is dispatched. The one behind the bad frame is not, nor is the one
    // in the next read: after an error the parser ignores its input, and the error is reported
    // once.
    parser.feed(good + c.frame + good, c.compressor);
    parser.feed(good, c.compressor);
    EXPECT_EQ(caseHandler.events,
              (std::vector<std::string>{"NOTICE { queue : q }", "PARSE_ERROR"}))
        << c.name;
    // Clearing ends the error state, and the same parser works again.
    parser.clear();
    parser.feed(good, c.compressor);
    EXPECT_EQ(caseHandler.events.back(), "NOTICE { queue : q }") << c.name;
  }
}

TEST_F(FrameCodecTest, OversizeFrameFailsAtItsHeaderWithoutBuffering) {
  VQTunables tunables = VQTunables::current();
  // The limit applies to the body without its header, so a frame of 4 + 1024 bytes still passes.
  tunables.maxFrameBytes = 1024;
  VQTunables::set(tunables);
  Parser parser(&handler, &sink);
  // 1011 letters fill the limit exactly: 3 bytes in front of the name and 3 in front of the queue
  // make 1017, the payload's own prefix takes 3 more, and version and command take 4, which gives
  // 1024.
  std::string atLimit = serverFrame(pb::MSync::NOTICE, noticePayload(std::string(1011, 'q')), 0,
                                    nullptr);
  ASSERT_EQ(atLimit.size(), 4u + 1024u);
  parser.feed(atLimit, &zlib);
  EXPECT_EQ(handler.events.size(), 1u);

  // The header alone, stating 1025 bytes, one too many. The error comes before a single byte of
  // the body.
  parser.feed(bytes("00 00 04 01"), &zlib);
  EXPECT_EQ(handler.events.back(), "PARSE_ERROR");
  // A large read after the error adds no event and no waiting message.
  parser.feed(std::string(64 * 1024, 'x'), &zlib);
  EXPECT_EQ(handler.events.size(), 2u);
  EXPECT_TRUE(log.lines.empty());

  // The largest length the header can state, at the default limit.
  VQTunables::set(VQTunables{});
  RecordingHandler hugeHandler;
  Parser huge(&hugeHandler, &sink);
  // The length must be handled as unsigned: read as a signed number, these four bytes would be -1
  // and pass under the limit.
  huge.feed(bytes("FF FF FF FF 08"), &zlib);
  EXPECT_EQ(hugeHandler.events, (std::vector<std::string>{"PARSE_ERROR"}));
}

// An upload is measured against the frame limit without building its frame:
// it fits exactly when its frame, written uncompressed, does with room for
// the compression mark (two bytes) that the frame carries when compressed.
TEST_F(FrameCodecTest, AnUploadFitsWhenItsFrameStaysWithinTheLimitCompressedOrNot) {
  constexpr size_t kLimit = 1024;
  constexpr size_t kCompressionMarkBytes = 2;
  VQTunables tunables = VQTunables::current();
  tunables.maxFrameBytes = kLimit;
  VQTunables::set(tunables);
  // Around the limit byte by byte, and far beyond it, where a length takes
  // more bytes.
  std::vector<size_t> payloadSizes = {0, 300000};
  for (size_t bytes = 950; bytes <= 1050; ++bytes) payloadSizes.push_back(bytes);
  std::set<bool> outcomes;
  for (size_t payloadBytes : payloadSizes) {
    SCOPED_TRACE(payloadBytes);
    Meta meta(pb::Meta::CHAT);
    meta.setTo(JID("bob"));
    meta.setPayload(std::string(payloadBytes, 'p'));
    // Marked 0, so this is the plain frame. It is built from the same Meta that uploadFits
    // measures, so the length of the drawn id is the same on both sides.
    MSync frame(SyncUL(meta), 0);
    const size_t bodyBytes = frame.serializeFrame(nullptr).size() - kFrameHeaderBytes;
    // With the two bytes of the mark, a body of 1022 bytes still fits and one of 1023 does not.
    const bool fits = bodyBytes + kCompressionMarkBytes <= kLimit;
    EXPECT_EQ(MSync::uploadFits(meta), fits) << bodyBytes;
    outcomes.insert(fits);
  }
  // Guards the test itself: both answers must have occurred, or the loop would prove nothing about
  // the border.
  EXPECT_EQ(outcomes.size(), 2u) << "the sizes do not straddle the limit";
}

TEST_F(FrameCodecTest, ZipBombIsAParseErrorWithBoundedMemory) {
  VQTunables tunables = VQTunables::current();
  tunables.maxFrameBytes = 1024 * 1024;
  VQTunables::set(tunables);
  // Created after the limit was lowered to 1 MiB. The fixture's own compressor serves just to
  // build the payload.
  CompressionZlib limited;
  // 8 MiB of zeros deflate to about 8 KiB, and would inflate past the limit.
  std::string compressed;
  ASSERT_TRUE(zlib.compress(std::string(8 * 1024 * 1024, '\0'), compressed));
  ASSERT_LT(compressed.size(), 16u * 1024);
  pb::MSync wire;
  wire.set_command(pb::MSync::SYNC);
  wire.set_compress_algorimth(1);
  // The payload is already compressed, so the envelope is framed as it is instead of going through
  // serverFrame, which would compress it again. At under 16 KiB of payload the frame is far below
  // the limit, and the error can come from the inflation alone.
  wire.set_payload(compressed);
  Parser parser(&handler, &sink);
  parser.feed(rawFrame(wire.SerializeAsString()), &limited);
  EXPECT_EQ(handler.events, (std::vector<std::string>{"PARSE_ERROR"}));
}

TEST_F(FrameCodecTest, HandlersThatSkipTheLogStillGetEveryFrame) {
  // The debug text is skipped when the handler does not want it, but dispatching must not depend
  // on that.
  handler.logging = false;
  Parser parser(&handler, &sink);
  parser.feed(serverFrame(pb::MSync::NOTICE, noticePayload("q"), 0, nullptr), &zlib);
  EXPECT_EQ(handler.events.size(), 1u);
  EXPECT_TRUE(handler.received.empty());
}

TEST_F(FrameCodecTest, AHandlerMayClearTheParserWhileAFrameIsDispatched) {
  class ClearingHandler : public RecordingHandler {
   public:
    Parser* parser = nullptr;
    // Clears the parser from inside its own callback, while the second frame of the same read is
    // still waiting. The parser has to notice this on return and must not go on with the old
    // contents.
    void handleNotice(const Notice& notice) override {
      RecordingHandler::handleNotice(notice);
      parser->clear();
    }
  } clearing;
  Parser parser(&clearing, nullptr);
  // Handler and parser point at each other, so this link can be made only once both exist.
  clearing.parser = &parser;
  const std::string frame = serverFrame(pb::MSync::NOTICE, noticePayload("q"), 0, nullptr);
  parser.feed(frame + frame, &zlib);
  // The second frame was dropped by the clear. The next read is handled normally, so the parser is
  // left ready for use and not in its error state.
  EXPECT_EQ(clearing.events.size(), 1u);
  parser.feed(frame, &zlib);
  EXPECT_EQ(clearing.events.size(), 2u);
}

}  // namespace
}  // namespace velquo::protocol
