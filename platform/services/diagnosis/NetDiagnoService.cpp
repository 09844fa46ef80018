/*
 * Runs a network diagnosis on a thread of its own and reports it as lines of text. A Run lists the
 * local addresses, looks up the domain, then times TCP connects, pings and probes the route, all
 * against the first address found. Each line goes through recordStepInfo, which adds it to the log
 * and posts it to the delegate's queue. One deadline and one stop flag cover the whole run and are
 * checked between steps and between attempts. The service's mutex guards the log, the delegate,
 * its queue and the current run.
 */
#include "platform/services/diagnosis/NetDiagnoService.h"
#include "platform/foundation/ThreadName.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <linux/errqueue.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <optional>
#include <sstream>
#include <vector>

namespace services {
namespace {

using SteadyClock = std::chrono::steady_clock;

// First UDP port of the route probe, as traceroute uses.
constexpr int kProbeBasePort = 33434;
// ICMP message types. A router sends time exceeded when a probe's TTL runs out on the way; readHop
// takes unreachable as the end of the route.
constexpr std::uint8_t kIcmpEchoRequest = 8;
constexpr std::uint8_t kIcmpTimeExceeded = 11;
constexpr std::uint8_t kIcmpUnreachable = 3;

std::string addressText(const sockaddr_in& address) {
  // The zeroed buffer gives an empty string if the conversion fails.
  char text[INET_ADDRSTRLEN] = {};
  ::inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
  return text;
}

sockaddr_in addressOf(const std::string& ip, int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  ::inet_pton(AF_INET, ip.c_str(), &address.sin_addr);
  return address;
}

// The fraction is cut off: 2.5 s gives 2500, while 0.0005 s gives 0, which makes poll return at
// once.
int milliseconds(double seconds) { return static_cast<int>(seconds * 1000); }

double millisecondsSince(SteadyClock::time_point start) {
  return std::chrono::duration<double, std::milli>(SteadyClock::now() - start).count();
}

// A socket closed when it goes out of scope.
struct Socket {
  explicit Socket(int descriptor) : fd(descriptor) {}
  ~Socket() {
    // A negative descriptor means that socket() failed, and there is nothing to close.
    if (fd >= 0) ::close(fd);
  }
  // A copy would close the same descriptor twice.
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  int fd;
};

// Returns false both on a time-out and when poll fails. True does not prove success: poll also
// reports errors and hang-ups that were not asked for, so callers still check the outcome
// themselves.
bool waitFor(int fd, short events, double seconds) {
  pollfd entry{fd, events, 0};
  return ::poll(&entry, 1, milliseconds(seconds)) > 0;
}

// A TCP connect's time in ms, or the reason it failed.
std::optional<double> connectTime(const std::string& ip, int port, double timeout, std::string& error) {
  // On a non-blocking socket connect() normally returns at once with EINPROGRESS, which leaves the
  // waiting to poll and so keeps it within the time-out.
  Socket socket(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (socket.fd < 0) {
    error = std::strerror(errno);
    return std::nullopt;
  }
  sockaddr_in address = addressOf(ip, port);
  auto start = SteadyClock::now();
  if (::connect(socket.fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 && errno != EINPROGRESS) {
    error = std::strerror(errno);
    return std::nullopt;
  }
  if (!waitFor(socket.fd, POLLOUT, timeout)) {
    error = "timed out";
    return std::nullopt;
  }
  // A writable socket only means that the connect has ended. SO_ERROR tells how: 0 for success, or
  // for example ECONNREFUSED when the port is closed.
  int result = 0;
  socklen_t length = sizeof result;
  ::getsockopt(socket.fd, SOL_SOCKET, SO_ERROR, &result, &length);
  if (result != 0) {
    error = std::strerror(result);
    return std::nullopt;
  }
  return millisecondsSince(start);
}

}  // namespace

// One diagnosis: its steps, on the kit's thread.
class NetDiagnoService::Run {
 public:
  // The deadline counts from construction, not from perform(). The cast is needed because a
  // duration in fractional seconds does not convert implicitly to the clock's whole ticks.
  Run(NetDiagnoService& owner, const NetDiagnoSettings& settings)
      : owner_(owner), settings_(settings),
        deadline_(SteadyClock::now() + std::chrono::duration_cast<SteadyClock::duration>(
                                           std::chrono::duration<double>(settings.deadlineSeconds))) {}

  // Called from other threads, hence the atomic flag. A wait already under way is not interrupted;
  // the run ends at the next goesOn().
  void stop() { stopped_.store(true); }

  void perform(const std::string& domain) {
    localAddresses();
    std::vector<std::string> addresses = resolve(domain);
    // Without an address there is nothing to connect to, and resolve() has already logged why.
    if (addresses.empty() || !goesOn()) return;
    tcpConnects(addresses.front());
    if (!goesOn()) return;
    ping(addresses.front());
    if (!goesOn()) return;
    traceRoute(addresses.front());
  }

 private:
  void step(const std::string& text) { owner_.recordStepInfo(text + "\n"); }

  double remaining() const { return std::chrono::duration<double>(deadline_ - SteadyClock::now()).count(); }
  // With a step time-out of 5 s and 3.2 s left, the step gets 3.2 s. The lower bound of 0 matters
  // once the deadline has passed, because poll takes a negative time-out as waiting without end.
  double stepTimeout() const { return std::max(0.0, std::min(settings_.stepTimeoutSeconds, remaining())); }

  // Stopping is checked before the deadline, and a false answer also logs its reason. The loops
  // test their own count first, so a loop that has finished its attempts does not call this again.
  bool goesOn() {
    if (stopped_.load()) {
      step("Diagnosis stopped");
      return false;
    }
    if (remaining() <= 0) {
      step("Diagnosis deadline reached");
      return false;
    }
    return true;
  }

  void localAddresses() {
    ifaddrs* list = nullptr;
    std::string text = "Local addresses:";
    if (::getifaddrs(&list) == 0) {
      for (ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        // An interface can have no address at all, so the null check has to come before the family
        // is read. Only IPv4 is listed, as in the other steps.
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET) continue;
        text += " " + std::string(entry->ifa_name) + "=" +
                addressText(*reinterpret_cast<const sockaddr_in*>(entry->ifa_addr));
      }
      ::freeifaddrs(list);
    }
    step(text);
  }

  // Resolves on a helper thread so the step's time-out holds even while the
  // system resolver waits on its own; a late answer is dropped.
  std::vector<std::string> resolve(const std::string& domain) {
    struct Answer {
      std::mutex mutex;
      std::condition_variable done;
      bool finished = false;
      std::vector<std::string> addresses;
      std::string error;
    };
    // The helper thread may outlive this call and even the Run. It therefore shares ownership of
    // the answer and copies the domain instead of capturing this.
    auto answer = std::make_shared<Answer>();
    auto start = SteadyClock::now();
    std::thread([answer, domain] {
      foundation::nameCurrentThread("diag-lookup");
      addrinfo hints{};
      hints.ai_family = AF_INET;
      // Without a socket type, getaddrinfo would list the same address once for each type.
      hints.ai_socktype = SOCK_STREAM;
      addrinfo* found = nullptr;
      int result = ::getaddrinfo(domain.c_str(), nullptr, &hints, &found);
      // The lock is taken only after the lookup. Holding it during getaddrinfo would defeat the
      // time-out, because wait_for must get the mutex back before it can return.
      std::lock_guard lock(answer->mutex);
      if (result != 0) {
        answer->error = ::gai_strerror(result);
      } else {
        for (addrinfo* entry = found; entry != nullptr; entry = entry->ai_next) {
          answer->addresses.push_back(addressText(*reinterpret_cast<const sockaddr_in*>(entry->ai_addr)));
        }
        ::freeaddrinfo(found);
      }
      answer->finished = true;
      answer->done.notify_all();
    }).detach();
    // The thread is detached because joining it would mean waiting for the system resolver.
    std::unique_lock lock(answer->mutex);
    // The predicate covers an answer that is ready before the wait begins, as well as spurious
    // wake-ups.
    if (!answer->done.wait_for(lock, std::chrono::duration<double>(stepTimeout()), [&] { return answer->finished; })) {
      step("DNS " + domain + ": timed out");
      return {};
    }
    if (answer->addresses.empty()) {
      // The lookup can fail with a resolver error or succeed with an empty list; the second case
      // has no error text of its own.
      step("DNS " + domain + ": failed (" + (answer->error.empty() ? "no address" : answer->error) + ")");
      return {};
    }
    std::string text = "DNS " + domain + ":";
    for (const auto& address : answer->addresses) text += " " + address;
    std::ostringstream time;
    time << " (" << static_cast<long>(millisecondsSince(start)) << " ms)";
    step(text + time.str());
    return answer->addresses;
  }

  void tcpConnects(const std::string& ip) {
    // A failed connect is logged and the next attempt still runs, each on a new socket.
    for (int attempt = 1; attempt <= settings_.connectCount && goesOn(); ++attempt) {
      std::string error;
      auto time = connectTime(ip, settings_.tcpPort, stepTimeout(), error);
      std::ostringstream line;
      line << "TCP connect " << ip << ":" << settings_.tcpPort << " #" << attempt << ": ";
      if (time) {
        line << static_cast<long>(*time) << " ms";
      } else {
        line << "failed (" << error << ")";
      }
      step(line.str());
    }
  }

  void ping(const std::string& ip) {
    // Linux lets ordinary processes ping through a datagram ICMP socket, without a raw one, if the
    // system's settings allow their group. When it is refused, the loop below times TCP connects
    // under the same numbering.
    Socket icmp(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP));
    if (icmp.fd < 0) {
      step("Ping " + ip + ": ICMP not allowed here, timing TCP connects instead");
    }
    for (int sequence = 1; sequence <= settings_.pingCount && goesOn(); ++sequence) {
      std::ostringstream line;
      line << "Ping " << ip << " #" << sequence << ": ";
      std::string error;
      std::optional<double> time = icmp.fd >= 0 ? echo(icmp.fd, ip, sequence, error)
                                                 : connectTime(ip, settings_.tcpPort, stepTimeout(), error);
      if (time) {
        line << static_cast<long>(*time) << " ms";
      } else {
        line << "failed (" << error << ")";
      }
      step(line.str());
    }
  }

