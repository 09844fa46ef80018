/*
 * Turns a Value tree into a flat byte string and back. Encoding writes a five-byte magic, then
 * walks the tree depth first, giving each value a tag followed by its payload. Decoding checks the
 * magic, then moves one cursor through the input by recursive descent, each step testing what is
 * left before it reads. The first failure leaves its reason and unwinds the whole descent. Encoder
 * and decoder must change together, since nothing but the tag and the lengths says how the bytes
 * are laid out.
 */
#include "platform/foundation/PropertyList.h"

#include <cstring>

namespace foundation {

namespace {

constexpr char kMagic[] = {'T', 'L', 'P', 'L', 1};

// One tag byte per value; numbers store their kind in the tag.
enum Tag : std::uint8_t { kNull = 'N', kString = 'S', kData = 'D', kArray = 'A', kDictionary = 'M', kNumberBase = 0x60 };
// Relies on Double being the last NumberKind. The kinds' numeric values are part of the stored
// format, so reordering them would change what existing bytes mean.
constexpr int kNumberKinds = static_cast<int>(NumberKind::Double) + 1;

// Lowest byte first whatever the machine's own order: 261 goes out as 05 01 00 00, and u32() adds
// it back as 5 + 256.
void putU32(Data& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void putU64(Data& out, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void putBytes(Data& out, const void* p, std::size_t n) {
  putU32(out, static_cast<std::uint32_t>(n));
  const auto* b = static_cast<const std::uint8_t*>(p);
  out.insert(out.end(), b, b + n);
}

// A range test, right only while the unsigned kinds stand together in the enum with UInt8 first
// and UInt64 last.
bool isUnsigned(NumberKind k) { return k >= NumberKind::UInt8 && k <= NumberKind::UInt64; }
bool isFloating(NumberKind k) { return k == NumberKind::Float || k == NumberKind::Double; }

// Appends one value, calling itself for children. The string "hi" becomes seven bytes: 'S', 02 00
// 00 00, 'h', 'i'. Containers store a count of elements, not of bytes, so a reader has to decode
// the children to find where a container ends.
void encode(Data& out, const Value& v) {
  switch (v.type()) {
    case Value::Type::Null: out.push_back(kNull); return;
    case Value::Type::String: {
      out.push_back(kString);
      const std::string s = v.stringValue();
      putBytes(out, s.data(), s.size());
      return;
    }
    case Value::Type::Bytes:
      out.push_back(kData);
      putBytes(out, v.dataValue().data(), v.dataValue().size());
      return;
    case Value::Type::Array:
      out.push_back(kArray);
      putU32(out, static_cast<std::uint32_t>(v.count()));
      for (const Value& item : v.arrayValue()) encode(out, item);
      return;
    case Value::Type::Dictionary:
      out.push_back(kDictionary);
      putU32(out, static_cast<std::uint32_t>(v.count()));
      // Keys carry no tag of their own, because a key can only be a string; dictionary() reads
      // them back with text() for the same reason.
      for (const auto& [key, item] : v.dictionaryValue()) {
        putBytes(out, key.data(), key.size());
        encode(out, item);
      }
      return;
    case Value::Type::Number: break;
  }
  NumberKind kind = *v.numberKind();
  out.push_back(static_cast<std::uint8_t>(kNumberBase + static_cast<int>(kind)));
  // Every number takes eight payload bytes whatever its kind. A Float is widened to double, which
  // holds each float value exactly, so narrowing it on the way back loses nothing.
  if (isFloating(kind)) {
    double d = v.doubleValue();
    std::uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    putU64(out, bits);
  } else {
    // Signed values travel as two's complement: -1 goes out as eight 0xFF bytes, and the cast in
    // numberValue() turns them back into -1.
    putU64(out, isUnsigned(kind) ? v.unsignedLongLongValue() : static_cast<std::uint64_t>(v.longLongValue()));
  }
}

// Reads through pointers into the caller's bytes without copying them, so those bytes must outlive
// the decoder. p_ never passes end_, as each read is checked against remaining() first.
class Decoder {
 public:
  explicit Decoder(const Data& bytes) : p_(bytes.data()), end_(bytes.data() + bytes.size()) {}

  bool skipMagic() {
    if (remaining() < sizeof kMagic || std::memcmp(p_, kMagic, sizeof kMagic) != 0) return false;
    p_ += sizeof kMagic;
    return true;
  }
  bool atEnd() const { return p_ == end_; }

  // Reads one value at the cursor and leaves the cursor just behind it. `depth` counts the
  // containers around the value, 0 for the outermost.
  bool decode(Value& out, std::size_t depth) {
    std::uint8_t tag;
    if (!byte(tag)) return fail("truncated value");
    switch (tag) {
      case kNull: out = Value(); return true;
      case kString: {
        std::string s;
        if (!text(s)) return false;
        out = Value(std::move(s));
        return true;
      }
      case kData: {
        std::uint32_t n;
        if (!length(n)) return false;
        // length() has already shown that n bytes remain, so p_ + n stays within the input.
        out = Value(Data(p_, p_ + n));
        p_ += n;
        return true;
      }
      case kArray: return array(out, depth);
      case kDictionary: return dictionary(out, depth);
      default: return numberValue(tag, out);
    }
  }

  const std::string& error() const { return error_; }

 private:
  std::size_t remaining() const { return static_cast<std::size_t>(end_ - p_); }
  // Keeps the first reason only; the callers further out just pass the false along, so the message
  // names the innermost failure.
  bool fail(const char* why) {
    if (error_.empty()) error_ = why;
    return false;
  }
  bool byte(std::uint8_t& b) {
    if (remaining() < 1) return false;
    b = *p_++;
    return true;
  }
  bool u32(std::uint32_t& v) {
    if (remaining() < 4) return fail("truncated length");
    v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(p_[i]) << (8 * i);
    p_ += 4;
    return true;
  }
  // A byte length that must fit in what is left.
  bool length(std::uint32_t& n) {
    if (!u32(n)) return false;
    return n <= remaining() || fail("length past the end");
  }
  bool text(std::string& s) {
    std::uint32_t n;
    if (!length(n)) return false;
    s.assign(reinterpret_cast<const char*>(p_), n);
    p_ += n;
    return true;
  }
  // An element count: every element takes at least one byte.
  bool elementCount(std::uint32_t& n) {
    if (!u32(n)) return false;
    return n <= remaining() || fail("count past the end");
  }
  bool array(Value& out, std::size_t depth) {
    // Bounds the recursion, and with it the stack that nested input can use up. Only containers
    // are tested, so a plain value may still sit at the limit itself.
    if (depth >= kMaxPropertyListDepth) return fail("nesting too deep");
    std::uint32_t n;
    if (!elementCount(n)) return false;
    // All n elements are made up front, which is why the count is checked first: with 3 bytes
    // left, a count of 4 fails before any memory is taken for it.
    Value::Array items(n);
    for (Value& item : items) {
      if (!decode(item, depth + 1)) return false;
    }
    out = Value(std::move(items));
    return true;
  }
  bool dictionary(Value& out, std::size_t depth) {
    if (depth >= kMaxPropertyListDepth) return fail("nesting too deep");
    std::uint32_t n;
    if (!elementCount(n)) return false;
    Value::Dictionary entries;
    for (std::uint32_t i = 0; i < n; ++i) {
      std::string key;
      Value item;
      if (!text(key) || !decode(item, depth + 1)) return false;
      // When a key comes twice, the later entry replaces the earlier one.
      entries.insert_or_assign(std::move(key), std::move(item));
    }
    out = Value(std::move(entries));
    return true;
  }
  bool numberValue(std::uint8_t tag, Value& out) {
    // Computed as int so that a tag below the base gives a negative index and is refused, instead
    // of wrapping round to a large one.
    int kindIndex = tag - kNumberBase;
    if (kindIndex < 0 || kindIndex >= kNumberKinds) return fail("unknown tag");
    if (remaining() < 8) return fail("truncated number");
    std::uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) bits |= static_cast<std::uint64_t>(p_[i]) << (8 * i);
    p_ += 8;
    auto kind = static_cast<NumberKind>(kindIndex);
    if (isFloating(kind)) {
      double d;
      std::memcpy(&d, &bits, sizeof d);
      out = kind == NumberKind::Float ? Value(static_cast<float>(d)) : Value(d);
    } else if (isUnsigned(kind)) {
      out = Value::unsignedNumber(kind, bits);
    } else {
      out = Value::number(kind, static_cast<std::int64_t>(bits));
    }
    return true;
  }

  const std::uint8_t* p_;
  const std::uint8_t* end_;
  std::string error_;
};

}  // namespace

Data PropertyListSerialization::dataFromPropertyList(const Value& value) {
  Data out(std::begin(kMagic), std::end(kMagic));
  encode(out, value);
  return out;
}

// The value is handed over only after every check has passed, so a failed result carries no
// half-decoded tree. Bytes left after the outermost value count as a failure too.
PropertyListResult PropertyListSerialization::propertyListWithData(const Data& bytes) {
  PropertyListResult result;
  Decoder decoder(bytes);
  if (!decoder.skipMagic()) {
    result.error = "not a property list";
    return result;
  }
  Value v;
  if (!decoder.decode(v, 0)) {
    result.error = decoder.error().empty() ? "truncated value" : decoder.error();
    return result;
  }
  if (!decoder.atEnd()) {
    result.error = "trailing bytes";
    return result;
  }
  result.value = std::move(v);
  return result;
}

}  // namespace foundation
