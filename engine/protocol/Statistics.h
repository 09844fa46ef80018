#pragma once
// Statistics bodies: the login report the client sends after each explicit
// login, and the server's notices that end the login (account removed,
// logged in on another device). A STATISTIC queue item (Statistics) carries
// one serialised StatisticsBody.
//
// Thread safety: nodes are not shared between threads.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/protocol/BaseNode.h"
#include "engine/protocol/Meta.h"
#include "engine/protocol/WireHolder.h"

namespace velquo::pb {
class Meta;
class StatisticsBody;
enum StatisticsBody_Operation : int;
}  // namespace velquo::pb

namespace velquo::protocol {

class StatisticsBody : public BaseNode {
 public:
  StatisticsBody(const StatisticsBody& other);
  StatisticsBody& operator=(const StatisticsBody& other);
  ~StatisticsBody() override;

  StatisticsBody();
  // Parses the bytes; a failure keeps what was read.
  explicit StatisticsBody(const std::string& bytes);

  // Precondition: a member of pb::StatisticsBody_Operation (0 to 2).
  void setOperation(int operation);
  // Store the low 32 bits of a count of milliseconds.
  void setImTime(uint64_t milliseconds);
  void setChatTime(uint64_t milliseconds);
  std::string serialize() const;

  const pb::StatisticsBody& pb() const;
  std::string toString() const override;

 private:
  WireHolder<pb::StatisticsBody> pb_;
};

// A STATISTIC queue item with at most one body.
class Statistics : public Meta {
 public:
  // An item for sending, with a new id and no parties.
  explicit Statistics(std::unique_ptr<StatisticsBody> body);
  // A received item: a STATISTIC item keeps its body even when the payload
  // parses only in part.
  explicit Statistics(const pb::Meta& wire);

  // The body's operation, or -1 without a body or operation.
  int operation() const;
  StatisticsBody* body() const { return body_.get(); }
  std::string payloadText() const override;

 private:
  std::unique_ptr<StatisticsBody> body_;
};

}  // namespace velquo::protocol
