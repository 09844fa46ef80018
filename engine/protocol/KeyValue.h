#pragma once
// KeyValue: one named, typed attribute (chat extensions, command parameters),
// wrapping one wire pb::KeyValue. The value getters look only at which value
// field is held, never at the type: readers switch on type() first.
//
// Thread safety: a plain value; not shared between threads.

#include <cstdint>
#include <string>

#include "engine/protocol/BaseNode.h"
#include "engine/protocol/WireHolder.h"

namespace velquo::pb {
class KeyValue;
enum KeyValue_ValueType : int;
}  // namespace velquo::pb

namespace velquo::protocol {

class KeyValue : public BaseNode {
 public:
  KeyValue(const KeyValue& other);
  KeyValue& operator=(const KeyValue& other);
  ~KeyValue() override;

  explicit KeyValue(const pb::KeyValue& wire);
  KeyValue(const std::string& key, bool value);
  KeyValue(const std::string& key, int32_t value);
  KeyValue(const std::string& key, uint32_t value);
  KeyValue(const std::string& key, int64_t value);
  KeyValue(const std::string& key, float value);
  KeyValue(const std::string& key, double value);
  KeyValue(const std::string& key, const std::string& value);
  KeyValue(const std::string& key, const char* value);

  // 1 to 8 (pb::KeyValue_ValueType), or -1 when absent.
  int type() const;
  // Precondition: a member of pb::KeyValue_ValueType.
  void setType(int type);

  const std::string& key() const;
  bool boolValue() const;
  int32_t intValue() const;
  uint32_t uintValue() const;
  int64_t int64Value() const;
  float floatValue() const;
  double doubleValue() const;
  std::string stringValue() const;

  const pb::KeyValue& pb() const;
  std::string toString() const override;

 private:
  KeyValue(const std::string& key, pb::KeyValue_ValueType type);

  WireHolder<pb::KeyValue> pb_;
};

}  // namespace velquo::protocol
