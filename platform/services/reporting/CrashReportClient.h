#pragma once
// CrashReportClient: a simulation of the crash and bug reporting client. It
// is started with the service's application key and an invocation value,
// keeps the user data the app attaches, and runs the app's before-send
// callback before each report, so the report carries what the callback
// stored. A test makes a report with sendReport(); nothing leaves the
// process.
//
// Thread safety: every member may be called from any thread; the callback
// runs on the thread that sends the report.

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace services {

class CrashReportClient {
 public:
  struct Start {
    std::string appKey;
    int invocationEvent = 0;
  };
  using Report = std::map<std::string, std::string>;  // the user data sent

  void startWithAppKey(const std::string& appKey, int invocationEvent);
  void setBeforeSendCallback(std::function<void()> callback);
  void setUserData(const std::string& value, const std::string& key);

  std::optional<Start> started() const;
  // Runs the before-send callback and records the report; nothing before
  // the start.
  bool sendReport();
  std::vector<Report> reports() const;

 private:
  mutable std::mutex mutex_;
  std::optional<Start> start_;
  std::function<void()> beforeSend_;
  Report userData_;
  std::vector<Report> reports_;
};

}  // namespace services
