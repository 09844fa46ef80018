#pragma once
// What the handlers of uploaded items see of the local messaging server:
// delivery into users' queues, the server clock and id allocation. New
// namespaces get their own UploadHandler registered with MsgServer.
//
// Thread safety: handlers run under the server's lock, one at a time.

#include <cstdint>
#include <string>

namespace velquo::pb {
class CommSyncDL;
class JID;
class Meta;
enum Status_ErrorCode : int;
}  // namespace velquo::pb

namespace msgserver {

// One uploaded queue item and who sent it; it refers to the server's own
// copies, valid during the handleUpload call it is passed to.
struct Upload {
  const std::string& user;         // the sender's name
  const velquo::pb::JID& userJid;  // the sender as it logged in, without resource
  const velquo::pb::Meta& meta;
};

class ServerContext {
 public:
  virtual ~ServerContext() = default;
  // Appends to the user's queue and sends the user a NOTICE when online.
  virtual void deliver(const std::string& user, velquo::pb::Meta meta) = 0;
  // As deliver, for the result event of the user's own request: the fault
  // injector may drop or hold it.
  virtual void deliverResult(const std::string& user, velquo::pb::Meta meta) = 0;
  virtual uint64_t serverTimeMs() const = 0;
  virtual uint64_t nextServerId() = 0;
};

class UploadHandler {
 public:
  virtual ~UploadHandler() = default;
  // Sets `status` on failure (absent means success) and delivers whatever
  // events follow. MsgServer has filled meta_id, server_id and timestamp
  // before the call.
  virtual void handleUpload(ServerContext& context, const Upload& upload,
                            velquo::pb::CommSyncDL& ack) = 0;
};

// Fills a failure status of an acknowledgement.
void failAck(velquo::pb::CommSyncDL& ack, velquo::pb::Status_ErrorCode code, const std::string& reason = "");

}  // namespace msgserver
