#include "engine/protocol/Parser.h"

#include "engine/protocol/MSync.h"
#include "engine/runtime/VQTunables.h"

namespace velquo::protocol {

namespace {

size_t frameLimit() { return static_cast<size_t>(VQTunables::current().maxFrameBytes); }

}  // namespace

Parser::Parser(CommandHandler* handler, const LogSink* logSink)
    : maxFrameBytes_(frameLimit()), handler_(handler), logSink_(logSink) {}

void Parser::clear() {
  buffer_.clear();
  start_ = 0;
  failed_ = false;
  maxFrameBytes_ = frameLimit();
}

uint32_t Parser::nextFrameLength() const {
  const auto* p = reinterpret_cast<const unsigned char*>(buffer_.data() + start_);
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

bool Parser::isEnough() const {
  if (buffered() < kFrameHeaderBytes) return false;
  uint32_t length = nextFrameLength();
  if (buffered() >= kFrameHeaderBytes + length) return true;
  if (logSink_ != nullptr)
    logSink_->log(kLogInfo, kLogAreaClient,
                  "Parser::isEnough() current length: " + std::to_string(buffered()) +
                      " expect lenght: " + std::to_string(length));
  return false;
}

void Parser::feed(std::string_view bytes, const CompressionBase* compressor) {
  if (failed_) return;
  buffer_.append(bytes);
  while (!failed_ && buffered() >= kFrameHeaderBytes) {
    uint32_t length = nextFrameLength();
    if (length > maxFrameBytes_) {
      failStream();
      break;
    }
    if (!isEnough()) break;
    // The body is copied into the frame node before any handler runs, so a
    // handler may clear() the parser safely.
    std::string_view body(buffer_.data() + start_ + kFrameHeaderBytes, length);
    start_ += kFrameHeaderBytes + length;
    handleFrame(body, compressor);
  }
  compact();
}

void Parser::compact() {
  if (start_ == 0) return;
  buffer_.erase(0, start_);
  start_ = 0;
}

void Parser::failStream() {
  buffer_.clear();
  start_ = 0;
  failed_ = true;
  handler_->handleParseError();
}

void Parser::handleFrame(std::string_view body, const CompressionBase* compressor) {
  MSync frame(body);
  int command = frame.command();
  if (command < 0) {
    failStream();
    return;
  }
  std::string inflated;
  if (frame.compressAlgorithm() >= 1) {
    if (compressor == nullptr || !compressor->decompress(frame.payload(), inflated)) {
      failStream();
      return;
    }
  }
  const std::string& payload = frame.compressAlgorithm() >= 1 ? inflated : frame.payload();
  switch (command) {
    case pb::MSync::SYNC: dispatch<SyncDL>(frame, payload, &CommandHandler::handleSync); break;
    case pb::MSync::UNREAD: dispatch<UnreadDL>(frame, payload, &CommandHandler::handleUnread); break;
    case pb::MSync::NOTICE: dispatch<Notice>(frame, payload, &CommandHandler::handleNotice); break;
    case pb::MSync::PROVISION:
      dispatch<Provision>(frame, payload, &CommandHandler::handleProvision);
      break;
    default: break;  // a command this client does not know: passed over
  }
}

template <typename Node>
void Parser::dispatch(const MSync& frame, const std::string& payload,
                      void (CommandHandler::*handle)(const Node&)) {
  Node node(payload);
  if (handler_->wantsReceivedLog()) handler_->logReceived(frame.debugText(node.toString()));
  (handler_->*handle)(node);
}

}  // namespace velquo::protocol
