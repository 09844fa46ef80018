/*
 * Parses JSON text into a RapidJSON document with the project's own number conversion. parseJson
 * hands a Generator to Document::Populate; the Generator runs the reader, whose events pass
 * through NumberCheckingHandler into the document. Only a successful run replaces the document's
 * value.
 */
#include "engine/runtime/VQJsonReader.h"

#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include "platform/foundation/JSONNumber.h"

namespace velquo {
namespace {

// Passes the reader's events on to the document, converting each number
// from its text so the range check is the project's own.
class NumberCheckingHandler {
 public:
  explicit NumberCheckingHandler(rapidjson::Document& doc) : doc_(doc) {}

  bool Null() { return doc_.Null(); }
  bool Bool(bool b) { return doc_.Bool(b); }
  // The typed number events belong to the interface that the reader compiles against; digits
  // arrive through RawNumber instead.
  bool Int(int i) { return doc_.Int(i); }
  bool Uint(unsigned u) { return doc_.Uint(u); }
  bool Int64(int64_t i) { return doc_.Int64(i); }
  bool Uint64(uint64_t u) { return doc_.Uint64(u); }
  bool Double(double d) { return doc_.Double(d); }
  // Without this conversion the document would store the number as a string. Returning false stops
  // the reader, which is how 1e400 becomes a parse error.
  bool RawNumber(const char* text, rapidjson::SizeType length, bool) {
    const auto number = foundation::JSONNumber::fromText(std::string_view(text, length));
    if (!number) return false;
    switch (number->kind) {
      case foundation::JSONNumber::Kind::Int64: return doc_.Int64(number->int64Value);
      case foundation::JSONNumber::Kind::UInt64: return doc_.Uint64(number->uint64Value);
      case foundation::JSONNumber::Kind::Double: break;
    }
    return doc_.Double(number->doubleValue);
  }
  bool String(const char* text, rapidjson::SizeType length, bool copy) {
    return doc_.String(text, length, copy);
  }
  bool StartObject() { return doc_.StartObject(); }
  bool Key(const char* text, rapidjson::SizeType length, bool copy) { return doc_.Key(text, length, copy); }
  bool EndObject(rapidjson::SizeType members) { return doc_.EndObject(members); }
  bool StartArray() { return doc_.StartArray(); }
  bool EndArray(rapidjson::SizeType elements) { return doc_.EndArray(elements); }

 private:
  rapidjson::Document& doc_;
};

constexpr unsigned kOutsideJsonFlags = rapidjson::kParseIterativeFlag | rapidjson::kParseNumbersAsStringsFlag;

// Runs the reader for Document::Populate, which keeps the value only when
// the run succeeds.
class Generator {
 public:
  Generator(std::string_view text, VQJsonLiterals literals) : text_(text), literals_(literals) {}

  // The stream is bounded by the view's size, so the text needs no terminating zero. Strings are
  // copied into the document, so the text may go after the call. Anything but white space after
  // the root value is an error.
  bool operator()(rapidjson::Document& doc) {
    rapidjson::MemoryStream stream(text_.data(), text_.size());
    NumberCheckingHandler handler(doc);
    rapidjson::Reader reader;
    const rapidjson::ParseResult result =
        literals_ == VQJsonLiterals::kNanAndInf
            ? reader.Parse<kOutsideJsonFlags | rapidjson::kParseNanAndInfFlag>(stream, handler)
            : reader.Parse<kOutsideJsonFlags>(stream, handler);
    parsed_ = !result.IsError();
    return parsed_;
  }
  bool parsed() const { return parsed_; }

 private:
  std::string_view text_;
  VQJsonLiterals literals_;
  bool parsed_ = false;
};

}  // namespace

// Populate leaves the old value in place on failure, hence SetNull. It records no parse error in
// doc either, so callers must go by the return value, not HasParseError().
bool parseJson(rapidjson::Document& doc, std::string_view text, VQJsonLiterals literals) {
  Generator generator(text, literals);
  doc.Populate(generator);
  if (!generator.parsed()) doc.SetNull();
  return generator.parsed();
}

}  // namespace velquo
