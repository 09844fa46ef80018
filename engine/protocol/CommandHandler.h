#pragma once
// CommandHandler: what the frame parser calls for each received frame, in
// arrival order, on the thread that feeds it (the protocol client). The nodes
// live only for the call: a handler copies what it keeps.

#include <functional>
#include <string>

#include "engine/protocol/Provision.h"
#include "engine/protocol/Sync.h"

namespace velquo::protocol {

class CommandHandler {
 public:
  virtual ~CommandHandler() = default;

  virtual void handleSync(const SyncDL& sync) = 0;
  virtual void handleUnread(const UnreadDL& unread) = 0;
  virtual void handleNotice(const Notice& notice) = 0;
  virtual void handleProvision(const Provision& provision) = 0;
  // A frame that is not an envelope with a command, or whose payload does not
  // inflate. The parser drops everything buffered after it until clear().
  virtual void handleParseError() = 0;
  // The frame's debug text, before its handler runs.
  virtual void logReceived(const std::string& text) = 0;
  // The same, for a handler that can have the text composed later: `compose`
  // builds it from its own copy of the frame, on any thread. By default it
  // is composed at once and handed to logReceived.
  virtual void logReceivedLater(std::function<std::string()> compose) { logReceived(compose()); }
  // False skips building the debug text and the logReceived call, for a
  // handler whose log takes no info lines.
  virtual bool wantsReceivedLog() const { return true; }
};

}  // namespace velquo::protocol
