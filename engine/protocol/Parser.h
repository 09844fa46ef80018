#pragma once
// Parser: cuts the received byte stream into frames (a 4-byte big-endian
// length, then an MSync body), inflates compressed payloads and hands each
// frame's command node to the CommandHandler, strictly in arrival order.
//
// Outside input is bounded: a frame whose length passes the frame limit
// (VQTunables::maxFrameBytes, read at construction and at clear()) is a
// parse error at once, without waiting for or buffering its bytes. After any
// parse error the stream can no longer be trusted: the buffer is dropped and
// later bytes are ignored until clear() (called at each new connect).
//
// Thread safety: none. feed() runs on the receive thread only; clear() before
// the connection delivers anything.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/protocol/CommandHandler.h"
#include "engine/protocol/Compression.h"
#include "engine/protocol/LogSink.h"

namespace velquo::protocol {

class MSync;

class Parser {
 public:
  // Neither the handler nor the log sink (may be null) is owned.
  Parser(CommandHandler* handler, const LogSink* logSink);
  virtual ~Parser() = default;
  Parser(const Parser&) = delete;
  Parser& operator=(const Parser&) = delete;

  // Appends the bytes and handles every complete frame in the buffer.
  void feed(std::string_view bytes, const CompressionBase* compressor);
  // Empties the buffer and accepts a new stream.
  void clear();
  // True when the buffer holds a complete frame; otherwise logs how much is
  // buffered and how much the next frame needs.
  bool isEnough() const;

 private:
  size_t buffered() const { return buffer_.size() - start_; }
  uint32_t nextFrameLength() const;
  void handleFrame(std::string_view body, const CompressionBase* compressor);
  template <typename Node>
  void dispatch(const MSync& frame, const std::string& payload,
                void (CommandHandler::*handle)(const Node&));
  void failStream();
  void compact();

  std::string buffer_;
  // Frames before start_ are handled; the buffer is compacted once per feed.
  size_t start_ = 0;
  bool failed_ = false;
  size_t maxFrameBytes_;
  CommandHandler* handler_;
  const LogSink* logSink_;
};

}  // namespace velquo::protocol
