#include "engine/protocol/Parser.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "engine/protocol/MSync.h"
#include "engine/protocol/generated/msync.pb.h"
#include "engine/runtime/VQTunables.h"

namespace velquo::protocol {

namespace {

size_t frameLimit() { return static_cast<size_t>(VQTunables::current().maxFrameBytes); }

uint32_t readLength(std::string_view data) {
  const auto* p = reinterpret_cast<const unsigned char*>(data.data());
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

}  // namespace

Parser::Parser(CommandHandler* handler, const LogSink* logSink)
    : maxFrameBytes_(frameLimit()), handler_(handler), logSink_(logSink) {}

void Parser::clear() {
  buffer_.clear();
  failed_ = false;
  ++generation_;
  maxFrameBytes_ = frameLimit();
}

bool Parser::isEnough() const {
  return buffer_.size() >= kFrameHeaderBytes && holdsFrame(buffer_.size(), readLength(buffer_));
}

bool Parser::holdsFrame(size_t available, uint32_t length) const {
  if (available >= kFrameHeaderBytes + length) return true;
  if (logSink_ != nullptr)
    logSink_->log(kLogInfo, kLogAreaClient,
                  "Parser::isEnough() current length: " + std::to_string(available) +
                      " expect lenght: " + std::to_string(length));
  return false;
}

void Parser::feed(std::string_view bytes, const CompressionBase* compressor) {
  if (failed_) return;
  if (!buffer_.empty()) {
    // Complete the pending frame from the front of the new bytes.
    bytes.remove_prefix(topUpPending(bytes));
    size_t used = handleFrames(buffer_, compressor);
    if (used == stop()) return;
    buffer_.erase(0, used);
    if (!buffer_.empty()) return;
  }
  // Read the frames straight from the received bytes; keep only an
  // incomplete tail, so each byte is copied at most once.
  size_t used = handleFrames(bytes, compressor);
  if (used != stop()) buffer_.assign(bytes.substr(used));
}

size_t Parser::topUpPending(std::string_view bytes) {
  size_t taken = 0;
  auto take = [&](size_t wanted) {
    size_t count = std::min(wanted > buffer_.size() ? wanted - buffer_.size() : 0,
                            bytes.size() - taken);
    buffer_.append(bytes.substr(taken, count));
    taken += count;
  };
  take(kFrameHeaderBytes);
  if (buffer_.size() < kFrameHeaderBytes) return taken;
  uint32_t length = readLength(buffer_);
  // An oversize length is rejected by handleFrames before anything else.
  if (length <= maxFrameBytes_) take(kFrameHeaderBytes + length);
  return taken;
}

size_t Parser::handleFrames(std::string_view data, const CompressionBase* compressor) {
  size_t used = 0;
  while (data.size() - used >= kFrameHeaderBytes) {
    uint32_t length = readLength(data.substr(used));
    if (length > maxFrameBytes_) {
      failStream();
      return stop();
    }
    if (!holdsFrame(data.size() - used, length)) break;
    std::string_view body = data.substr(used + kFrameHeaderBytes, length);
    used += kFrameHeaderBytes + length;
    // The frame node copies the body before any handler runs, so a handler
    // may clear() the parser (and its buffer) safely.
    uint64_t generation = generation_;
    handleFrame(body, compressor);
    if (failed_ || generation != generation_) return stop();
  }
  return used;
}

void Parser::failStream() {
  buffer_.clear();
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
  std::string payload = frame.takePayload();
  if (frame.compressAlgorithm() >= 1) {
    std::string inflated;
    if (compressor == nullptr || !compressor->decompress(payload, inflated)) {
      failStream();
      return;
    }
    payload = std::move(inflated);
  }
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
void Parser::dispatch(MSync& envelope, std::string& payload, void (CommandHandler::*handle)(const Node&)) {
  Node node(payload);
  if (handler_->wantsReceivedLog()) {
    // A page's text is long: it is composed from the frame itself, handed
    // over whole, off this thread when the handler can, rather than ahead of
    // the page's handling.
    auto frame = std::make_shared<const std::pair<MSync, std::string>>(std::move(envelope), std::move(payload));
    handler_->logReceivedLater([frame] { return frame->first.debugText(Node(frame->second).toString()); });
  }
  (handler_->*handle)(node);
}

}  // namespace velquo::protocol
