/*
 * Keeps rules in the order they were added and hands out the first that fits, erasing it, so two
 * equal rules cover two matching uploads.
 */
#include "tests/peers/msgserver/FaultInjector.h"

#include "engine/protocol/generated/msync.pb.h"

namespace msgserver {

const velquo::pb::Status_ErrorCode kDefaultFaultError = velquo::pb::Status::FAIL;

namespace {

FaultStage stageOf(Fault fault) {
  switch (fault) {
    case Fault::kDropResult:
    case Fault::kHoldResult:
      return FaultStage::kResult;
    case Fault::kDropPage:
      return FaultStage::kPage;
    default:
      return FaultStage::kAck;
  }
}

// Only the rule's side is a wildcard: an actual value of kAnyValue fits just a rule that holds
// kAnyValue too.
bool matches(int wanted, int actual) { return wanted == kAnyValue || wanted == actual; }

}  // namespace

std::optional<FaultRule> FaultInjector::take(FaultStage stage, int ns, int operation) {
  for (auto it = rules_.begin(); it != rules_.end(); ++it) {
    if (stageOf(it->fault) == stage && matches(it->ns, ns) && matches(it->operation, operation)) {
      FaultRule rule = *it;
      rules_.erase(it);
      return rule;
    }
  }
  return std::nullopt;
}

}  // namespace msgserver
