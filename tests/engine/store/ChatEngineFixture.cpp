/*
 * Counts one user's uploads on the messaging server by decoding the sync frames it received and
 * keeping those in the chat namespace.
 */
#include "tests/engine/store/ChatEngineFixture.h"

#include "engine/protocol/generated/msync.pb.h"

namespace velquo::enginetest {

size_t ChatEngineTest::chatUploadsFrom(const std::string& user) const {
  size_t count = 0;
  for (const auto& received : server_.received()) {
    if (received.user != user || received.frame->command() != pb::MSync::SYNC) continue;
    pb::CommSyncUL upload;
    // A payload that does not parse or has no metadata is skipped, not reported.
    if (upload.ParseFromString(received.frame->payload()) && upload.has_meta() &&
        upload.meta().ns() == pb::Meta::CHAT) {
      ++count;
    }
  }
  return count;
}

}  // namespace velquo::enginetest
