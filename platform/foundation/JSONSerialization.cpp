/*
 * Turns JSON text into a Value and back. For reading, RapidJSON's reader sends events to
 * ValueBuilder, which keeps open containers and waiting keys on two stacks and attaches each
 * container to its parent when it closes. For writing, writeValue walks the Value recursively and
 * feeds a compact or pretty writer. In both directions a false return stops the work, and the
 * public method turns it into an error text.
 */
#include "platform/foundation/JSONSerialization.h"

#include "platform/foundation/JSONNumber.h"
#include "platform/foundation/Unicode.h"

#include <rapidjson/encodedstream.h>
#include <rapidjson/error/en.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/reader.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace foundation {

namespace {

// Builds a Value from RapidJSON's events with an explicit stack, so deep
// input cannot exhaust the call stack.
class ValueBuilder : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, ValueBuilder> {
 public:
  bool Null() { return put(Value()); }
  bool Bool(bool b) { return put(Value(b)); }
  bool Int(int i) { return put(Value(static_cast<std::int64_t>(i))); }
  bool Uint(unsigned u) { return put(Value(static_cast<std::int64_t>(u))); }
  bool Int64(std::int64_t i) { return put(Value(i)); }
  // Keeps one kind for one number: up to 9223372036854775807 it is stored signed, and from
  // 9223372036854775808 on unsigned.
  bool Uint64(std::uint64_t u) {
    if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return put(Value(static_cast<std::int64_t>(u)));
    }
    return put(Value(u));
  }
  bool Double(double d) { return put(Value(d)); }
  // Numbers arrive as their text (RapidJSON's own conversion of a value that
  // underflows reaches undefined behaviour) and are converted here exactly;
  // one too large for a double ends the parse with an error.
  bool RawNumber(const char* s, rapidjson::SizeType length, bool) {
    auto value = number(std::string_view(s, length));
    if (!value) {
      // The reader has already checked the grammar, so a missing value here means the number is
      // out of range. The flag records the reason, since returning false tells the reader only to
      // stop.
      numberTooBig_ = true;
      return false;
    }
    return put(std::move(*value));
  }
  bool String(const char* s, rapidjson::SizeType length, bool) { return put(Value(text(s, length))); }
  bool Key(const char* s, rapidjson::SizeType length, bool) {
    // The key waits here until its value is complete, which for a container is at its end event.
    keys_.push_back(text(s, length));
    return true;
  }
  bool StartObject() { return open(Value::makeDictionary()); }
  bool EndObject(rapidjson::SizeType) { return close(); }
  bool StartArray() { return open(Value::makeArray()); }
  bool EndArray(rapidjson::SizeType) { return close(); }

  bool tooDeep() const { return tooDeep_; }
  bool numberTooBig() const { return numberTooBig_; }

  // A lone surrogate escape (\udc00) decodes to bytes that are not UTF-8;
  // it becomes U+FFFD so every string read is valid UTF-8.
  static std::string text(const char* s, rapidjson::SizeType length) {
    std::string_view view(s, length);
    return UTF8::isValid(view) ? std::string(view) : UTF8::sanitized(view);
  }
  // Moves the result out, so call it once, after a successful parse.
  Value take() { return std::move(root_); }

  static std::optional<Value> number(std::string_view text) {
    const auto number = JSONNumber::fromText(text);
    if (!number) return std::nullopt;
    switch (number->kind) {
      case JSONNumber::Kind::Int64: return Value(number->int64Value);
      case JSONNumber::Kind::UInt64: return Value(number->uint64Value);
      case JSONNumber::Kind::Double: break;
    }
    return Value(number->doubleValue);
  }

 private:
  bool open(Value container) {
    // Counts the containers now open, so plain values add no depth. The test precedes the push,
    // and the stack never holds more than kMaxJSONDepth.
    if (stack_.size() >= kMaxJSONDepth) {
      tooDeep_ = true;
      return false;
    }
    stack_.push_back(std::move(container));
    return true;
  }
  bool close() {
    // The container leaves the stack before put runs, so that put sees its parent on top. The
    // reader pairs each end with a start, so the stack is not empty here.
    Value done = std::move(stack_.back());
    stack_.pop_back();
    return put(std::move(done));
  }
  // Hands a finished value to the innermost open container, or makes it the root when none is
  // open. For {"a":{"b":1}} the keys are a, b when 1 arrives: 1 takes b, and the closing inner
  // dictionary then takes a.
  bool put(Value v) {
    if (stack_.empty()) {
      root_ = std::move(v);
      return true;
    }
    Value& top = stack_.back();
    // Array items leave keys_ alone; its last key may belong to a dictionary further out.
    if (top.isArray()) return top.addObject(std::move(v));
    top.setObject(std::move(v), keys_.back());
    keys_.pop_back();
    return true;
  }

  std::vector<Value> stack_;
  std::vector<std::string> keys_;
  Value root_;
  bool tooDeep_ = false;
  bool numberTooBig_ = false;
};

