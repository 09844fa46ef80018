#pragma once
// Provision: the login data the client sends and the server's login answer,
// wrapping one wire pb::Provision. A parsed answer that carries a status also
// owns a Status node.
//
// Thread safety: not shared between threads.

#include <memory>
#include <string>

#include "engine/protocol/BaseNode.h"
#include "engine/protocol/Status.h"
#include "engine/protocol/WireHolder.h"

namespace velquo::pb {
class Provision;
enum Provision_OsType : int;
}  // namespace velquo::pb

namespace velquo::protocol {

class Provision : public BaseNode {
 public:
  ~Provision() override;

  Provision();
  // Parses a login answer; the fields read before a failure stay.
  explicit Provision(const std::string& bytes);

  // Precondition: a member of pb::Provision_OsType (0, 1, 2, 3, 4, 16).
  void setOsType(int osType);
  void setVersion(const std::string& version);
  // The first compression the server accepts; 0 when the list is empty.
  int firstCompressType() const;
  // Replaces the list with this one value (0 or 1).
  void setCompressType(int compressType);
  // Null when the answer has no status.
  const Status* status() const { return status_.get(); }
  std::string serialize() const;

  const pb::Provision& pb() const;
  std::string toString() const override;

 private:
  WireHolder<pb::Provision> pb_;
  std::unique_ptr<Status> status_;
};

}  // namespace velquo::protocol
