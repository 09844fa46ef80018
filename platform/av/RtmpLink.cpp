#include "platform/av/RtmpLink.h"

#include <algorithm>

extern "C" {
#include <libavutil/log.h>
}
#include <librtmp/amf.h>
#include <librtmp/log.h>
#include <librtmp/rtmp.h>
#include <netdb.h>
#include <netinet/in.h>
#include <fcntl.h>
#include <poll.h>
#include <linux/sockios.h>
#include <linux/tcp.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "platform/av/MediaTunables.h"

namespace av {
namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr std::uint8_t kSetChunkSize = 0x01;
constexpr std::uint8_t kInvoke = 0x14;
constexpr int kControlChannel = 0x02;
constexpr int kMediaChannel = 0x04;
constexpr int kDefaultRtmpPort = 1935;
// A media message's first chunk header (basic header and full message
// header), each further chunk's (basic header only), and the extended
// timestamp every chunk carries once timestamps pass 24 bits.
constexpr std::size_t kFirstChunkHeaderBytes = 12;
constexpr std::size_t kNextChunkHeaderBytes = 1;
constexpr std::size_t kExtendedTimestampBytes = 4;
constexpr std::uint32_t kLargestPlainTimestamp = 0xFFFFFF;

// Bytes a media message of `size` takes on the wire in chunks of `chunkSize`.
std::uint64_t wireBytes(std::size_t size, std::uint32_t timestamp, std::size_t chunkSize) {
  std::size_t chunks = size == 0 || chunkSize == 0 ? 1 : (size + chunkSize - 1) / chunkSize;
  std::size_t extended = timestamp >= kLargestPlainTimestamp ? kExtendedTimestampBytes * chunks : 0;
  return size + kFirstChunkHeaderBytes + kNextChunkHeaderBytes * (chunks - 1) + extended;
}

// librtmp writes with plain send(), so a peer that closes the link would
// raise SIGPIPE; its own error reporting is what the link uses instead.
void prepareLibrary() {
  static std::once_flag once;
  std::call_once(once, [] {
    ::signal(SIGPIPE, SIG_IGN);
    RTMP_LogSetLevel(RTMP_LOGCRIT);
    // Codec chatter would flood the log; real failures come back as results.
    av_log_set_level(AV_LOG_ERROR);
    // The library makes its one shared TLS context on its first set-up, with
    // an unguarded check: two links set up at once on two threads would each
    // make one and lose the other. One set-up here makes it once.
    RTMP* first = RTMP_Alloc();
    RTMP_Init(first);
    RTMP_Free(first);
  });
}

double secondsUntil(SteadyClock::time_point deadline) {
  return std::chrono::duration<double>(deadline - SteadyClock::now()).count();
}

bool resolve(const std::string& host, int port, sockaddr_in& address) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) return false;
  std::memcpy(&address, found->ai_addr, sizeof address);
  address.sin_port = htons(static_cast<uint16_t>(port));
  ::freeaddrinfo(found);
  return true;
}

std::string text(const AVal& value) { return std::string(value.av_val ? value.av_val : "", value.av_len > 0 ? value.av_len : 0); }

}  // namespace

RtmpLink::RtmpLink() { prepareLibrary(); }

RtmpLink::~RtmpLink() { close(); }

RtmpLink::Result RtmpLink::open(const std::string& url, Mode mode, double timeoutSeconds) {
  close();
  setOpening(true);
  const Result result = handshake(url, mode, timeoutSeconds);
  setOpening(false);
  // An abort that came while the link opened ended only its reading side.
  return result == Result::Ok && isAborted() ? Result::Aborted : result;
}

void RtmpLink::setOpening(bool opening) {
  std::lock_guard lock(mutex_);
  opening_ = opening;
}

