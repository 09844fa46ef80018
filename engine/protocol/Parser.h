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
  // Handles the complete frames at the front of `data`; returns the bytes
  // they took, or stop() when a parse error or clear() ended the stream.
  size_t handleFrames(std::string_view data, const CompressionBase* compressor);
  // Moves bytes from the front of `bytes` into the buffer, up to the end of
  // the pending frame; returns how many it took.
  size_t topUpPending(std::string_view bytes);
  // True when `available` bytes hold the frame of `length`; logs otherwise.
  bool holdsFrame(size_t available, uint32_t length) const;
  void handleFrame(std::string_view body, const CompressionBase* compressor);
  // Parses the payload into the command's node and hands it to the handler;
  // the envelope (its payload taken out) and the payload may be moved away
  // for the frame's log text.
  template <typename Node>
  void dispatch(MSync& envelope, std::string& payload, void (CommandHandler::*handle)(const Node&));
  void failStream();
  static constexpr size_t stop() { return std::string_view::npos; }

  // Bytes of an incomplete frame, kept until the rest arrives.
  std::string buffer_;
  bool failed_ = false;
  // Counts clear() calls, so a dispatch loop notices a handler's clear().
  uint64_t generation_ = 0;
  size_t maxFrameBytes_;
  CommandHandler* handler_;
  const LogSink* logSink_;
};

}  // namespace velquo::protocol
