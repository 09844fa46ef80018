/*
 * Marks an acknowledgement as failed with the given code, leaving the reason unset when the text
 * is empty.
 */
#include "tests/peers/msgserver/ServerContext.h"

#include "engine/protocol/generated/msync.pb.h"

namespace msgserver {

void failAck(velquo::pb::CommSyncDL& ack, velquo::pb::Status_ErrorCode code, const std::string& reason) {
  ack.mutable_status()->set_error_code(code);
  if (!reason.empty()) ack.mutable_status()->set_reason(reason);
}

}  // namespace msgserver
