#pragma once
// The client side of a TCP connection: resolves the host, connects without
// blocking beyond the time-out, and reads one step at a time.
//
// Thread safety: as ConnectionTCPBase. connect holds both locks while it
// resolves and connects, so sends and reads wait for it.

#include <sys/socket.h>

#include "engine/protocol/ConnectionTCPBase.h"

namespace velquo::protocol {

// Port used when the server was given without one.
inline constexpr int kHostOnlyPort = 433;
// Port of a connection made by the factory.
inline constexpr int kDefaultChatPort = 5222;

class ConnectionTCPClient : public ConnectionTCPBase {
 public:
  ConnectionTCPClient();

  // timeoutSeconds: -1 means the default connect time-out, 0 no limit.
  int connect(int timeoutSeconds) override;
  // timeoutMicroseconds: -1 waits without limit.
  int recv(int timeoutMicroseconds) override;
  std::unique_ptr<ConnectionBase> newInstance() const override;

 private:
  // The connected socket, or -4 refused, -5 host not found, -6 timed out.
  int connectSocket(const std::string& host, int port, int timeoutSeconds);
  int connectHostOnly(int timeoutSeconds);
  // 0 on success, else the errno of the failure.
  int connectNonBlocking(int socket, const sockaddr* address, unsigned addressLength,
                         int timeoutSeconds);
};

}  // namespace velquo::protocol
