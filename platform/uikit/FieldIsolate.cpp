#include "platform/uikit/FieldIsolate.h"

#include <cstddef>

#include "platform/foundation/Unicode.h"

namespace uikit {
namespace {

constexpr char32_t kLeftToRightIsolate = U'\u2066';
constexpr char32_t kRightToLeftIsolate = U'\u2067';

bool opensIsolate(char32_t c) {
  return c == kLeftToRightIsolate || c == kRightToLeftIsolate || c == kFirstStrongIsolate;
}

// The paragraph separators (bidirectional class B), where every isolate ends.
bool endsParagraph(char32_t c) {
  return c == U'\n' || c == U'\r' || (c >= 0x1C && c <= 0x1E) || c == 0x85 || c == 0x2029;
}

// Writes a field's paragraphs, each in an isolate of its own; a paragraph
// that already is one whole first-strong isolate is kept as it is.
class IsolateWriter {
 public:
  void add(char32_t c) {
    if (endsParagraph(c)) {
      close();
      foundation::UTF8::append(out_, c);
      return;
    }
    if (c == kPopDirectionalIsolate && opened_ == 0) return;  // it would close the field's own isolate
    if (c == kPopDirectionalIsolate && --opened_ == 0 && closedAt_ == std::string::npos) closedAt_ = paragraph_.size();
    if (opensIsolate(c)) ++opened_;
    if (paragraph_.empty()) whole_ = c == kFirstStrongIsolate;
    foundation::UTF8::append(paragraph_, c);
  }
  std::string finish() {
    close();
    return std::move(out_);
  }

 private:
  // Closes what the paragraph left open inside the field, then the field's isolate.
  void close() {
    if (paragraph_.empty()) return;
    const bool closedBefore = closedAt_ != std::string::npos;
    for (; opened_ > 0; --opened_) foundation::UTF8::append(paragraph_, kPopDirectionalIsolate);
    // Its first isolate closes with its last character (or with the closers just added).
    const bool alreadyIsolated = whole_ && (!closedBefore || closedAt_ == lastStart());
    if (!alreadyIsolated) foundation::UTF8::append(out_, kFirstStrongIsolate);
    out_ += paragraph_;
    if (!alreadyIsolated) foundation::UTF8::append(out_, kPopDirectionalIsolate);
    paragraph_.clear();
    closedAt_ = std::string::npos;
  }
  // Where the paragraph's last character (an isolate closer) starts.
  std::size_t lastStart() const { return paragraph_.size() - kCloserBytes; }

  static constexpr std::size_t kCloserBytes = 3;  // U+2069 in UTF-8
  std::string out_;
  std::string paragraph_;  // the current paragraph of the field, made safe
  std::size_t opened_ = 0;
  bool whole_ = false;                         // the paragraph starts with a first-strong isolate
  std::size_t closedAt_ = std::string::npos;  // where the closer that first closed all the paragraph opened starts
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