  std::optional<double> echo(int fd, const std::string& ip, int sequence, std::string& error) {
    // For this kind of socket the kernel fills in the identifier and the checksum, so both stay
    // zero here. The sequence number goes out in network byte order.
    icmphdr request{};
    request.type = kIcmpEchoRequest;
    request.un.echo.sequence = htons(static_cast<uint16_t>(sequence));
    // ICMP has no ports, so the port is 0.
    sockaddr_in address = addressOf(ip, 0);
    auto start = SteadyClock::now();
    if (::sendto(fd, &request, sizeof request, 0, reinterpret_cast<sockaddr*>(&address), sizeof address) < 0) {
      error = std::strerror(errno);
      return std::nullopt;
    }
    char reply[256];
    if (!waitFor(fd, POLLIN, stepTimeout()) || ::recv(fd, reply, sizeof reply, 0) <= 0) {
      error = "no reply";
      return std::nullopt;
    }
    return millisecondsSince(start);
  }

  // Sends one UDP datagram per TTL, starting at 1. The router where the TTL runs out answers with
  // an ICMP message, which IP_RECVERR puts on the socket's error queue, so no raw socket is
  // needed. The destination normally answers that the port is unreachable, and that ends the loop.
  void traceRoute(const std::string& ip) {
    step("Route to " + ip + ":");
    for (int ttl = 1; ttl <= settings_.maxHops && goesOn(); ++ttl) {
      // A new socket for each hop keeps a late answer to an earlier probe from being taken for
      // this one.
      Socket probe(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP));
      int on = 1;
      if (probe.fd < 0 || ::setsockopt(probe.fd, IPPROTO_IP, IP_TTL, &ttl, sizeof ttl) != 0 ||
          ::setsockopt(probe.fd, IPPROTO_IP, IP_RECVERR, &on, sizeof on) != 0) {
        step("  route probe unavailable (" + std::string(std::strerror(errno)) + ")");
        return;
      }
      // The port rises with the TTL: the probe with TTL 3 goes to port 33437.
      sockaddr_in address = addressOf(ip, kProbeBasePort + ttl);
      auto start = SteadyClock::now();
      char payload = 0;
      ::sendto(probe.fd, &payload, 1, 0, reinterpret_cast<sockaddr*>(&address), sizeof address);
      std::ostringstream line;
      line << "  " << ttl << " ";
      bool reached = false;
      if (waitFor(probe.fd, POLLERR, stepTimeout())) {
        auto hop = readHop(probe.fd, reached);
        if (hop) {
          line << *hop << " " << static_cast<long>(millisecondsSince(start)) << " ms";
        } else {
          line << "*";
        }
      } else {
        // A silent hop gets a star and the loop goes on, since routers further along may still
        // answer.
        line << "*";
      }
      step(line.str());
      if (reached) return;
    }
  }