// A template because PrettyWriter hides Writer's methods instead of overriding them, so a Writer
// reference would lose the indentation. On false, error holds the reason if the Value was at fault
// and stays empty if the writer itself refused.
template <class Writer>
bool writeValue(Writer& w, const Value& v, std::string& error) {
  switch (v.type()) {
    case Value::Type::Null: return w.Null();
    case Value::Type::String: {
      const std::string s = v.stringValue();
      if (!UTF8::isValid(s)) {
        error = "string is not valid UTF-8";
        return false;
      }
      return w.String(s.data(), static_cast<rapidjson::SizeType>(s.size()));
    }
    case Value::Type::Bytes: error = "data values cannot be written as JSON"; return false;
    case Value::Type::Array:
      if (!w.StartArray()) return false;
      for (const Value& item : v.arrayValue()) {
        if (!writeValue(w, item, error)) return false;
      }
      return w.EndArray();
    case Value::Type::Dictionary:
      if (!w.StartObject()) return false;
      for (const auto& [key, item] : v.dictionaryValue()) {
        if (!UTF8::isValid(key)) {
          error = "key is not valid UTF-8";
          return false;
        }
        if (!w.Key(key.data(), static_cast<rapidjson::SizeType>(key.size()))) return false;
        if (!writeValue(w, item, error)) return false;
      }
      return w.EndObject();
    case Value::Type::Number: break;
  }
  // The other types have returned above, so v is a number and has a kind to dereference.
  switch (*v.numberKind()) {
    // Kept apart from the integers so that it is written as true or false, not 1 or 0.
    case NumberKind::Bool: return w.Bool(v.boolValue());
    case NumberKind::UInt8:
    case NumberKind::UInt16:
    case NumberKind::UInt32:
    case NumberKind::UInt64: return w.Uint64(v.unsignedLongLongValue());
    case NumberKind::Float:
    case NumberKind::Double: {
      double d = v.doubleValue();
      // Tested before both ways of writing below, as RawValue copies its text without checking the
      // number.
      if (!std::isfinite(d)) {
        error = "NaN and infinite numbers cannot be written as JSON";
        return false;
      }
      if (*v.numberKind() == NumberKind::Float) {
        // The float's own shortest text, not the longer text of its double.
        char buf[32];
        // 0.1f gives "0.1" here, where its double would give 0.10000000149011612. The shortest
        // text of a float fits well within 32 bytes.
        auto [end, ec] = std::to_chars(buf, buf + sizeof buf, static_cast<float>(d));
        std::string text(buf, end);
        // 1.0f comes out as "1" and would read back as an integer, so it becomes "1.0"; a text
        // with an exponent already reads as a double.
        if (text.find_first_of(".eE") == std::string::npos) text += ".0";
        return w.RawValue(text.data(), text.size(), rapidjson::kNumberType);
      }
      return w.Double(d);
    }
    // The remaining kinds are written as signed 64-bit integers.
    default: return w.Int64(v.longLongValue());
  }
}

}  // namespace

JSONResult JSONSerialization::JSONObjectWithData(std::string_view text) {
  ValueBuilder builder;
  rapidjson::Reader reader;
  rapidjson::MemoryStream raw(text.data(), text.size());
  // This stream skips a UTF-8 byte order mark at the start of the text.
  rapidjson::EncodedInputStream<rapidjson::UTF8<>, rapidjson::MemoryStream> stream(raw);
  // The iterative flag keeps the reader off the call stack, the second flag routes numbers to
  // RawNumber, and the third rejects raw bytes that are not UTF-8.
  constexpr unsigned kFlags =
      rapidjson::kParseIterativeFlag | rapidjson::kParseNumbersAsStringsFlag | rapidjson::kParseValidateEncodingFlag;
  rapidjson::ParseResult result = reader.Parse<kFlags>(stream, builder);
  JSONResult out;
  if (!result) {
    // The builder's flags come first: when a handler returns false, RapidJSON's own code says only
    // that parsing was terminated.
    const char* why = builder.tooDeep()        ? "nesting too deep"
                      : builder.numberTooBig() ? "number too big for a double"
                                               : rapidjson::GetParseError_En(result.Code());
    out.error = std::string("malformed JSON at offset ") + std::to_string(result.Offset()) + ": " + why;
    return out;
  }
  out.value = builder.take();
  return out;
}

JSONText JSONSerialization::dataWithJSONObject(const Value& value, Writing style) {
  rapidjson::StringBuffer buffer;
  JSONText out;
  bool ok;
  if (style == Writing::PrettyPrinted) {
    rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(buffer);
    writer.SetIndent(' ', 4);
    ok = writeValue(writer, value, out.error);
  } else {
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    ok = writeValue(writer, value, out.error);
  }
  if (!ok) {
    if (out.error.empty()) out.error = "value cannot be written as JSON";
    // The buffer may hold the part written before the failure; it is dropped and text stays empty.
    return out;
  }
  out.text.assign(buffer.GetString(), buffer.GetSize());
  return out;
}

}  // namespace foundation
