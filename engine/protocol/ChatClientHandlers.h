#pragma once
// The interfaces through which the protocol client reaches the objects that
// registered with it. Every call comes on the thread that drives the
// client's receive step, with the client's matching lock held, so handlers
// only copy what they need and post work or wake a waiter.

#include <memory>
#include <string>
#include <vector>

namespace velquo::protocol {

class Message;
class SyncDL;

// The session's view of the connection.
class ConnectionListener {
 public:
  virtual ~ConnectionListener() = default;
  virtual void onConnect() = 0;
  virtual void onDisConnect(int reason) = 0;
  // Not called by the client; kept for the listener's own use.
  virtual bool isConnectionAllowed() { return true; }
  virtual void onPong() = 0;
  virtual void onRedirect(const std::string& host, int port) = 0;
};

// Receives each page's chat items together, after the page's other items.
class ChatHandler {
 public:
  virtual ~ChatHandler() = default;
  // The messages are deleted when the call returns.
  virtual void handleReceivedMessages(const std::vector<std::unique_ptr<Message>>& messages) = 0;
};

// Receives the server's acknowledgement of an upload it filed: values below
// 0 through handleSyncAck, 0 and above through handleOperationAck.
class SyncTrackHandler {
 public:
  virtual ~SyncTrackHandler() = default;
  virtual void handleSyncAck(const SyncDL& /*ack*/, int /*value*/) {}
  virtual void handleOperationAck(const SyncDL& /*ack*/, int /*value*/) {}
};

}  // namespace velquo::protocol
