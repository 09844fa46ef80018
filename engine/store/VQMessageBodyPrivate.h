#pragma once
// Body codecs: one per body kind, owned by its body. encode writes the body's
// keys into a JSON object the caller has opened; decode sets the body's
// fields from the JSON text of one body object and leaves every field whose
// key is missing or of another JSON type unchanged.
//
// Thread safety: a codec reads and writes its body without a lock, like the
// body's own accessors.

#include <rapidjson/reader.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <string>

namespace velquo {

// Non-finite numbers (a NaN coordinate from a peer) are written as NaN or
// Infinity and read back with VQJsonLiterals::kNanAndInf, so such a message
// still stores and loads instead of leaving a value-less key behind.
using VQJsonWriter =
    rapidjson::Writer<rapidjson::StringBuffer, rapidjson::UTF8<>, rapidjson::UTF8<>,
                      rapidjson::CrtAllocator, rapidjson::kWriteNanAndInfFlag>;

class VQMessageBody;
class VQTextMessageBody;
class VQLocationMessageBody;
class VQCmdMessageBody;
class VQFileMessageBody;
class VQImageMessageBody;
class VQVideoMessageBody;
class VQVoiceMessageBody;

class VQMessageBodyPrivate {
 public:
  virtual void encode(VQJsonWriter& writer, bool withLocalFields) const = 0;
  virtual void decode(const std::string& json) = 0;
  virtual ~VQMessageBodyPrivate() = default;
};

class VQTextMessageBodyPrivate : public VQMessageBodyPrivate {
 public:
  explicit VQTextMessageBodyPrivate(VQTextMessageBody& body) : mBody(body) {}
  void encode(VQJsonWriter& writer, bool withLocalFields) const override;
  void decode(const std::string& json) override;

 private:
  VQTextMessageBody& mBody;
};

class VQLocationMessageBodyPrivate : public VQMessageBodyPrivate {
 public:
  explicit VQLocationMessageBodyPrivate(VQLocationMessageBody& body) : mBody(body) {}
  void encode(VQJsonWriter& writer, bool withLocalFields) const override;
  void decode(const std::string& json) override;

 private:
  VQLocationMessageBody& mBody;
};

class VQCmdMessageBodyPrivate : public VQMessageBodyPrivate {
 public:
  explicit VQCmdMessageBodyPrivate(VQCmdMessageBody& body) : mBody(body) {}
  void encode(VQJsonWriter& writer, bool withLocalFields) const override;
  void decode(const std::string& json) override;

 private:
  VQCmdMessageBody& mBody;
};

class VQFileMessageBodyPrivate : public VQMessageBodyPrivate {
 public:
  explicit VQFileMessageBodyPrivate(VQFileMessageBody& body) : mBody(body) {}
  void encode(VQJsonWriter& writer, bool withLocalFields) const override;
  void decode(const std::string& json) override;

 private:
  VQFileMessageBody& mBody;
};

class VQImageMessageBodyPrivate : public VQMessageBodyPrivate {
 public:
  explicit VQImageMessageBodyPrivate(VQImageMessageBody& body) : mBody(body) {}
  void encode(VQJsonWriter& writer, bool withLocalFields) const override;
  void decode(const std::string& json) override;

 private:
  VQImageMessageBody& mBody;
};

class VQVideoMessageBodyPrivate : public VQMessageBodyPrivate {
 public:
  explicit VQVideoMessageBodyPrivate(VQVideoMessageBody& body) : mBody(body) {}
  void encode(VQJsonWriter& writer, bool withLocalFields) const override;
  void decode(const std::string& json) override;

 private:
  VQVideoMessageBody& mBody;
};

class VQVoiceMessageBodyPrivate : public VQMessageBodyPrivate {
 public:
  explicit VQVoiceMessageBodyPrivate(VQVoiceMessageBody& body) : mBody(body) {}
  void encode(VQJsonWriter& writer, bool withLocalFields) const override;
  void decode(const std::string& json) override;

 private:
  VQVoiceMessageBody& mBody;
};

}  // namespace velquo
