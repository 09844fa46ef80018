/*
 * Turns a stored body dictionary into the matching typed message body. Control starts at
 * bodyWithDictionary, which reads the kind number and either constructs the body in place, for
 * text, location and command, or hands the same dictionary to a helper for image, video, voice and
 * file. A helper passes the local path and file name to the constructor, then fills in further
 * fields with setters. Nothing is shared between calls: the input is only read, and the caller
 * receives a new body or null.
 */
#include "engine/client/VQMessageUtil.h"

#include "engine/client/VQDictionaryUtil.h"
#include "engine/runtime/VQUtils.h"

namespace vqsdk {

namespace {

using D = VQDictionaryUtil;
using foundation::Value;

// "width" x "height" (or the thumbnail's keys) of a nested size dictionary.
VQSize sizeOf(const Value& dictionary, const std::string& key, const char* widthKey, const char* heightKey) {
  // The two numbers sit one level down, so the nested dictionary is fetched first. With "size"
  // holding width 640 and height 480 the result is {640, 480}; width must stay first because the
  // braces fill VQSize by position.
  const Value size = D::safeObjectForKey(dictionary, key);
  return {D::safeDoubleValueForKey(size, widthKey), D::safeDoubleValueForKey(size, heightKey)};
}

// Has no empty check of its own, because its only caller, bodyWithDictionary, has already returned
// for an empty dictionary. Unlike the image, video and voice builders it reads no download status,
// so the body keeps the one it was constructed with.
std::shared_ptr<VQMessageBody> createFileBody(const Value& dictionary) {
  auto body = std::make_shared<VQFileMessageBody>(D::safeStringValueForKey(dictionary, "localPath"),
                                                  D::safeStringValueForKey(dictionary, "filename"));
  body->setRemotePath(D::safeStringValueForKey(dictionary, "url"));
  body->setSecretKey(D::safeStringValueForKey(dictionary, "secret"));
  // A file's length is read as text and then parsed into 64 bits, while the other attachment kinds
  // read the same key directly as a number.
  body->setFileLength(velquo::VQUtils::stringToInt64(D::safeStringValueForKey(dictionary, "length")));
  return body;
}

}  // namespace

std::shared_ptr<VQMessageBody> VQMessageUtil::bodyWithDictionary(const Value& dictionary) {
  if (dictionary.count() == 0) return nullptr;
  // The kind alone decides which keys are read. With kind text and both "text" and "url" present,
  // only "text" reaches the body.
  switch (D::safeIntegerValueForKey(dictionary, "messageBodyType")) {
    case VQMessageBodyTypeText:
      return std::make_shared<VQTextMessageBody>(D::safeStringValueForKey(dictionary, "text"));
    case VQMessageBodyTypeImage:
      return createImageBody(dictionary);
    case VQMessageBodyTypeVideo:
      return createVideoBody(dictionary);
    case VQMessageBodyTypeLocation:
      return std::make_shared<VQLocationMessageBody>(D::safeDoubleValueForKey(dictionary, "latitude"),
                                                     D::safeDoubleValueForKey(dictionary, "longitude"),
                                                     D::safeStringValueForKey(dictionary, "address"));
    case VQMessageBodyTypeVoice:
      return createVoiceBody(dictionary);
    case VQMessageBodyTypeFile:
      return createFileBody(dictionary);
    case VQMessageBodyTypeCommand:
      return std::make_shared<VQCmdMessageBody>(D::safeStringValueForKey(dictionary, "action"));
    // An unknown kind gives null rather than some generic body, so callers must test the result
    // before using it.
    default:
      return nullptr;
  }
}

// Can be called directly as well as through bodyWithDictionary, hence its own empty check. It does
// not look at "messageBodyType", so a direct caller must already know the kind.
std::shared_ptr<VQMessageBody> VQMessageUtil::createImageBody(const Value& dictionary) {
  if (dictionary.count() == 0) return nullptr;
  auto body = std::make_shared<VQImageMessageBody>(D::safeStringValueForKey(dictionary, "localPath"),
                                                   D::safeStringValueForKey(dictionary, "filename"));
  body->setFileLength(D::safeLongLongValueForKey(dictionary, "length"));
  body->setRemotePath(D::safeStringValueForKey(dictionary, "url"));
  body->setDownloadStatus(static_cast<int>(D::safeIntegerValueForKey(dictionary, "attachmentDownloadStatus")));
  body->setSize(sizeOf(dictionary, "size", "width", "height"));
  body->setSecretKey(D::safeStringValueForKey(dictionary, "secret"));
  body->setThumbnailDisplayName(D::safeStringValueForKey(dictionary, "thumbFilename"));
  body->setThumbnailLocalPath(D::safeStringValueForKey(dictionary, "thumbLocalPath"));
  body->setThumbnailRemotePath(D::safeStringValueForKey(dictionary, "thumbUrl"));
  body->setThumbnailFileLength(D::safeLongLongValueForKey(dictionary, "thumbFileLength"));
  body->setThumbnailDownloadStatus(static_cast<int>(D::safeIntegerValueForKey(dictionary, "thumbnailDownloadStatus")));
  body->setThumbnailSecretKey(D::safeStringValueForKey(dictionary, "thumbSecret"));
  // The inner key names differ too: "thumbSize" holds "thumbWidth" and "thumbHeight", not "width"
  // and "height".
  body->setThumbnailSize(sizeOf(dictionary, "thumbSize", "thumbWidth", "thumbHeight"));
  return body;
}

std::shared_ptr<VQMessageBody> VQMessageUtil::createVideoBody(const Value& dictionary) {
  if (dictionary.count() == 0) return nullptr;
  auto body = std::make_shared<VQVideoMessageBody>(D::safeStringValueForKey(dictionary, "localPath"),
                                                   D::safeStringValueForKey(dictionary, "filename"));
  body->setSecretKey(D::safeStringValueForKey(dictionary, "secret"));
  body->setRemotePath(D::safeStringValueForKey(dictionary, "url"));
  body->setFileLength(D::safeLongLongValueForKey(dictionary, "length"));
  body->setDuration(D::safeIntValueForKey(dictionary, "duration"));
  body->setDownloadStatus(D::safeIntValueForKey(dictionary, "attachmentDownloadStatus"));
  // For a video the "size" entry goes to the thumbnail, whereas createImageBody gives the same key
  // to the picture itself and reads "thumbSize" for the thumbnail.
  body->setThumbnailSize(sizeOf(dictionary, "size", "width", "height"));
  body->setThumbnailLocalPath(D::safeStringValueForKey(dictionary, "thumbLocalPath"));
  body->setThumbnailRemotePath(D::safeStringValueForKey(dictionary, "thumbUrl"));
  body->setThumbnailSecretKey(D::safeStringValueForKey(dictionary, "thumbSecret"));
  body->setThumbnailDownloadStatus(static_cast<int>(D::safeIntegerValueForKey(dictionary, "thumbnailDownloadStatus")));
  return body;
}

// Voice adds a duration to the common attachment fields and reads no size or thumbnail keys.
std::shared_ptr<VQMessageBody> VQMessageUtil::createVoiceBody(const Value& dictionary) {
  if (dictionary.count() == 0) return nullptr;
  auto body = std::make_shared<VQVoiceMessageBody>(D::safeStringValueForKey(dictionary, "localPath"),
                                                   D::safeStringValueForKey(dictionary, "filename"));
  body->setRemotePath(D::safeStringValueForKey(dictionary, "url"));
  body->setDuration(D::safeIntValueForKey(dictionary, "duration"));
  body->setFileLength(D::safeLongLongValueForKey(dictionary, "length"));
  body->setDownloadStatus(static_cast<int>(D::safeIntegerValueForKey(dictionary, "attachmentDownloadStatus")));
  body->setSecretKey(D::safeStringValueForKey(dictionary, "secret"));
  return body;
}

}  // namespace vqsdk
