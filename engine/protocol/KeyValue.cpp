/*
 * Builds and reads one typed attribute held in a wire message. The typed constructors set the key
 * and type through a private one, then fill the matching value field; bool and the integer types
 * share the varint field, while float, double and string have their own. A getter whose field is
 * not held returns zero, false or an empty string.
 */
#include "engine/protocol/KeyValue.h"

#include "engine/protocol/Check.h"
#include "engine/protocol/generated/keyvalue.pb.h"

namespace velquo::protocol {

KeyValue::KeyValue(const pb::KeyValue& wire) : pb_(wire) {}

KeyValue::KeyValue(const std::string& key, pb::KeyValue_ValueType type) {
  pb_->set_key(key);
  pb_->set_type(type);
}

KeyValue::KeyValue(const std::string& key, bool value) : KeyValue(key, pb::KeyValue::BOOL) {
  pb_->set_varint_value(value ? 1 : 0);
}

KeyValue::KeyValue(const std::string& key, int32_t value) : KeyValue(key, pb::KeyValue::INT) {
  pb_->set_varint_value(value);
}

KeyValue::KeyValue(const std::string& key, uint32_t value) : KeyValue(key, pb::KeyValue::UINT) {
  // Widened without a sign, so 4294967295 is held as that number and not as -1.
  pb_->set_varint_value(static_cast<int64_t>(value));
}

KeyValue::KeyValue(const std::string& key, int64_t value) : KeyValue(key, pb::KeyValue::INT64) {
  pb_->set_varint_value(value);
}

KeyValue::KeyValue(const std::string& key, float value) : KeyValue(key, pb::KeyValue::FLOAT) {
  pb_->set_float_value(value);
}

KeyValue::KeyValue(const std::string& key, double value) : KeyValue(key, pb::KeyValue::DOUBLE) {
  pb_->set_double_value(value);
}

KeyValue::KeyValue(const std::string& key, const std::string& value)
    : KeyValue(key, pb::KeyValue::STRING) {
  pb_->set_string_value(value);
}

// Without this overload a string literal would pick the bool constructor, since pointer to bool is
// a built-in conversion and beats the one to std::string. The text must not be null.
KeyValue::KeyValue(const std::string& key, const char* value)
    : KeyValue(key, std::string(value)) {}

int KeyValue::type() const { return pb_->has_type() ? pb_->type() : -1; }

// Changes the type alone: an attribute built from int32_t 5 and then set to STRING still holds a
// varint, so stringValue() is empty.
void KeyValue::setType(int type) {
  VQ_CHECK(pb::KeyValue_ValueType_IsValid(type));
  pb_->set_type(static_cast<pb::KeyValue_ValueType>(type));
}

bool KeyValue::boolValue() const { return pb_->has_varint_value() && pb_->varint_value() != 0; }

// Keeps the low 32 bits: -1 is stored as 64-bit -1, read by uintValue() as 4294967295 and cast
// back to -1; a stored 4294967297 reads as 1.
int32_t KeyValue::intValue() const { return static_cast<int32_t>(uintValue()); }

uint32_t KeyValue::uintValue() const {
  return pb_->has_varint_value() ? static_cast<uint32_t>(pb_->varint_value()) : 0;
}

int64_t KeyValue::int64Value() const { return pb_->has_varint_value() ? pb_->varint_value() : 0; }

float KeyValue::floatValue() const { return pb_->has_float_value() ? pb_->float_value() : 0; }

double KeyValue::doubleValue() const { return pb_->has_double_value() ? pb_->double_value() : 0; }

std::string KeyValue::stringValue() const {
  return pb_->has_string_value() ? pb_->string_value() : std::string();
}

std::string KeyValue::toString() const {
  beginObject();
  if (pb_->has_key()) textField("key", pb_->key());
  if (pb_->has_type()) signedField("type", pb_->type());
  switch (pb_->value_case()) {
    // Values are what a user attached to a message: only a text's length shows.
    case pb::KeyValue::kVarintValue:
    case pb::KeyValue::kFloatValue:
    case pb::KeyValue::kDoubleValue: maskedField("value"); break;
    case pb::KeyValue::kStringValue: maskedTextField("value", pb_->string_value()); break;
    case pb::KeyValue::VALUE_NOT_SET: break;
  }
  endObject();
  return BaseNode::toString();
}

KeyValue::KeyValue(const KeyValue& other) = default;
KeyValue& KeyValue::operator=(const KeyValue& other) = default;
KeyValue::~KeyValue() = default;
const std::string& KeyValue::key() const { return pb_->key(); }
const pb::KeyValue& KeyValue::pb() const { return *pb_; }

}  // namespace velquo::protocol
