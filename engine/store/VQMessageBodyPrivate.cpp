/*
 * Turns message bodies into JSON members and back. An encoder writes into an object that its
 * caller has opened, while a decoder parses the text of one body with BodyReader and stores what
 * it finds in the body it serves. The attachment kinds share helpers for their common fields and
 * add their own around them. Text that is not a JSON object leaves the body as it was. Local paths
 * and download states are written just on request, but are read whenever present.
 */
#include "engine/store/VQMessageBodyPrivate.h"

#include <rapidjson/document.h>

#include "engine/runtime/VQJsonReader.h"
#include "engine/runtime/VQMessageKeys.h"
#include "engine/store/VQMessageBody.h"
#include "engine/store/VQMessageJsonKeys.h"

namespace velquo {

namespace {

using namespace VQMessageKeys;

// Texts are written up to their first NUL, as they are read back.
void writeString(VQJsonWriter& writer, const char* key, const std::string& value) {
  writer.Key(key);
  writer.String(value.c_str());
}

void writeInt64(VQJsonWriter& writer, const char* key, int64_t value) {
  writer.Key(key);
  writer.Int64(value);
}

// Both numbers go out through Double because readSize accepts nothing but doubles on the way back.
void writeSize(VQJsonWriter& writer, const char* key, const char* widthKey, const char* heightKey,
               const VQSize& size) {
  writer.Key(key);
  writer.StartObject();
  writer.Key(widthKey);
  writer.Double(size.first);
  writer.Key(heightKey);
  writer.Double(size.second);
  writer.EndObject();
}

// "type", "url", "filename" and, when set, "secret": the head of every
// attachment object.
void writeFileHead(VQJsonWriter& writer, const VQFileMessageBody& body) {
  // The type comes from the body and not from a constant, so this one helper serves file, image,
  // video and voice.
  writeString(writer, kType, json::typeName(body.type()));
  writeString(writer, kUrl, body.remotePath());
  writeString(writer, kFilename, body.displayName());
  if (!body.secretKey().empty()) {
    writeString(writer, kSecret, body.secretKey());
  }
}

// Path and download state describe this device alone, so they are left out unless the caller asks
// for them.
void writeFileLocal(VQJsonWriter& writer, const VQFileMessageBody& body, bool withLocalFields) {
  if (!withLocalFields) {
    return;
  }
  writeString(writer, kLocalPath, body.localPath());
  writer.Key(kAttachmentDownloadStatus);
  writer.Int(body.downloadStatus());
}

// A parsed body object; every read leaves its output alone when the key is
// missing or holds another JSON type.
class BodyReader {
 public:
  explicit BodyReader(const std::string& json) {
    // Valid JSON of another kind, such as [1], is refused as well. Looking up a member requires an
    // object, so callers check valid() before their first read.
    mValid = parseJson(mDoc, json, VQJsonLiterals::kNanAndInf) && mDoc.IsObject();
  }

  bool valid() const { return mValid; }

  bool readString(const char* key, std::string& out) const {
    const rapidjson::Value* v = find(mDoc, key);
    if (v == nullptr || !v->IsString()) return false;
    out = v->GetString();
    return true;
  }
  bool readInt32(const char* key, int32_t& out) const {
    const rapidjson::Value* v = find(mDoc, key);
    // Integers beyond 32 bits are refused here: 3000000000 fails IsInt but passes IsInt64 in
    // readInt64. A number written as 1.0 is an integer for neither.
    if (v == nullptr || !v->IsInt()) return false;
    out = v->GetInt();
    return true;
  }
  bool readInt64(const char* key, int64_t& out) const {
    const rapidjson::Value* v = find(mDoc, key);
    if (v == nullptr || !v->IsInt64()) return false;
    out = v->GetInt64();
    return true;
  }
  // Only numbers written with a decimal point or exponent count as doubles.
  static bool readDouble(const rapidjson::Value& object, const char* key, double& out) {
    const rapidjson::Value* v = find(object, key);
    // So 12.0 is accepted and 12 is refused.
    if (v == nullptr || !v->IsDouble()) return false;
    out = v->GetDouble();
    return true;
  }
  bool readDouble(const char* key, double& out) const { return readDouble(mDoc, key, out); }

  // A size object whose two members are both doubles.
  bool readSize(const char* key, const char* widthKey, const char* heightKey, VQSize& out) const {
    const rapidjson::Value* v = find(mDoc, key);
    if (v == nullptr || !v->IsObject()) return false;
    // Reading into a local pair keeps a half-read size away from the caller: with width 100.0 and
    // height 50 the second read fails and out is unchanged.
    VQSize size;
    if (!readDouble(*v, widthKey, size.first) || !readDouble(*v, heightKey, size.second)) {
      return false;
    }
    out = size;
    return true;
  }

 private:
  // Returns null for a missing key. The pointer refers into the parsed document and must not
  // outlive it.
  static const rapidjson::Value* find(const rapidjson::Value& object, const char* key) {
    auto it = object.FindMember(key);
    return it == object.MemberEnd() ? nullptr : &it->value;
  }

