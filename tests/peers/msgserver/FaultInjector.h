#pragma once
// Faults a test asks the local messaging server for. Each rule fires once,
// on the first upload (or own result event) that matches its namespace and
// operation, then it is gone.
//
// Thread safety: none; MsgServer calls it under its lock.

#include <deque>
#include <optional>
#include <string>
#include <utility>

namespace velquo::pb {
enum Status_ErrorCode : int;
}  // namespace velquo::pb

namespace msgserver {

enum class Fault {
  kDropAck,      // no acknowledgement is sent
  kHoldAck,      // the acknowledgement waits until the test releases it
  kErrorStatus,  // the acknowledgement carries an error status; nothing is applied
  kCloseSocket,  // the connection is closed instead of answering
  kResetSocket,  // the connection is reset instead of answering
  kDropResult,   // the result event of the user's own request is not sent
  kHoldResult,   // the result event waits until the test releases it
  kDropPage,     // the answer to a queue read is not sent
};

// Where a fault applies: an upload's acknowledgement, the result event of
// the user's own request, or the answer to a queue read.
enum class FaultStage { kAck, kResult, kPage };

inline constexpr int kAnyValue = -1;
// The error code of a kErrorStatus rule that names none (FAIL).
extern const velquo::pb::Status_ErrorCode kDefaultFaultError;

struct FaultRule {
  FaultRule(Fault kind, int onNs = kAnyValue, int onOperation = kAnyValue,
            velquo::pb::Status_ErrorCode withErrorCode = kDefaultFaultError, std::string withReason = "")
      : fault(kind), ns(onNs), operation(onOperation), errorCode(withErrorCode), reason(std::move(withReason)) {}

  Fault fault;
  int ns;         // Meta namespace, or any
  int operation;  // MUC or roster operation, or any
  velquo::pb::Status_ErrorCode errorCode;  // of kErrorStatus
  std::string reason;                      // of kErrorStatus
};

class FaultInjector {
 public:
  void add(FaultRule rule) { rules_.push_back(std::move(rule)); }
  void clear() { rules_.clear(); }

  // Takes the first rule of the stage that matches.
  std::optional<FaultRule> take(FaultStage stage, int ns, int operation);

 private:
  std::deque<FaultRule> rules_;
};

}  // namespace msgserver
