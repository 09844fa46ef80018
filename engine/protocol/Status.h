#pragma once
// Status: the outcome carried by SYNC, UNREAD and PROVISION answers, wrapping
// a copy of one wire pb::Status. errorCode() is -1 when the code is absent;
// callers treat 0 (or no status at all) as success.
//
// Thread safety: a plain value; not shared between threads.

#include <string>

#include "engine/protocol/BaseNode.h"
#include "engine/protocol/WireHolder.h"

namespace velquo::pb {
class Status;
}  // namespace velquo::pb

namespace velquo::protocol {

class Status : public BaseNode {
 public:
  Status(const Status& other);
  Status& operator=(const Status& other);
  ~Status() override;

  // One redirect entry: a chat server to reconnect to.
  struct RedirectInfo {
    std::string host;
    int port = -1;
  };

  explicit Status(const pb::Status& wire);

  int errorCode() const;
  const std::string& reason() const;
  int redirectInfoCount() const;
  // Never fails: an index out of range, like an absent field, gives the
  // empty host and port -1.
  RedirectInfo redirectInfoAt(int index) const;

  std::string toString() const override;

 private:
  WireHolder<pb::Status> pb_;
};

}  // namespace velquo::protocol
