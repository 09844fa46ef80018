#include "platform/uikit/FieldIsolate.h"

#include <cstddef>

#include "platform/foundation/Unicode.h"

namespace uikit {
namespace {

constexpr char32_t kLeftToRightIsolate = U'\u2066';
constexpr char32_t kRightToLeftIsolate = U'\u2067';

bool opensIsolate(char32_t c) { return c == kLeftToRightIsolate || c == kRightToLeftIsolate || c == kFirstStrongIsolate; }

// The paragraph separators (bidirectional class B), where every isolate ends.
bool endsParagraph(char32_t c) { return c == U'\n' || c == U'\r' || (c >= 0x1C && c <= 0x1E) || c == 0x85 || c == 0x2029; }

// Writes a field's paragraphs, each in an isolate of its own.
class IsolateWriter {
 public:
  void add(char32_t c) {
    if (endsParagraph(c)) {
      close();
    } else {
      if (!inside_) open();
      if (c == kPopDirectionalIsolate && opened_ == 0) return;  // it would close the field's own isolate
      if (c == kPopDirectionalIsolate) --opened_;
      if (opensIsolate(c)) ++opened_;
    }
    foundation::UTF8::append(out_, c);
  }
  std::string finish() {
    close();
    return std::move(out_);
  }

 private:
  void open() {
    foundation::UTF8::append(out_, kFirstStrongIsolate);
    inside_ = true;
  }
  // Closes what the paragraph left open inside the field, then the field's isolate.
  void close() {
    if (!inside_) return;
    for (; opened_ > 0; --opened_) foundation::UTF8::append(out_, kPopDirectionalIsolate);
    foundation::UTF8::append(out_, kPopDirectionalIsolate);
    inside_ = false;
  }

  std::string out_;
  bool inside_ = false;
  std::size_t opened_ = 0;
};

}  // namespace

std::string isolatedField(std::string_view field) {
  IsolateWriter writer;
  for (const char32_t c : foundation::UTF8::codePoints(field)) writer.add(c);
  return writer.finish();
}

std::string withoutIsolates(std::string_view text) {
  std::string out;
  for (const char32_t c : foundation::UTF8::codePoints(text)) {
    if (c < kLeftToRightIsolate || c > kPopDirectionalIsolate) foundation::UTF8::append(out, c);
  }
  return out;
}

}  // namespace uikit
