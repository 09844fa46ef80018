#pragma once
// Value: one Foundation object — null, number (with its storage kind), string
// (UTF-8), data, array or dictionary (string keys, kept sorted).
//
// Reads are tolerant: asking a value for a kind it is not answers null, 0,
// false or empty; nothing throws. As with Foundation's strings, a string
// answers the number reads by parsing its leading number ("7" reads as 7), and
// a number answers stringValue() with its decimal text.
//
// Thread safety: a Value is a plain value type; const use from several threads
// is safe, mutation needs outside synchronisation.

#include <concepts>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace foundation {

// The storage kind of a number, which the messaging interface needs to pick
// an attribute type. Bool is a number kind, as in Foundation.
enum class NumberKind { Bool, Int8, Int16, Int32, Int64, UInt8, UInt16, UInt32, UInt64, Float, Double };

using Data = std::vector<std::uint8_t>;

class Value {
 public:
  // Bytes: a data value (foundation::Data).
  enum class Type { Null, Number, String, Bytes, Array, Dictionary };
  using Array = std::vector<Value>;
  using Dictionary = std::map<std::string, Value, std::less<>>;

  Value() = default;
  Value(std::nullptr_t) {}
  Value(bool b);
  template <std::integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, char>)
  Value(T v) : storage_(makeInteger(v)) {}
  Value(float f);
  Value(double d);
  Value(const char* s);
  Value(std::string s);
  Value(std::string_view s);
  Value(foundation::Data d);
  Value(Array a);
  Value(Dictionary d);

  // A number of an explicit kind, e.g. number(NumberKind::Int16, 5).
  static Value number(NumberKind kind, std::int64_t v);
  static Value unsignedNumber(NumberKind kind, std::uint64_t v);
  static Value makeArray() { return Value(Array{}); }
  static Value makeDictionary() { return Value(Dictionary{}); }
  // A shared null, handed out by reference for missing entries.
  static const Value& null();

  Type type() const;
  bool isNull() const { return type() == Type::Null; }
  bool isNumber() const { return type() == Type::Number; }
  bool isString() const { return type() == Type::String; }
  bool isData() const { return type() == Type::Bytes; }
  bool isArray() const { return type() == Type::Array; }
  bool isDictionary() const { return type() == Type::Dictionary; }
  // True for a number of kind Bool.
  bool isBool() const;
  bool isInteger() const;   // a number of an integer kind (Bool included)
  std::optional<NumberKind> numberKind() const;

  // Tolerant scalar reads. Out-of-range values saturate; NaN reads as 0.
  bool boolValue() const;
  std::int32_t intValue() const;
  std::int64_t integerValue() const;
  std::int64_t longLongValue() const;
  std::uint32_t unsignedIntValue() const;
  std::uint64_t unsignedLongLongValue() const;
  float floatValue() const;
  double doubleValue() const;
  // The string itself; a number's decimal text ("1"/"0" for Bool); else "".
  std::string stringValue() const;

  // Container reads: a shared empty container when the value is another kind.
  const foundation::Data& dataValue() const;
  const Array& arrayValue() const;
  const Dictionary& dictionaryValue() const;
  // Element count of an array, dictionary, string (bytes) or data; else 0.
  std::size_t count() const;

  // Null for a missing key, an out-of-range index or a value of another kind.
  const Value& objectForKey(std::string_view key) const;
  const Value& objectAtIndex(std::size_t index) const;
  const Value& operator[](std::string_view key) const { return objectForKey(key); }
  const Value& operator[](const char* key) const { return objectForKey(key); }
  // Any integer index; a negative one is out of range.
  template <std::integral I>
  const Value& operator[](I index) const {
    if constexpr (std::is_signed_v<I>) {
      if (index < 0) return null();
    }
    return objectAtIndex(static_cast<std::size_t>(index));
  }
  bool containsKey(std::string_view key) const;

  // Mutation. Setting on a null value first turns it into an empty container
  // of the needed kind; on a value of another kind it does nothing and
  // answers false.
  bool setObject(Value v, std::string_view key);
  bool removeObjectForKey(std::string_view key);
  bool addObject(Value v);
  // nullptr when the value is not of that kind.
  Array* mutableArray();
  Dictionary* mutableDictionary();

  // Foundation equality: numbers compare by numeric value whatever their
  // kind (1 == 1.0 == true); containers compare deeply.
  friend bool operator==(const Value& a, const Value& b);

 private:
  struct Number {
    NumberKind kind = NumberKind::Int64;
    std::int64_t i = 0;   // signed kinds and Bool
    std::uint64_t u = 0;  // unsigned kinds
    double d = 0;         // Float and Double
    friend bool operator==(const Number&, const Number&) = default;
  };
  using Storage = std::variant<std::monostate, Number, std::string, foundation::Data, Array, Dictionary>;

  template <std::integral T>
  static Number makeInteger(T v) {
    Number n;
    if constexpr (std::is_signed_v<T>) {
      n.kind = sizeof(T) == 1 ? NumberKind::Int8 : sizeof(T) == 2 ? NumberKind::Int16
             : sizeof(T) == 4 ? NumberKind::Int32 : NumberKind::Int64;
      n.i = v;
    } else {
      n.kind = sizeof(T) == 1 ? NumberKind::UInt8 : sizeof(T) == 2 ? NumberKind::UInt16
             : sizeof(T) == 4 ? NumberKind::UInt32 : NumberKind::UInt64;
      n.u = v;
    }
    return n;
  }
  const Number* number() const { return std::get_if<Number>(&storage_); }

  Storage storage_;
};

}  // namespace foundation