RtmpLink::Result RtmpLink::handshake(const std::string& url, Mode mode, double timeoutSeconds) {
  auto deadline = SteadyClock::now() + std::chrono::duration_cast<SteadyClock::duration>(
                                           std::chrono::duration<double>(timeoutSeconds));
  rtmp_ = RTMP_Alloc();
  RTMP_Init(rtmp_);
  url_ = url;
  if (!RTMP_SetupURL(rtmp_, url_.data())) return Result::CannotConnect;
  if (mode == Mode::Publish) {
    RTMP_EnableWrite(rtmp_);
  } else {
    rtmp_->Link.lFlags |= RTMP_LF_LIVE;
  }
  Result connected = connect(timeoutSeconds);
  if (connected != Result::Ok) return connected;
  streamNotFound_ = false;
  while (!rtmp_->m_bPlaying) {
    double remaining = secondsUntil(deadline);
    if (remaining <= 0) return Result::TimedOut;
    Packet ignored;
    bool isMedia = false;
    Result result = readAny(ignored, remaining, isMedia);
    if (result != Result::Ok) return result;
  }
  if (mode == Mode::Publish) {
    // Larger chunks than the protocol's 128 bytes: far fewer headers per frame.
    std::uint8_t size[4] = {static_cast<std::uint8_t>(kPublishChunkBytes >> 24),
                            static_cast<std::uint8_t>(kPublishChunkBytes >> 16),
                            static_cast<std::uint8_t>(kPublishChunkBytes >> 8),
                            static_cast<std::uint8_t>(kPublishChunkBytes)};
    RTMPPacket packet{};
    RTMPPacket_Alloc(&packet, sizeof size);
    std::memcpy(packet.m_body, size, sizeof size);
    packet.m_packetType = kSetChunkSize;
    packet.m_nChannel = kControlChannel;
    packet.m_headerType = RTMP_PACKET_SIZE_LARGE;
    packet.m_nBodySize = sizeof size;
    bool sent = RTMP_SendPacket(rtmp_, &packet, FALSE);
    RTMPPacket_Free(&packet);
    if (!sent) return isAborted() ? Result::Aborted : Result::Lost;
    rtmp_->m_outChunkSize = kPublishChunkBytes;
  }
  return Result::Ok;
}

RtmpLink::Result RtmpLink::connect(double timeoutSeconds) {
  rtmp_->Link.timeout = std::max(1, static_cast<int>(std::ceil(timeoutSeconds)));
  sockaddr_in address{};
  int port = rtmp_->Link.port ? rtmp_->Link.port : kDefaultRtmpPort;
  if (!resolve(text(rtmp_->Link.hostname), port, address)) return Result::CannotConnect;
  if (isAborted()) return Result::Aborted;
  if (!RTMP_Connect0(rtmp_, reinterpret_cast<sockaddr*>(&address))) return Result::CannotConnect;
  {
    std::lock_guard lock(mutex_);
    // The link keeps a descriptor of its own for the socket: the library
    // closes its descriptor on its own (a stream not found, a lost link), and
    // the system may hand that number to another thread's socket at once; an
    // abort or a measure through it would then reach that other socket.
    fd_ = ::fcntl(RTMP_Socket(rtmp_), F_DUPFD_CLOEXEC, 0);
    if (aborted_ && fd_ >= 0) endSocket();
  }
  if (sendBufferBytes_ > 0) {
    ::setsockopt(fd_, SOL_SOCKET, SO_SNDBUF, &sendBufferBytes_, sizeof sendBufferBytes_);
  }
  setSocketTimeout(SO_RCVTIMEO, timeoutSeconds);
  if (sendTimeoutSeconds_ > 0) setSocketTimeout(SO_SNDTIMEO, sendTimeoutSeconds_);
  if (!RTMP_Connect1(rtmp_, nullptr)) return isAborted() ? Result::Aborted : Result::CannotConnect;
  return Result::Ok;
}

RtmpLink::Result RtmpLink::read(Packet& packet, double waitSeconds) {
  auto deadline = SteadyClock::now() + std::chrono::duration_cast<SteadyClock::duration>(
                                           std::chrono::duration<double>(waitSeconds));
  while (true) {
    bool isMedia = false;
    Result result = readAny(packet, std::max(0.0, secondsUntil(deadline)), isMedia);
    if (result != Result::Ok || isMedia) return result;
  }
}