  // The router (or the destination) that answered the probe.
  static std::optional<std::string> readHop(int fd, bool& reached) {
    // Receives the ancillary messages that carry the error details; the datagram's own bytes go to
    // data and are not used.
    char control[512];
    char data[64];
    sockaddr_in from{};
    iovec vector{data, sizeof data};
    msghdr message{};
    message.msg_name = &from;
    message.msg_namelen = sizeof from;
    message.msg_iov = &vector;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    // Reading the error queue does not block: if it is empty, recvmsg fails and the hop counts as
    // unknown.
    if (::recvmsg(fd, &message, MSG_ERRQUEUE) < 0) return std::nullopt;
    for (cmsghdr* header = CMSG_FIRSTHDR(&message); header != nullptr; header = CMSG_NXTHDR(&message, header)) {
      if (header->cmsg_level != IPPROTO_IP || header->cmsg_type != IP_RECVERR) continue;
      auto* error = reinterpret_cast<sock_extended_err*>(CMSG_DATA(header));
      // Errors raised by the local system also land in this queue, but they name no router.
      if (error->ee_origin != SO_EE_ORIGIN_ICMP) continue;
      reached = error->ee_type == kIcmpUnreachable;
      if (error->ee_type != kIcmpTimeExceeded && !reached) continue;
      // The offender is the node that sent the ICMP message. The address in from is where the
      // probe was going, so it would not identify the hop.
      return addressText(*reinterpret_cast<const sockaddr_in*>(SO_EE_OFFENDER(error)));
    }
    return std::nullopt;
  }

