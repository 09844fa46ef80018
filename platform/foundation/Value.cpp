/*
 * Implements a variant that holds null, a number, a string, bytes, an array or a dictionary, and
 * converts between them leniently. A number carries its kind and one active field: i for Bool and
 * the signed kinds, u for the unsigned kinds, d for Float and Double, so readers check the kind
 * before they pick a field. Readers asked for a type the value does not hold answer zero, false,
 * an empty result or the shared null instead of failing. The mutators turn a null into the
 * container they need and refuse other types.
 */
#include "platform/foundation/Value.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace foundation {

namespace {

// The accessors that return references fall back on these, so they must live as long as the
// program and stay empty.
const Data kEmptyData;
const Value::Array kEmptyArray;
const Value::Dictionary kEmptyDictionary;

// Bool belongs here because its 0 or 1 is stored in the signed field.
bool isSignedKind(NumberKind k) {
  return k == NumberKind::Bool || k == NumberKind::Int8 || k == NumberKind::Int16 || k == NumberKind::Int32 ||
         k == NumberKind::Int64;
}
bool isUnsignedKind(NumberKind k) {
  return k == NumberKind::UInt8 || k == NumberKind::UInt16 || k == NumberKind::UInt32 || k == NumberKind::UInt64;
}

// Converts with saturation; NaN becomes 0. A plain cast of an out-of-range
// double is undefined behaviour.
template <class T>
T clampDouble(double d) {
  // NaN fails both range tests below and would otherwise reach the cast.
  if (std::isnan(d)) return 0;
  if (d <= static_cast<double>(std::numeric_limits<T>::min())) return std::numeric_limits<T>::min();
  // The int64 maximum rounds up to 2^63 as a double, so the test must be >= to catch 2^63 itself,
  // which does not fit.
  if (d >= static_cast<double>(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
  return static_cast<T>(d);
}

template <class T>
T clampSigned(std::int64_t v) {
  // Out-of-range input sticks to the nearest limit: 300 as int8 becomes 127, and -300 becomes
  // -128.
  if (v < static_cast<std::int64_t>(std::numeric_limits<T>::min())) return std::numeric_limits<T>::min();
  if (v > static_cast<std::int64_t>(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
  return static_cast<T>(v);
}

template <class T>
T clampUnsigned(std::uint64_t v) {
  // An unsigned source cannot be below zero, so one bound is enough: 256 as uint8 becomes 255.
  if (v > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
  return static_cast<T>(v);
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view skipSpace(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && isSpace(s[i])) ++i;
  return s.substr(i);
}

// The leading integer of a text, as Foundation's string reads it: spaces,
// an optional sign, digits; saturating on overflow; 0 without digits.
std::int64_t leadingInteger(std::string_view s) {
  s = skipSpace(s);
  bool negative = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  std::uint64_t magnitude = 0;
  bool overflow = false;
  for (char c : s) {
    if (c < '0' || c > '9') break;
    unsigned digit = static_cast<unsigned>(c - '0');
    // Tests before multiplying, so magnitude itself does not wrap: after 1844674407370955161 a
    // digit 5 still fits, but a 6 overflows.
    if (magnitude > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
      overflow = true;
      break;
    }
    magnitude = magnitude * 10 + digit;
  }
  constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  if (negative) {
    // The negative range reaches one further than the positive. A magnitude of 2^63 is the minimum
    // itself and is returned directly, as it has no positive int64 to negate.
    if (overflow || magnitude > kMax + 1) return std::numeric_limits<std::int64_t>::min();
    return magnitude == kMax + 1 ? std::numeric_limits<std::int64_t>::min() : -static_cast<std::int64_t>(magnitude);
  }
  if (overflow || magnitude > kMax) return std::numeric_limits<std::int64_t>::max();
  return static_cast<std::int64_t>(magnitude);
}

// The leading decimal number of a text; 0 when there is none.
double leadingDouble(std::string_view s) {
  s = skipSpace(s);
  // from_chars accepts a leading minus but not a plus. It stops at the first character that does
  // not belong, so "12.5km" gives 12.5.
  if (!s.empty() && s[0] == '+') s.remove_prefix(1);
  double d = 0;
  auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), d, std::chars_format::general);
  if (ec == std::errc::result_out_of_range) {
    return (!s.empty() && s[0] == '-') ? -HUGE_VAL : HUGE_VAL;
  }
  return ec == std::errc() ? d : 0.0;
}

// Foundation's string boolValue: after spaces, an optional sign and leading
// zeros, Y/y/T/t or a digit 1-9 reads as true.
bool leadingBool(std::string_view s) {
  s = skipSpace(s);
  // "-007" loses its sign and zeros and is true by its 7; "0.5" stops at the point and is false,
  // as is "000".
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) s.remove_prefix(1);
  while (!s.empty() && s[0] == '0') s.remove_prefix(1);
  if (s.empty()) return false;
  char c = s[0];
  return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

template <class T>
std::string toText(T v) {
  char buf[64];
  // to_chars ignores the locale and, for floating types, writes the shortest text that reads back
  // as the same value.
  auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, v);
  return ec == std::errc() ? std::string(buf, ptr) : std::string();
}

}  // namespace

Value::Value(bool b) {
  Number n;
  n.kind = NumberKind::Bool;
  n.i = b ? 1 : 0;
  storage_ = n;
}

Value::Value(float f) {
  Number n;
  n.kind = NumberKind::Float;
  n.d = f;
  storage_ = n;
}

Value::Value(double d) {
  Number n;
  n.kind = NumberKind::Double;
  n.d = d;
  storage_ = n;
}

// A null pointer becomes an empty string, since std::string must not be built from one.
Value::Value(const char* s) : storage_(std::string(s ? s : "")) {}
Value::Value(std::string s) : storage_(std::move(s)) {}
Value::Value(std::string_view s) : storage_(std::string(s)) {}
Value::Value(foundation::Data d) : storage_(std::move(d)) {}
Value::Value(Array a) : storage_(std::move(a)) {}
Value::Value(Dictionary d) : storage_(std::move(d)) {}

// Shares the work with unsignedNumber: each passes on just the kinds the other handles, so the two
// cannot call each other endlessly. A negative value for an unsigned kind becomes 0 first.
Value Value::number(NumberKind kind, std::int64_t v) {
  if (isUnsignedKind(kind)) return unsignedNumber(kind, v < 0 ? 0 : static_cast<std::uint64_t>(v));
  Value out;
  Number n;
  n.kind = kind;
  if (kind == NumberKind::Float || kind == NumberKind::Double) {
    // Rounds through float so that d holds what the kind can represent: 16777217 becomes 16777216.
    n.d = kind == NumberKind::Float ? static_cast<double>(static_cast<float>(v)) : static_cast<double>(v);
  } else {
    switch (kind) {
      case NumberKind::Bool: n.i = v != 0; break;
      case NumberKind::Int8: n.i = clampSigned<std::int8_t>(v); break;
      case NumberKind::Int16: n.i = clampSigned<std::int16_t>(v); break;
      case NumberKind::Int32: n.i = clampSigned<std::int32_t>(v); break;
      default: n.i = v; break;
    }
  }
  out.storage_ = n;
  return out;
}

Value Value::unsignedNumber(NumberKind kind, std::uint64_t v) {
  if (!isUnsignedKind(kind)) {
    // The cap keeps a value above the int64 maximum from turning negative in the cast.
    return number(kind, static_cast<std::int64_t>(std::min<std::uint64_t>(
                            v, static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))));
  }
  Value out;
  Number n;
  n.kind = kind;
  switch (kind) {
    case NumberKind::UInt8: n.u = clampUnsigned<std::uint8_t>(v); break;
    case NumberKind::UInt16: n.u = clampUnsigned<std::uint16_t>(v); break;
    case NumberKind::UInt32: n.u = clampUnsigned<std::uint32_t>(v); break;
    default: n.u = v; break;
  }
  out.storage_ = n;
  return out;
}

const Value& Value::null() {
  // Built on first use and kept for good, so lookups can return a reference to it.
  static const Value kNull;
  return kNull;
}

// Relies on Type listing its members in the same order as the alternatives of storage_; change
// both together.
Value::Type Value::type() const { return static_cast<Type>(storage_.index()); }

bool Value::isBool() const {
  const Number* n = number();
  return n && n->kind == NumberKind::Bool;
}

bool Value::isInteger() const {
  const Number* n = number();
  // Bool counts as an integer too; use isBool() to tell them apart.
  return n && (isSignedKind(n->kind) || isUnsignedKind(n->kind));
}

std::optional<NumberKind> Value::numberKind() const {
  const Number* n = number();
  if (!n) return std::nullopt;
  return n->kind;
}

bool Value::boolValue() const {
  if (const Number* n = number()) {
    if (isSignedKind(n->kind)) return n->i != 0;
    if (isUnsignedKind(n->kind)) return n->u != 0;
    return n->d != 0;  // NaN is true, as in Foundation
  }
  if (const auto* s = std::get_if<std::string>(&storage_)) return leadingBool(*s);
  return false;
}

std::int64_t Value::longLongValue() const {
  if (const Number* n = number()) {
    if (isSignedKind(n->kind)) return n->i;
    if (isUnsignedKind(n->kind)) return static_cast<std::int64_t>(n->u);  // wraps, as Foundation does
    return clampDouble<std::int64_t>(n->d);
  }
  if (const auto* s = std::get_if<std::string>(&storage_)) return leadingInteger(*s);
  return 0;
}

std::int64_t Value::integerValue() const { return longLongValue(); }

std::int32_t Value::intValue() const {
  if (const Number* n = number()) {
    // Floating numbers saturate, unlike the integers below: 3e9 gives 2147483647.
    if (n->kind == NumberKind::Float || n->kind == NumberKind::Double) return clampDouble<std::int32_t>(n->d);
    // Keeps the low 32 bits: the number 4294967297 gives 1, while the same digits as a string give
    // 2147483647.
    return static_cast<std::int32_t>(longLongValue());  // truncates, as Foundation does
  }
  return clampSigned<std::int32_t>(longLongValue());  // strings saturate
}

std::uint64_t Value::unsignedLongLongValue() const {
  if (const Number* n = number()) {
    if (isUnsignedKind(n->kind)) return n->u;
    // Negative integers wrap, so -1 gives 18446744073709551615, while a floating -1 is clamped to
    // 0 below.
    if (isSignedKind(n->kind)) return static_cast<std::uint64_t>(n->i);
    return clampDouble<std::uint64_t>(n->d);
  }
  // Strings take the signed reading first, so "-1" wraps in the same way.
  return static_cast<std::uint64_t>(longLongValue());
}

// Keeps the low 32 bits: 4294967301 gives 5.
std::uint32_t Value::unsignedIntValue() const { return static_cast<std::uint32_t>(unsignedLongLongValue()); }

double Value::doubleValue() const {
  if (const Number* n = number()) {
    // Integers beyond 2^53 may be rounded, as a double has 53 bits of precision.
    if (isSignedKind(n->kind)) return static_cast<double>(n->i);
    if (isUnsignedKind(n->kind)) return static_cast<double>(n->u);
    return n->d;
  }
  if (const auto* s = std::get_if<std::string>(&storage_)) return leadingDouble(*s);
  return 0;
}

float Value::floatValue() const { return static_cast<float>(doubleValue()); }

std::string Value::stringValue() const {
  if (const auto* s = std::get_if<std::string>(&storage_)) return *s;
  if (const Number* n = number()) {
    // A Bool prints as "1" or "0", since its field is an integer.
    if (isSignedKind(n->kind)) return toText(n->i);
    if (isUnsignedKind(n->kind)) return toText(n->u);
    // Spelled out here so that the sign bit of a NaN does not show in the text.
    if (std::isnan(n->d)) return "nan";
    if (std::isinf(n->d)) return n->d > 0 ? "inf" : "-inf";
    // Narrowed back to float for the shortest text: 0.1f prints as "0.1", where its widened double
    // would print 0.10000000149011612.
    return n->kind == NumberKind::Float ? toText(static_cast<float>(n->d)) : toText(n->d);
  }
  return std::string();
}

const Data& Value::dataValue() const {
  // The result refers into this value, so it must not be used after the value changes or ends.
  const auto* d = std::get_if<foundation::Data>(&storage_);
  return d ? *d : kEmptyData;
}

const Value::Array& Value::arrayValue() const {
  const auto* a = std::get_if<Array>(&storage_);
  return a ? *a : kEmptyArray;
}

const Value::Dictionary& Value::dictionaryValue() const {
  const auto* d = std::get_if<Dictionary>(&storage_);
  return d ? *d : kEmptyDictionary;
}

std::size_t Value::count() const {
  switch (type()) {
    // Counts UTF-8 bytes, not characters: "é" has 2.
    case Type::String: return std::get<std::string>(storage_).size();
    case Type::Bytes: return std::get<foundation::Data>(storage_).size();
    case Type::Array: return std::get<Array>(storage_).size();
    case Type::Dictionary: return std::get<Dictionary>(storage_).size();
    default: return 0;
  }
}

const Value& Value::objectForKey(std::string_view key) const {
  const auto* d = std::get_if<Dictionary>(&storage_);
  // Answering null instead of failing lets lookups be chained through missing levels. A missing
  // key and a stored null look alike here; containsKey tells them apart.
  if (!d) return null();
  auto it = d->find(key);
  return it == d->end() ? null() : it->second;
}

const Value& Value::objectAtIndex(std::size_t index) const {
  const auto* a = std::get_if<Array>(&storage_);
  // The type test comes first, as there is no size to compare with unless this is an array.
  if (!a || index >= a->size()) return null();
  return (*a)[index];
}

bool Value::containsKey(std::string_view key) const {
  const auto* d = std::get_if<Dictionary>(&storage_);
  return d && d->find(key) != d->end();
}

Value::Dictionary* Value::mutableDictionary() { return std::get_if<Dictionary>(&storage_); }
Value::Array* Value::mutableArray() { return std::get_if<Array>(&storage_); }

bool Value::setObject(Value v, std::string_view key) {
  // A null becomes an empty dictionary on the first insertion; a value of another type is left as
  // it is and the call answers false.
  if (isNull()) storage_ = Dictionary{};
  Dictionary* d = mutableDictionary();
  if (!d) return false;
  auto it = d->find(key);
  if (it != d->end()) {
    it->second = std::move(v);
  } else {
    // An owned key string is built just for a new entry; replacing keeps the existing key.
    d->emplace(std::string(key), std::move(v));
  }
  return true;
}

bool Value::removeObjectForKey(std::string_view key) {
  Dictionary* d = mutableDictionary();
  if (!d) return false;
  auto it = d->find(key);
  // False means nothing changed, which UserDefaults uses to skip a write.
  if (it == d->end()) return false;
  d->erase(it);
  return true;
}

bool Value::addObject(Value v) {
  // As in setObject, a null starts a new container, here an array.
  if (isNull()) storage_ = Array{};
  Array* a = mutableArray();
  if (!a) return false;
  a->push_back(std::move(v));
  return true;
}

namespace {

// Compares two numbers by value across kinds without losing 64-bit precision.
bool numbersEqual(const Value& a, const Value& b) {
  bool aInt = a.isInteger();
  bool bInt = b.isInteger();
  if (aInt && bInt) {
    bool aUnsigned = isUnsignedKind(*a.numberKind());
    bool bUnsigned = isUnsignedKind(*b.numberKind());
    // Same signedness compares directly in 64 bits, with no detour through double.
    if (aUnsigned == bUnsigned) {
      return aUnsigned ? a.unsignedLongLongValue() == b.unsignedLongLongValue()
                       : a.longLongValue() == b.longLongValue();
    }
    const Value& s = aUnsigned ? b : a;
    const Value& u = aUnsigned ? a : b;
    // The sign test must come first: cast to unsigned, -1 would equal the UInt64 maximum.
    return s.longLongValue() >= 0 && static_cast<std::uint64_t>(s.longLongValue()) == u.unsignedLongLongValue();
  }
  // Reached when at least one side is floating; a NaN is unequal even to itself.
  return a.doubleValue() == b.doubleValue();
}

}  // namespace

bool operator==(const Value& a, const Value& b) {
  // No conversion across types: the string "1" and the number 1 differ.
  if (a.type() != b.type()) return false;
  switch (a.type()) {
    case Value::Type::Null: return true;
    // Numbers compare by value, not by kind, so an Int8 5 equals a UInt64 5 and true equals 1.
    case Value::Type::Number: return numbersEqual(a, b);
    default: return a.storage_ == b.storage_;
  }
}

}  // namespace foundation