RtmpLink::Result RtmpLink::readAny(Packet& out, double waitSeconds, bool& isMedia) {
  if (rtmp_ == nullptr || isAborted()) return Result::Aborted;
  if (rtmp_->m_sb.sb_size == 0 && !waitReadable(waitSeconds)) {
    return isAborted() ? Result::Aborted : Result::TimedOut;
  }
  RTMPPacket packet{};
  do {
    if (!RTMP_ReadPacket(rtmp_, &packet)) {
      RTMPPacket_Free(&packet);
      closeOwnDescriptorIfLibraryClosed();
      if (isAborted()) return Result::Aborted;
      return RTMP_IsTimedout(rtmp_) ? Result::TimedOut : Result::Lost;
    }
  } while (!RTMPPacket_IsReady(&packet));

  isMedia = packet.m_packetType == kAudio || packet.m_packetType == kVideo;
  bool refused = false;
  if (packet.m_packetType == kInvoke) {
    std::string level;
    std::string code = statusCode(reinterpret_cast<const std::uint8_t*>(packet.m_body), packet.m_nBodySize, level);
    streamNotFound_ = streamNotFound_ || code == "NetStream.Play.StreamNotFound";
    refused = level == "error";
  }
  if (isMedia) {
    out.type = packet.m_packetType;
    out.timestamp = packet.m_nTimeStamp;
    out.body.assign(packet.m_body, packet.m_body + packet.m_nBodySize);
  } else {
    RTMP_ClientPacket(rtmp_, &packet);
  }
  RTMPPacket_Free(&packet);
  closeOwnDescriptorIfLibraryClosed();
  if (streamNotFound_) return Result::StreamNotFound;
  if (refused) return Result::Refused;
  if (!RTMP_IsConnected(rtmp_)) return isAborted() ? Result::Aborted : Result::Lost;
  return Result::Ok;
}

bool RtmpLink::send(std::uint8_t type, std::uint32_t timestamp, const std::uint8_t* body, std::size_t size) {
  if (rtmp_ == nullptr || isAborted() || !RTMP_IsConnected(rtmp_)) return false;
  RTMPPacket packet{};
  if (!RTMPPacket_Alloc(&packet, static_cast<uint32_t>(size))) return false;
  std::memcpy(packet.m_body, body, size);
  packet.m_packetType = type;
  packet.m_nChannel = kMediaChannel;
  packet.m_headerType = RTMP_PACKET_SIZE_LARGE;
  packet.m_nTimeStamp = timestamp;
  packet.m_nInfoField2 = rtmp_->m_stream_id;
  packet.m_nBodySize = static_cast<uint32_t>(size);
  bool sent = RTMP_SendPacket(rtmp_, &packet, FALSE) && RTMP_IsConnected(rtmp_);
  RTMPPacket_Free(&packet);
  closeOwnDescriptorIfLibraryClosed();
  if (sent) bytesSent_ += wireBytes(size, timestamp, static_cast<std::size_t>(rtmp_->m_outChunkSize));
  return sent && !isAborted();
}

std::size_t RtmpLink::unsentBytes() const {
  std::lock_guard lock(mutex_);
  int unsent = 0;
  if (fd_ < 0 || ::ioctl(fd_, SIOCOUTQ, &unsent) != 0 || unsent < 0) return 0;
  return static_cast<std::size_t>(unsent);
}

std::size_t RtmpLink::heldByReceiverBytes() const {
  tcp_info info{};
  socklen_t length = sizeof info;
  {
    std::lock_guard lock(mutex_);
    if (fd_ < 0 || ::getsockopt(fd_, IPPROTO_TCP, TCP_INFO, &info, &length) != 0) return 0;
  }
  // Kernels before the window was reported leave it out of the answer.
  if (length < offsetof(tcp_info, tcpi_snd_wnd) + sizeof info.tcpi_snd_wnd) return 0;
  std::uint32_t widest = widestWindow_.load();
  while (info.tcpi_snd_wnd > widest && !widestWindow_.compare_exchange_weak(widest, info.tcpi_snd_wnd)) {
  }
  widest = std::max(widest, info.tcpi_snd_wnd);
  // A window that moves about near its widest says nothing; one that closed
  // past half says the receiver is filling.
  return info.tcpi_snd_wnd < widest / 2 ? widest - info.tcpi_snd_wnd : 0;
}

