/*
 * Turns the network kinds a source reports into change notices for one listener. A source is
 * started with a callback into the reachability object, which keeps the latest kind and drops
 * repeats. The polling source reads the routing table on its own worker thread, while the manual
 * one reports inside the caller's call.
 */
#include "platform/net/Reachability.h"
#include "platform/foundation/ThreadName.h"

#include <chrono>
#include <fstream>
#include <sstream>

namespace net {

Reachability::Reachability(std::shared_ptr<ReachabilitySource> source) : source_(std::move(source)) {}

Reachability::~Reachability() { source_->stop(); }

void Reachability::start(Listener listener) {
  {
    std::lock_guard<std::mutex> lock(listenerMutex_);
    listener_ = std::move(listener);
  }
  source_->start([this](NetworkType type) { report(type); });
}

void Reachability::report(NetworkType type) {
  const NetworkType previous = current_.exchange(type);
  // The first report passes even when it equals the initial value: a first None matches the None
  // in current_, yet the listener still hears it.
  const bool first = !reported_.exchange(true);
  if (!first && previous == type) return;
  // The listener runs with this lock held, so it must not call start() on the same object.
  std::lock_guard<std::mutex> lock(listenerMutex_);
  if (listener_) listener_(type);
}

void ManualReachabilitySource::start(Report report) {
  std::lock_guard<std::mutex> lock(mutex_);
  report_ = std::move(report);
  if (hasType_) report_(type_);
}

void ManualReachabilitySource::stop() {
  std::lock_guard<std::mutex> lock(mutex_);
  report_ = nullptr;
}

void ManualReachabilitySource::set(NetworkType type) {
  std::lock_guard<std::mutex> lock(mutex_);
  type_ = type;
  hasType_ = true;
  if (report_) report_(type);
}

RouteReachabilitySource::RouteReachabilitySource(std::string routeTablePath)
    : routeTablePath_(std::move(routeTablePath)) {}

RouteReachabilitySource::~RouteReachabilitySource() { stop(); }

void RouteReachabilitySource::start(Report report) {
  // Ends and joins an earlier worker first, because assigning to a thread that is still joinable
  // terminates the process.
  stop();
  std::lock_guard<std::mutex> lock(mutex_);
  stopping_ = false;
  worker_ = std::thread([this, report = std::move(report)] {
    foundation::nameCurrentThread("net-reach");
    poll(report);
  });
}

void RouteReachabilitySource::stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (worker_.joinable() && worker_.get_id() != std::this_thread::get_id()) worker_.join();
}

void RouteReachabilitySource::poll(Report report) {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!stopping_) {
    // The lock is released while reading and reporting, so stop() can set its flag meanwhile. A
    // file that cannot be opened gives empty text and so None.
    lock.unlock();
    std::ifstream file(routeTablePath_);
    std::stringstream text;
    text << file.rdbuf();
    report(typeFromRouteTable(text.str()));
    lock.lock();
    wake_.wait_for(lock, std::chrono::duration<double>(kPollIntervalSeconds), [this] { return stopping_; });
  }
}

NetworkType RouteReachabilitySource::typeFromRouteTable(const std::string& table) {
  std::istringstream lines(table);
  std::string line;
  std::getline(lines, line);  // column titles
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string interface, destination, gateway, flags;
    if (!(fields >> interface >> destination >> gateway >> flags)) continue;
    // Destination 00000000 marks a default route, and the first such row decides: wwan0 gives
    // Cellular, eth0 gives WiFi.
    if (destination != "00000000" || interface == "lo") continue;
    const bool modem = interface.rfind("ww", 0) == 0 || interface.rfind("rmnet", 0) == 0 ||
                       interface.rfind("ppp", 0) == 0;
    return modem ? NetworkType::Cellular : NetworkType::WiFi;
  }
  return NetworkType::None;
}

}  // namespace net
