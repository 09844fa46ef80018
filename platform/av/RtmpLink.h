#pragma once
// RtmpLink: one RTMP connection through librtmp, for playing or publishing
// one stream. open() connects, shakes hands and asks to play or publish, and
// answers how it ended: the server's own "NetStream.Play.StreamNotFound" is
// told apart from every other failure because the link reads each status
// message itself before librtmp acts on it. Once open, read() hands over
// audio and video packets (control messages are answered on the way) and
// send() writes them.
//
// Thread safety: one thread drives open/read/send/close; abort() may be
// called from any other thread at any time and wakes a blocked call, which
// then fails with Aborted. The byte counts may be read from any thread.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

struct RTMP;

namespace av {

class RtmpLink {
 public:
  enum class Mode { Play, Publish };
  enum class Result { Ok, CannotConnect, StreamNotFound, Refused, Lost, TimedOut, Aborted };

  // FLV tag types of the packets read() answers and send() takes.
  static constexpr std::uint8_t kAudio = 8;
  static constexpr std::uint8_t kVideo = 9;

  struct Packet {
    std::uint8_t type = 0;
    std::uint32_t timestamp = 0;  // milliseconds
    std::vector<std::uint8_t> body;
  };

  RtmpLink();
  ~RtmpLink();
  RtmpLink(const RtmpLink&) = delete;
  RtmpLink& operator=(const RtmpLink&) = delete;

  // Blocks until the server starts the stream (Ok), refuses it, `timeoutSeconds`
  // pass without an answer, or abort() is called.
  Result open(const std::string& url, Mode mode, double timeoutSeconds);
  // The next audio or video packet. TimedOut when nothing at all arrived
  // within `waitSeconds` (nothing is lost; read again).
  Result read(Packet& packet, double waitSeconds);
  // Writes one packet; false once the link is lost or aborted.
  bool send(std::uint8_t type, std::uint32_t timestamp, const std::uint8_t* body, std::size_t size);
  // Answers what the server sent meanwhile (pings, acknowledgements) without
  // blocking; false once the server has closed the link.
  bool serviceIncoming();
  // Kernel send buffer of the link, asked for right after connecting.
  void setSendBufferBytes(int bytes) { sendBufferBytes_ = bytes; }
  // Longest a send may stay blocked before the link counts as lost.
  void setSendTimeout(double seconds) { sendTimeoutSeconds_ = seconds; }
  // Bytes that send() has written to the socket so far, RTMP chunk headers
  // included.
  std::uint64_t bytesSent() const { return bytesSent_.load(); }
  // Bytes written that the kernel has not passed on to the network yet
  // (unsent or unacknowledged).
  std::size_t unsentBytes() const;
  // Bytes the receiver holds unread, as its window shows: how far it is
  // below the widest it was, once it is below half of that. A receiver
  // whose own onward link is slower (a proxy on the path) fills up, and its
  // window closes, before anything waits here.
  std::size_t heldByReceiverBytes() const;
  // Bytes of the packets sent that have left this machine's socket and that
  // the receiver has read. Never shrinks, though the socket holds part of a
  // packet larger than its buffer before send() has counted it.
  std::uint64_t passedOnBytes() const;

  void abort();
  void close();
  bool isAborted() const;

 private:
  Result connect(double timeoutSeconds);
  // Reads one complete packet of any kind within the wait; handles status
  // messages and control packets.
  Result readAny(Packet& packet, double waitSeconds, bool& isMedia);
  bool waitReadable(double seconds) const;
  void setSocketTimeout(int option, double seconds) const;
  // open()'s work, between marking the link opening and not.
  Result handshake(const std::string& url, Mode mode, double timeoutSeconds);
  void setOpening(bool opening);
  // Shuts the socket down as abort() needs; caller holds mutex_.
  void endSocket();
  // The link's descriptor ends with the connection: closed once the library
  // has closed its own (after a failed read or write), and by close().
  void closeOwnDescriptorIfLibraryClosed();
  void closeOwnDescriptor();  // caller holds mutex_
  // Inspects an onStatus message: its code ("" if none) and level.
  static std::string statusCode(const std::uint8_t* body, std::size_t size, std::string& level);

  RTMP* rtmp_ = nullptr;
  std::string url_;  // librtmp keeps pointers into it
  int sendBufferBytes_ = 0;
  double sendTimeoutSeconds_ = 0;
  bool streamNotFound_ = false;
  std::atomic<std::uint64_t> bytesSent_{0};
  mutable std::atomic<std::uint64_t> passedOn_{0};
  mutable std::atomic<std::uint32_t> widestWindow_{0};
  mutable std::mutex mutex_;
  int fd_ = -1;  // the link's own descriptor of the socket, closed by close()
  bool aborted_ = false;
  bool opening_ = false;  // open() runs: abort() ends only the reading side
};

}  // namespace av
