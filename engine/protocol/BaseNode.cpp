/*
 * Writes the debug text of protocol nodes piece by piece into one shared buffer. Values and
 * closing brackets leave a ", " behind them, so fields can follow each other without knowing which
 * is last; closing a bracket or taking the text cuts the surplus one. Begin and end calls must be
 * paired by the caller, since nothing here tracks nesting.
 */
#include "engine/protocol/BaseNode.h"

#include <cstdio>

namespace velquo::protocol {

namespace {
constexpr std::string_view kSeparator = ", ";
}

// Swapping hands the text out and leaves the buffer empty, so the next print starts afresh; this
// works on a const node because the buffer is mutable.
std::string BaseNode::toString() const {
  dropTrailingSeparator();
  std::string out;
  out.swap(text_);
  return out;
}

void BaseNode::dropTrailingSeparator() const {
  // Only the comma is checked: "{ a : 1, " becomes "{ a : 1", while a freshly opened "{ " has none
  // and stays whole. The 2 is the length of kSeparator, so both must change together.
  if (text_.size() > 2 && text_[text_.size() - 2] == ',') text_.resize(text_.size() - 2);
}

void BaseNode::beginObject() const { text_ += "{ "; }

void BaseNode::endObject() const {
  dropTrailingSeparator();
  text_ += " }, ";
}

void BaseNode::beginList() const { text_ += "[ "; }

void BaseNode::endList() const {
  dropTrailingSeparator();
  text_ += " ], ";
}

void BaseNode::key(std::string_view name) const {
  text_ += name;
  text_ += " : ";
}

void BaseNode::textValue(std::string_view text) const {
  text_ += text;
  text_ += kSeparator;
}

void BaseNode::nameValue(std::string_view name) const { textValue(name); }

void BaseNode::signedValue(int64_t value) const { textValue(std::to_string(value)); }

void BaseNode::unsignedValue(uint64_t value) const { textValue(std::to_string(value)); }

void BaseNode::floatingValue(double value) const {
  // "%g" is the default stream form: six significant digits.
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%g", value);
  textValue(buffer);
}

void BaseNode::boolValue(bool value) const { textValue(value ? "true" : "false"); }

void BaseNode::textField(std::string_view name, std::string_view text) const {
  key(name);
  textValue(text);
}

void BaseNode::signedField(std::string_view name, int64_t value) const {
  key(name);
  signedValue(value);
}

void BaseNode::unsignedField(std::string_view name, uint64_t value) const {
  key(name);
  unsignedValue(value);
}

void BaseNode::floatingField(std::string_view name, double value) const {
  key(name);
  floatingValue(value);
}

void BaseNode::maskedTextField(std::string_view name, std::string_view text) const {
  key(name);
  textValue(std::string(kMaskedContent) + " " + std::to_string(text.size()) + " bytes");
}

void BaseNode::maskedField(std::string_view name) const {
  key(name);
  textValue(kMaskedContent);
}

}  // namespace velquo::protocol