  rapidjson::Document mDoc;
  bool mValid = false;
};

// The setter runs just when the key holds a string. An empty string counts as present and
// overwrites the old value, whereas a missing key keeps it.
template <typename Setter>
void readStringInto(const BodyReader& reader, const char* key, Setter set) {
  std::string value;
  if (reader.readString(key, value)) set(value);
}

// The fields every attachment kind shares. File length and local path are
// read before the download status, whose rule may measure the local file.
void readFileCommon(const BodyReader& reader, VQFileMessageBody& body) {
  readStringInto(reader, kFilename, [&](const std::string& v) { body.setDisplayName(v); });
  readStringInto(reader, kUrl, [&](const std::string& v) { body.setRemotePath(v); });
  int64_t length = 0;
  if (reader.readInt64(kFileLength, length)) body.setFileLength(length);
  readStringInto(reader, kSecret, [&](const std::string& v) { body.setSecretKey(v); });
  readStringInto(reader, kLocalPath, [&](const std::string& v) { body.setLocalPath(v); });
  int32_t status = 0;
  // With a stored length of 0 and status 1 (SUCCEEDED), the setter measures the file at the path
  // read above; with a stored length of 2048 it leaves the file alone.
  if (reader.readInt32(kAttachmentDownloadStatus, status)) body.setDownloadStatus(status);
}

}  // namespace

// The flag for local fields is ignored, as a text body has none.
void VQTextMessageBodyPrivate::encode(VQJsonWriter& writer, bool) const {
  writeString(writer, kType, json::typeName(VQMessageBodyType::TEXT));
  writeString(writer, kMsg, mBody.text());
}

void VQTextMessageBodyPrivate::decode(const std::string& text) {
  BodyReader reader(text);
  std::string value;
  // The member is assigned directly, through friendship, because the body has no setter for its
  // text.
  if (reader.valid() && reader.readString(kMsg, value)) {
    mBody.mText = value;
  }
}

void VQCmdMessageBodyPrivate::encode(VQJsonWriter& writer, bool) const {
  writeString(writer, kType, json::typeName(VQMessageBodyType::COMMAND));
  writeString(writer, kAction, mBody.action());
}

void VQCmdMessageBodyPrivate::decode(const std::string& text) {
  BodyReader reader(text);
  std::string value;
  if (reader.valid() && reader.readString(kAction, value)) {
    mBody.mAction = value;
  }
}

void VQLocationMessageBodyPrivate::encode(VQJsonWriter& writer, bool) const {
  writeString(writer, kType, json::typeName(VQMessageBodyType::LOCATION));
  writeString(writer, kAddr, mBody.address());
  writer.Key(kLat);
  writer.Double(mBody.latitude());
  writer.Key(kLng);
  writer.Double(mBody.longitude());
}

// Takes the location as a whole or not at all: if either coordinate is missing or written as an
// integer, such as 48, the body keeps its old coordinates and address.
void VQLocationMessageBodyPrivate::decode(const std::string& text) {
  BodyReader reader(text);
  double latitude = 0;
  double longitude = 0;
  if (!reader.valid() || !reader.readDouble(kLat, latitude) ||
      !reader.readDouble(kLng, longitude)) {
    return;
  }
  std::string address;
  // The result is ignored on purpose: an address is optional, and without one the body's address
  // becomes empty.
  reader.readString(kAddr, address);
  mBody.setLatitude(latitude);
  mBody.setLongitude(longitude);
  mBody.setAddress(address);
}

void VQFileMessageBodyPrivate::encode(VQJsonWriter& writer, bool withLocalFields) const {
  writeFileHead(writer, mBody);
  writeInt64(writer, kFileLength, mBody.fileLength());
  writeFileLocal(writer, mBody, withLocalFields);
}

void VQFileMessageBodyPrivate::decode(const std::string& text) {
  BodyReader reader(text);
  if (reader.valid()) readFileCommon(reader, mBody);
}

// kLength carries the duration and kFileLength the size of the file; decode relies on the same
// split.
void VQVoiceMessageBodyPrivate::encode(VQJsonWriter& writer, bool withLocalFields) const {
  writeFileHead(writer, mBody);
  writer.Key(kLength);
  writer.Int(mBody.duration());
  writeInt64(writer, kFileLength, mBody.fileLength());
  writeFileLocal(writer, mBody, withLocalFields);
}

void VQVoiceMessageBodyPrivate::decode(const std::string& text) {
  BodyReader reader(text);
  if (!reader.valid()) return;
  readFileCommon(reader, mBody);
  int32_t duration = 0;
  if (reader.readInt32(kLength, duration)) mBody.setDuration(duration);
}

void VQImageMessageBodyPrivate::encode(VQJsonWriter& writer, bool withLocalFields) const {
  writeFileHead(writer, mBody);
  writeSize(writer, kSize, kWidth, kHeight, mBody.size());
  writeInt64(writer, kFileLength, mBody.fileLength());
  writeFileLocal(writer, mBody, withLocalFields);
  // Without a remote path the thumbnail's secret, name, length and size are left out too. Its
  // local path and download state below depend on withLocalFields alone.
  if (!mBody.thumbnailRemotePath().empty()) {
    writeString(writer, kThumb, mBody.thumbnailRemotePath());
    if (!mBody.thumbnailSecretKey().empty()) {
      writeString(writer, kThumbSecret, mBody.thumbnailSecretKey());
    }
    writeString(writer, kThumbFilename, mBody.thumbnailDisplayName());
    writeInt64(writer, kThumbFileLength, mBody.thumbnailFileLength());
    writeSize(writer, kThumbSize, kThumbWidth, kThumbHeight, mBody.thumbnailSize());
  }
  if (withLocalFields) {
    writeString(writer, kThumbLocalPath, mBody.thumbnailLocalPath());
    writer.Key(kThumbnailDownloadStatus);
    writer.Int(mBody.thumbnailDownloadStatus());
  }
}

void VQImageMessageBodyPrivate::decode(const std::string& text) {
  BodyReader reader(text);
  if (!reader.valid()) return;
  readFileCommon(reader, mBody);
  VQSize size;
  if (reader.readSize(kSize, kWidth, kHeight, size)) mBody.setSize(size);
  std::string value;
  // Without a thumbnail entry of its own, the image's remote path and secret stand in, so
  // readFileCommon must have run before. A failed read leaves the earlier text in value, which is
  // why the fallback is chosen by the result and not by looking at value.
  mBody.setThumbnailRemotePath(reader.readString(kThumb, value) ? value : mBody.remotePath());
  mBody.setThumbnailSecretKey(reader.readString(kThumbSecret, value) ? value : mBody.secretKey());
  readStringInto(reader, kThumbLocalPath,
                 [&](const std::string& v) { mBody.setThumbnailLocalPath(v); });
  readStringInto(reader, kThumbFilename,
                 [&](const std::string& v) { mBody.setThumbnailDisplayName(v); });
  int64_t length = 0;
  if (reader.readInt64(kThumbFileLength, length)) mBody.setThumbnailFileLength(length);
  int32_t status = 0;
  // Comes after the thumbnail's local path and length, since SUCCEEDED with a length of 0 or less
  // makes the setter measure the file at that path.
  if (reader.readInt32(kThumbnailDownloadStatus, status)) {
    mBody.setThumbnailDownloadStatus(status);
  }
  // The variable may still hold the image's size from above; it is passed on just when this read
  // has replaced it.
  if (reader.readSize(kThumbSize, kThumbWidth, kThumbHeight, size)) {
    mBody.setThumbnailSize(size);
  }
}

void VQVideoMessageBodyPrivate::encode(VQJsonWriter& writer, bool withLocalFields) const {
  writeFileHead(writer, mBody);
  // For a video kSize holds the size of the thumbnail, the one size a video body keeps, whereas an
  // image stores its own size under this key.
  writeSize(writer, kSize, kWidth, kHeight, mBody.thumbnailSize());
  writer.Key(kLength);
  writer.Int(mBody.duration());
  writeInt64(writer, kFileLength, mBody.fileLength());
  writeFileLocal(writer, mBody, withLocalFields);
  // Written even when empty, unlike for an image, so decoding restores an empty path as empty.
  writeString(writer, kThumb, mBody.thumbnailRemotePath());
  if (!mBody.thumbnailSecretKey().empty()) {
    writeString(writer, kThumbSecret, mBody.thumbnailSecretKey());
  }
  if (withLocalFields) {
    writeString(writer, kThumbLocalPath, mBody.thumbnailLocalPath());
    writer.Key(kThumbnailDownloadStatus);
    writer.Int(mBody.thumbnailDownloadStatus());
  }
}

// Has no fallback to the video's own path or secret: a missing thumbnail key leaves the body's
// present value in place.
void VQVideoMessageBodyPrivate::decode(const std::string& text) {
  BodyReader reader(text);
  if (!reader.valid()) return;
  readFileCommon(reader, mBody);
  int32_t number = 0;
  if (reader.readInt32(kLength, number)) mBody.setDuration(number);
  VQSize size;
  if (reader.readSize(kSize, kWidth, kHeight, size)) mBody.setThumbnailSize(size);
  readStringInto(reader, kThumb, [&](const std::string& v) { mBody.setThumbnailRemotePath(v); });
  readStringInto(reader, kThumbSecret,
                 [&](const std::string& v) { mBody.setThumbnailSecretKey(v); });
  readStringInto(reader, kThumbLocalPath,
                 [&](const std::string& v) { mBody.setThumbnailLocalPath(v); });
  // The video setter simply stores the status and measures nothing, so this read does not depend
  // on the thumbnail path. Reusing number is harmless, as it is passed on just after a successful
  // read.
  if (reader.readInt32(kThumbnailDownloadStatus, number)) {
    mBody.setThumbnailDownloadStatus(number);
  }
}

}  // namespace velquo