std::uint64_t RtmpLink::passedOnBytes() const {
  std::uint64_t sent = bytesSent();
  std::uint64_t unsent = unsentBytes() + heldByReceiverBytes();
  std::uint64_t passedOn = sent > unsent ? sent - unsent : 0;
  std::uint64_t known = passedOn_.load();
  while (passedOn > known && !passedOn_.compare_exchange_weak(known, passedOn)) {
  }
  return std::max(passedOn, known);
}

bool RtmpLink::serviceIncoming() {
  while (rtmp_ != nullptr && (rtmp_->m_sb.sb_size > 0 || waitReadable(0))) {
    Packet ignored;
    bool isMedia = false;
    Result result = readAny(ignored, 0, isMedia);
    if (result != Result::Ok) return result == Result::TimedOut;
  }
  return rtmp_ != nullptr && RTMP_IsConnected(rtmp_) && !isAborted();
}

bool RtmpLink::waitReadable(double seconds) const {
  pollfd entry{RTMP_Socket(rtmp_), POLLIN, 0};
  int timeoutMs = static_cast<int>(std::ceil(std::max(0.0, seconds) * 1000));
  while (true) {
    int ready = ::poll(&entry, 1, timeoutMs);
    if (ready < 0 && errno == EINTR) continue;
    return ready > 0;
  }
}

void RtmpLink::setSocketTimeout(int option, double seconds) const {
  timeval value{};
  value.tv_sec = static_cast<time_t>(seconds);
  value.tv_usec = static_cast<suseconds_t>((seconds - static_cast<double>(value.tv_sec)) * 1e6);
  if (value.tv_sec == 0 && value.tv_usec == 0) value.tv_usec = 1000;
  ::setsockopt(RTMP_Socket(rtmp_), SOL_SOCKET, option, &value, sizeof value);
}

std::string RtmpLink::statusCode(const std::uint8_t* body, std::size_t size, std::string& level) {
  AMFObject message;
  if (AMF_Decode(&message, reinterpret_cast<const char*>(body), static_cast<int>(size), FALSE) < 0) return "";
  AVal method{};
  AMFProp_GetString(AMF_GetProp(&message, nullptr, 0), &method);
  std::string code;
  if (text(method) == "onStatus") {
    AMFObject info;
    AMFProp_GetObject(AMF_GetProp(&message, nullptr, 3), &info);
    char codeKey[] = "code";
    char levelKey[] = "level";
    AVal codeName{codeKey, sizeof codeKey - 1};
    AVal levelName{levelKey, sizeof levelKey - 1};
    AVal value{};
    AMFProp_GetString(AMF_GetProp(&info, &codeName, -1), &value);
    code = text(value);
    value = AVal{};
    AMFProp_GetString(AMF_GetProp(&info, &levelName, -1), &value);
    level = text(value);
  }
  AMF_Reset(&message);
  return code;
}

void RtmpLink::abort() {
  std::lock_guard lock(mutex_);
  aborted_ = true;
  if (fd_ >= 0) endSocket();
}

void RtmpLink::endSocket() {
  // While the link opens, the library answers the server's replies with
  // writes of its own, and when one of them fails it frees its connection
  // state and goes on to use it. Ending only the reading side then wakes a
  // waiting read without failing those writes; an open link also has its
  // writing side ended, which wakes a send blocked on a full buffer.
  ::shutdown(fd_, opening_ ? SHUT_RD : SHUT_RDWR);
}

bool RtmpLink::isAborted() const {
  std::lock_guard lock(mutex_);
  return aborted_;
}

void RtmpLink::closeOwnDescriptorIfLibraryClosed() {
  if (RTMP_IsConnected(rtmp_)) return;
  std::lock_guard lock(mutex_);
  closeOwnDescriptor();
}

void RtmpLink::closeOwnDescriptor() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void RtmpLink::close() {
  {
    std::lock_guard lock(mutex_);
    closeOwnDescriptor();
  }
  if (rtmp_ != nullptr) {
    RTMP_Close(rtmp_);
    RTMP_Free(rtmp_);
    rtmp_ = nullptr;
  }
}

}  // namespace av
