#pragma once
// NetDiagnoService: the network-diagnosis kit. For one domain it writes a
// text log of: the run's identity (application code, name and version, user
// and device, carrier and country codes), the local addresses, the name
// resolution, TCP connect times, a ping (ICMP datagram socket where the
// system allows it, else timed TCP connects) and a route probe (UDP with a
// rising TTL, hops read from the socket's error queue; no raw sockets).
// Every step has its own time-out and the run an overall deadline, so an
// unreachable or unresolvable domain still ends in time. The run goes on a
// thread of its own; the delegate hears its start, each step's text and its
// end on the delegate queue (main by default).
//
// Thread safety: every member may be called from any thread.

#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/foundation/DispatchQueue.h"

namespace services {

class NetDiagnoServiceDelegate {
 public:
  virtual ~NetDiagnoServiceDelegate() = default;
  virtual void netDiagnosisDidStarted() {}
  virtual void netDiagnosisStepInfo(const std::string& /*stepInfo*/) {}
  virtual void netDiagnosisDidEnd(const std::string& /*allLogInfo*/) {}
};

struct NetDiagnoSettings {
  // Wall-clock seconds the whole run may take.
  double deadlineSeconds = 30;
  // Wall-clock seconds one resolution, connect, ping or hop may take.
  double stepTimeoutSeconds = 3;
  int tcpPort = 80;
  int connectCount = 3;
  int pingCount = 3;
  int maxHops = 8;
};

class NetDiagnoService : public std::enable_shared_from_this<NetDiagnoService> {
 public:
  // Empty texts are written as empty; the domain is what is tested.
  NetDiagnoService(std::string appCode, std::string appName, std::string appVersion, std::string userID,
                   std::string deviceID, std::string domain, std::string carrierName, std::string ISOCountryCode,
                   std::string mobileCountryCode, std::string mobileNetCode, NetDiagnoSettings settings = {});
  ~NetDiagnoService();
  NetDiagnoService(const NetDiagnoService&) = delete;
  NetDiagnoService& operator=(const NetDiagnoService&) = delete;

  void setDelegate(std::weak_ptr<NetDiagnoServiceDelegate> delegate,
                   std::shared_ptr<foundation::DispatchQueue> queue = nullptr);
  // Starts the run (once); the end is told to the delegate.
  void startNetDiagnosis();
  // Ends a running run early; its end is still told.
  void stopNetDiagnosis();
  // Appends a step's text to the log (also from outside the kit).
  void recordStepInfo(const std::string& stepInfo);
  std::string getLog() const;

 private:
  class Run;
  void post(std::function<void(NetDiagnoServiceDelegate&)> call);

  const std::string appCode_, appName_, appVersion_, userID_, deviceID_, domain_;
  const std::string carrierName_, ISOCountryCode_, mobileCountryCode_, mobileNetCode_;
  const NetDiagnoSettings settings_;
  mutable std::mutex mutex_;
  std::string log_;
  std::weak_ptr<NetDiagnoServiceDelegate> delegate_;
  std::shared_ptr<foundation::DispatchQueue> queue_;
  std::shared_ptr<Run> run_;
  std::thread thread_;
};

}  // namespace services
