/*
 * Makes connections by kind and forwards their log lines, under the connection area, to the sink
 * set on them; without a sink the text is dropped.
 */
#include "engine/protocol/ConnectionBase.h"

#include "engine/protocol/ConnectionTCPClient.h"
#include "engine/protocol/LogSink.h"

namespace velquo::protocol {

std::unique_ptr<ConnectionBase> ConnectionBase::create(int kind) {
  if (kind != 0) return nullptr;
  auto connection = std::make_unique<ConnectionTCPClient>();
  connection->setServer("", kDefaultChatPort);
  return connection;
}

void ConnectionBase::log(int level, const std::string& text) const {
  if (logSink_ != nullptr) logSink_->log(level, kLogAreaConnection, text);
}

}  // namespace velquo::protocol
