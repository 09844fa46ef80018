#pragma once
// VQJsonString: holds one JSON text unchanged, marking a value as JSON
// rather than plain text. It does not check that the text is valid JSON.
// A plain value; not locked.

#include <string>

namespace velquo {

class VQJsonString {
 public:
  explicit VQJsonString(std::string text = "") : text_(std::move(text)) {}
  virtual ~VQJsonString() = default;

  const std::string& value() const { return text_; }

 private:
  std::string text_;
};

}  // namespace velquo
