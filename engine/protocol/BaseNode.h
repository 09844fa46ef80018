#pragma once
// BaseNode: the base of every protocol node. A node owns one wire message and
// prints a one-line debug text of it for the engine log; the writer below
// keeps the format of every node alike ("{ key : value, ... }").
//
// Thread safety: none. A node has one owner and is used on one thread.

#include <cstdint>
#include <string>
#include <string_view>

namespace velquo::protocol {

// Shown in debug text in place of secrets (auth text, attachment keys), so
// the log never holds them in the clear.
inline constexpr std::string_view kMaskedSecret = "******";
// Shown in place of what users wrote or shared (chat text, addresses,
// coordinates, file names and paths, attribute values): the engine log is
// uploaded, so it keeps only the shape of a frame (ids, kinds, lengths).
inline constexpr std::string_view kMaskedContent = "<masked>";

class BaseNode {
 public:
  BaseNode() = default;
  // Copies never share or copy the writer's text: it is scratch space.
  BaseNode(const BaseNode&) {}
  BaseNode& operator=(const BaseNode&) { return *this; }
  virtual ~BaseNode() = default;

  // The node's debug text. The base version returns what the writer holds
  // (without a trailing ", ") and empties it; nodes write their fields first.
  virtual std::string toString() const;

 protected:
  void beginObject() const;
  void endObject() const;
  void beginList() const;
  void endList() const;
  void key(std::string_view name) const;
  void textValue(std::string_view text) const;
  void nameValue(std::string_view name) const;
  void signedValue(int64_t value) const;
  void unsignedValue(uint64_t value) const;
  void floatingValue(double value) const;
  void boolValue(bool value) const;

  // key + value in one call, for the common case.
  void textField(std::string_view name, std::string_view text) const;
  void signedField(std::string_view name, int64_t value) const;
  void unsignedField(std::string_view name, uint64_t value) const;
  void floatingField(std::string_view name, double value) const;
  // The field's name with kMaskedContent and, for a text, its length in
  // bytes ("text : <masked> 11 bytes").
  void maskedTextField(std::string_view name, std::string_view text) const;
  void maskedField(std::string_view name) const;

 private:
  void dropTrailingSeparator() const;

  mutable std::string text_;
};

}  // namespace velquo::protocol