  // A plain reference is enough because the service joins the thread before it is destroyed.
  NetDiagnoService& owner_;
  const NetDiagnoSettings settings_;
  const SteadyClock::time_point deadline_;
  std::atomic<bool> stopped_{false};
};

NetDiagnoService::NetDiagnoService(std::string appCode, std::string appName, std::string appVersion,
                                   std::string userID, std::string deviceID, std::string domain,
                                   std::string carrierName, std::string ISOCountryCode,
                                   std::string mobileCountryCode, std::string mobileNetCode,
                                   NetDiagnoSettings settings)
    : appCode_(std::move(appCode)), appName_(std::move(appName)), appVersion_(std::move(appVersion)),
      userID_(std::move(userID)), deviceID_(std::move(deviceID)), domain_(std::move(domain)),
      carrierName_(std::move(carrierName)), ISOCountryCode_(std::move(ISOCountryCode)),
      mobileCountryCode_(std::move(mobileCountryCode)), mobileNetCode_(std::move(mobileNetCode)),
      settings_(settings) {}

NetDiagnoService::~NetDiagnoService() {
  // Stopping first keeps the join short: it waits for the step under way instead of the whole
  // diagnosis. The join itself is required, since the thread uses this object and destroying a
  // joinable std::thread ends the program.
  stopNetDiagnosis();
  if (thread_.joinable()) thread_.join();
}

void NetDiagnoService::setDelegate(std::weak_ptr<NetDiagnoServiceDelegate> delegate,
                                   std::shared_ptr<foundation::DispatchQueue> queue) {
  // Both change under one lock, so post() cannot pair a new delegate with the old queue.
  std::lock_guard lock(mutex_);
  delegate_ = std::move(delegate);
  queue_ = std::move(queue);
}

void NetDiagnoService::post(std::function<void(NetDiagnoServiceDelegate&)> call) {
  std::weak_ptr<NetDiagnoServiceDelegate> delegate;
  std::shared_ptr<foundation::DispatchQueue> queue;
  {
    std::lock_guard lock(mutex_);
    delegate = delegate_;
    // Without a queue of its own, the delegate is called on the main queue.
    queue = queue_ ? queue_ : foundation::DispatchQueue::main();
  }
  // The block holds the delegate weakly and does not refer to the service, so it may run after the
  // service is gone. If the delegate has gone by then, the call is dropped.
  queue->async([delegate, call = std::move(call)] {
    if (auto strong = delegate.lock()) call(*strong);
  });
}

void NetDiagnoService::startNetDiagnosis() {
  std::lock_guard lock(mutex_);
  // run_ stays set when a diagnosis ends, so a further call returns here and leaves the log as it
  // was.
  if (run_) return;
  run_ = std::make_shared<Run>(*this, settings_);
  log_.clear();
  thread_ = std::thread([this, run = run_] {
    foundation::nameCurrentThread("diag-run");
    // Posted before the first log line, so on a serial queue the delegate hears the start, then
    // the steps, then the end.
    post([](NetDiagnoServiceDelegate& delegate) { delegate.netDiagnosisDidStarted(); });
    recordStepInfo("Start diagnosis\n");
    recordStepInfo("App code: " + appCode_ + "\nApp name: " + appName_ + "\nApp version: " + appVersion_ +
                   "\nUser id: " + userID_ + "\nDevice id: " + deviceID_ + "\nCarrier: " + carrierName_ +
                   "\nISO country code: " + ISOCountryCode_ + "\nMobile country code: " + mobileCountryCode_ +
                   "\nMobile network code: " + mobileNetCode_ + "\nDomain: " + domain_ + "\n");
    run->perform(domain_);
    recordStepInfo("End diagnosis\n");
    // Taken after the last line is recorded, so the delegate receives the complete text. A stopped
    // or timed-out run gets here too.
    std::string log = getLog();
    post([log](NetDiagnoServiceDelegate& delegate) { delegate.netDiagnosisDidEnd(log); });
  });
}

// Sets the flag without waiting for the thread; before a start it does nothing.
void NetDiagnoService::stopNetDiagnosis() {
  std::lock_guard lock(mutex_);
  if (run_) run_->stop();
}

void NetDiagnoService::recordStepInfo(const std::string& stepInfo) {
  {
    // The lock is released before post(), which locks the same mutex itself.
    std::lock_guard lock(mutex_);
    log_ += stepInfo;
  }
  post([stepInfo](NetDiagnoServiceDelegate& delegate) { delegate.netDiagnosisStepInfo(stepInfo); });
}

std::string NetDiagnoService::getLog() const {
  std::lock_guard lock(mutex_);
  return log_;
}

}  // namespace services
