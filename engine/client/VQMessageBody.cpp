/*
 * Implements the interface bodies as wrappers that hold a shared pointer to an engine body.
 * bodyWithCoreBody() picks the wrapper class from the engine's kind, while the other constructors
 * create a fresh engine body from app values. File, image, video and voice share
 * VQFileMessageBody, whose fileCore_ and the subclass's typed core_ point to the same engine
 * object. Attachment data goes through writeToBuffer() to become a local path, and stored paths go
 * through relocated(), which caches the result and writes a changed path back to the engine body.
 */
#include "engine/client/VQMessageBody.h"

#include "engine/client/VQStringUtil.h"
#include "engine/client/VQVideoThumbnail.h"
#include "engine/store/VQMessageBody.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Unicode.h"

namespace vqsdk {

namespace {

// The extension of the path's last component, "" when it has none.
std::string pathExtension(const std::string& path) {
  // Only the last component is searched, so a dot in a folder name is not mistaken for an
  // extension: "/a.b/file" gives "".
  const size_t slash = path.rfind('/');
  const std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = last.rfind('.');
  // The last dot decides, so "x.tar.gz" gives "gz". A leading dot marks a hidden file and not an
  // extension, so ".profile" gives "", and "name." gives "" as well.
  return dot == std::string::npos || dot == 0 ? "" : last.substr(dot + 1);
}

// Writes data to a new buffer file; "" for empty data or a failed write.
std::string writeToBuffer(const foundation::Data& data, bool thumbnail, const std::string& extension) {
  if (data.empty()) return "";
  const std::string path = VQStringUtil::cacheFilePath(thumbnail, extension);
  // A failed write is reported as "", so the caller does not store a path to a file that was not
  // written.
  if (path.empty() || !foundation::FileManager::writeAtomically(path, data)) return "";
  return path;
}

}  // namespace

// The static casts are not checked at run time: they rely on type() naming the engine body's real
// class. A null body or a kind without a case gives null, so a new kind needs both a wrapper class
// and a case here.
std::shared_ptr<VQMessageBody> VQMessageBody::bodyWithCoreBody(const std::shared_ptr<velquo::VQMessageBody>& core) {
  if (!core) return nullptr;
  switch (core->type()) {
    case velquo::VQMessageBodyType::TEXT:
      return std::make_shared<VQTextMessageBody>(std::static_pointer_cast<velquo::VQTextMessageBody>(core));
    case velquo::VQMessageBodyType::IMAGE:
      return std::make_shared<VQImageMessageBody>(std::static_pointer_cast<velquo::VQImageMessageBody>(core));
    case velquo::VQMessageBodyType::VIDEO:
      return std::make_shared<VQVideoMessageBody>(std::static_pointer_cast<velquo::VQVideoMessageBody>(core));
    case velquo::VQMessageBodyType::LOCATION:
      return std::make_shared<VQLocationMessageBody>(std::static_pointer_cast<velquo::VQLocationMessageBody>(core));
    case velquo::VQMessageBodyType::VOICE:
      return std::make_shared<VQVoiceMessageBody>(std::static_pointer_cast<velquo::VQVoiceMessageBody>(core));
    case velquo::VQMessageBodyType::FILE:
      return std::make_shared<VQFileMessageBody>(std::static_pointer_cast<velquo::VQFileMessageBody>(core));
    case velquo::VQMessageBodyType::COMMAND:
      return std::make_shared<VQCmdMessageBody>(std::static_pointer_cast<velquo::VQCmdMessageBody>(core));
    default:
      return nullptr;
  }
}

// Text is repaired where it crosses the interface, in both directions:
// what the app hands over is stored and sent as valid UTF-8, so sender and
// receiver show the same text; a received text that is not UTF-8 (from a
// sender that does not repair) is shown repaired the same way, never empty.
VQTextMessageBody::VQTextMessageBody(const std::string& text)
    : core_(std::make_shared<velquo::VQTextMessageBody>(foundation::UTF8::sanitized(text))) {}

std::string VQTextMessageBody::text() const { return foundation::UTF8::sanitized(core_->text()); }

VQLocationMessageBody::VQLocationMessageBody(double latitude, double longitude, const std::string& address)
    : core_(std::make_shared<velquo::VQLocationMessageBody>(latitude, longitude, address)) {}

std::string VQLocationMessageBody::address() const { return VQStringUtil::stdToNSString(core_->address()); }

VQCmdMessageBody::VQCmdMessageBody(const std::string& action)
    : core_(std::make_shared<velquo::VQCmdMessageBody>(action)) {}

std::string VQCmdMessageBody::action() const { return VQStringUtil::stdToNSString(core_->action()); }

// Each pair gets a dictionary of its own, which keeps the order and repeated names: the pairs (a,
// 1) and (a, 2) become [{a: 1}, {a: 2}], where a single dictionary could hold only one of them.
foundation::Value VQCmdMessageBody::params() const {
  const auto pairs = core_->params();
  if (pairs.empty()) return foundation::Value();
  foundation::Value out = foundation::Value::makeArray();
  for (const auto& [name, value] : pairs) {
    foundation::Value entry = foundation::Value::makeDictionary();
    entry.setObject(value, name);
    out.addObject(std::move(entry));
  }
  return out;
}

// Flattens the dictionaries into one list of pairs, so an element may have several entries: [{a:
// "x", b: 2}] stores only (a, x), because 2 is not text. The list replaces the previous parameters
// as a whole, and is empty when no text entry is found.
void VQCmdMessageBody::setParams(const foundation::Value& params) {
  velquo::VQCmdMessageBody::Params pairs;
  for (const foundation::Value& element : params.arrayValue()) {
    for (const auto& [name, value] : element.dictionaryValue()) {
      if (value.isString()) pairs.emplace_back(name, value.stringValue());
    }
  }
  core_->setParams(pairs);
}

VQFileMessageBody::VQFileMessageBody(std::shared_ptr<velquo::VQFileMessageBody> core, bool relocate)
    : fileCore_(std::move(core)) {
  // Called for its side effect: a path that had to be moved is written back, so the engine body
  // holds the current path even if the app does not ask for it.
  if (relocate && fileCore_) localPath();
}

// Wrapping an existing engine body relocates its path at once. The subclass constructors that
// start a new body pass false to the other constructor instead.
VQFileMessageBody::VQFileMessageBody(std::shared_ptr<velquo::VQFileMessageBody> core)
    : VQFileMessageBody(std::move(core), true) {}

// The path goes straight to the engine body and localPath_ stays empty, so the first localPath()
// call resolves it.
VQFileMessageBody::VQFileMessageBody(const std::string& localPath, const std::string& displayName)
    : fileCore_(std::make_shared<velquo::VQFileMessageBody>(localPath, velquo::VQMessageBodyType::FILE)) {
  fileCore_->setDisplayName(displayName);
}

// The buffer file takes its extension from the display name, for example "pdf" for "report.pdf". A
// failed write gives an empty local path, just as empty data does, and the body is still created.
VQFileMessageBody::VQFileMessageBody(const foundation::Data& data, const std::string& displayName)
    : VQFileMessageBody(writeToBuffer(data, false, pathExtension(displayName)), displayName) {}

std::string VQFileMessageBody::displayName() const { return VQStringUtil::stdToNSString(fileCore_->displayName()); }

std::string VQFileMessageBody::remotePath() const { return VQStringUtil::stdToNSString(fileCore_->remotePath()); }

std::string VQFileMessageBody::secretKey() const { return VQStringUtil::stdToNSString(fileCore_->secretKey()); }

// An empty cache means the path is not resolved yet. Once it is filled, `stored` is ignored, so a
// path later changed directly on the engine body is not picked up here; change it through the
// wrapper's setter, which updates both. An empty result is not remembered and is worked out again
// on the next call.
std::string VQFileMessageBody::relocated(std::string& cache, const std::string& stored,
                                         const std::function<void(const std::string&)>& store) {
  if (cache.empty()) {
    cache = VQStringUtil::resetLocalPath(stored);
    // The engine body is written only when relocation changed the path.
    if (cache != stored) store(cache);
  }
  return cache;
}

std::string VQFileMessageBody::localPath() {
  return relocated(localPath_, fileCore_->localPath(),
                   [this](const std::string& path) { fileCore_->setLocalPath(path); });
}

void VQFileMessageBody::setLocalPath(const std::string& path) {
  // The early return must not cover an empty path: localPath_ is also empty before the first read,
  // when the engine body may already hold a path. Without the second test, clearing such a path
  // would not reach the engine.
  if (path == localPath_ && !path.empty()) return;
  fileCore_->setLocalPath(path);
  localPath_ = path;
}

// The base class receives the new engine body first, and core_ is then cast back from it. Both
// pointers must refer to one object, or the file properties and the image properties would go to
// different bodies.
VQImageMessageBody::VQImageMessageBody(const std::string& localPath, const std::string& displayName)
    : VQFileMessageBody(std::make_shared<velquo::VQImageMessageBody>(), false) {
  core_ = std::static_pointer_cast<velquo::VQImageMessageBody>(getCoreBody());
  core_->setLocalPath(localPath);
  // An empty name is not written, which matters for the data constructor below, as it passes "".
  if (!displayName.empty()) core_->setDisplayName(displayName);
}

VQImageMessageBody::VQImageMessageBody(const foundation::Data& data, const foundation::Data& thumbnailData)
    : VQImageMessageBody(writeToBuffer(data, false, ""), "") {
  std::string thumbnailPath = writeToBuffer(thumbnailData, true, "");
  // With no thumbnail data, or after a failed write, a fresh thumbnail path is requested instead,
  // without a file being written to it here.
  if (thumbnailPath.empty()) thumbnailPath = VQStringUtil::cacheFilePath(true);
  setThumbnailLocalPath(thumbnailPath);
}

// The core must not be null, as thumbnailLocalPath() dereferences it; bodyWithCoreBody() filters
// null out beforehand. The base is initialised before core_, so it copies the pointer before the
// move empties it.
VQImageMessageBody::VQImageMessageBody(std::shared_ptr<velquo::VQImageMessageBody> core)
    : VQFileMessageBody(core, true), core_(std::move(core)) {
  thumbnailLocalPath();
}

double VQImageMessageBody::compressRatio() const {
  if (compressRatio_ > 1) return 1.0;
  if (compressRatio_ <= 0) return kDefaultCompressRatio;
  return compressRatio_;
}

// The thumbnail has its own cache, so resolving the image's path and resolving the thumbnail's
// path do not affect each other.
std::string VQImageMessageBody::thumbnailLocalPath() {
  return relocated(thumbnailLocalPath_, core_->thumbnailLocalPath(),
                   [this](const std::string& path) { core_->setThumbnailLocalPath(path); });
}

void VQImageMessageBody::setThumbnailLocalPath(const std::string& path) {
  // As in setLocalPath(), an empty path goes through even when the cache is empty, so that it
  // clears a path the engine body may still hold.
  if (path == thumbnailLocalPath_ && !path.empty()) return;
  core_->setThumbnailLocalPath(path);
  thumbnailLocalPath_ = path;
}

// Takes the same route as the image constructor to keep fileCore_ and core_ on one object, but
// writes the display name even when it is empty.
VQVideoMessageBody::VQVideoMessageBody(const std::string& localPath, const std::string& displayName)
    : VQFileMessageBody(std::make_shared<velquo::VQVideoMessageBody>(), false) {
  core_ = std::static_pointer_cast<velquo::VQVideoMessageBody>(getCoreBody());
  core_->setLocalPath(localPath);
  core_->setDisplayName(displayName);
  // The path is set whether or not a frame was written; a video without a
  // thumbnail file is sent without one.
  const std::string thumbnailPath = VQStringUtil::cacheFilePath(true);
  // The frame is read from the path as the caller gave it, without relocation, so that path must
  // be valid now.
  VQVideoThumbnail::writeFirstFrame(localPath, thumbnailPath);
  setThumbnailLocalPath(thumbnailPath);
}

// The core must not be null, because the thumbnail path is read from it right away. That read also
// writes a relocated thumbnail path back to the engine body.
VQVideoMessageBody::VQVideoMessageBody(std::shared_ptr<velquo::VQVideoMessageBody> core)
    : VQFileMessageBody(core, true), core_(std::move(core)) {
  thumbnailLocalPath();
}

std::string VQVideoMessageBody::thumbnailLocalPath() {
  return relocated(thumbnailLocalPath_, core_->thumbnailLocalPath(),
                   [this](const std::string& path) { core_->setThumbnailLocalPath(path); });
}

void VQVideoMessageBody::setThumbnailLocalPath(const std::string& path) {
  // An empty path is passed on even if the cache is empty, since the cache alone does not show
  // whether the engine body has a path.
  if (path == thumbnailLocalPath_ && !path.empty()) return;
  core_->setThumbnailLocalPath(path);
  thumbnailLocalPath_ = path;
}

// The path goes in through the engine constructor, so only the display name is left to set. The
// caller supplies the length of the recording through setDuration(), as nothing here reads it from
// the file.
VQVoiceMessageBody::VQVoiceMessageBody(const std::string& localPath, const std::string& displayName)
    : VQFileMessageBody(std::make_shared<velquo::VQVoiceMessageBody>(localPath, 0), false) {
  core_ = std::static_pointer_cast<velquo::VQVoiceMessageBody>(getCoreBody());
  core_->setDisplayName(displayName);
}

// A voice body has no thumbnail, so the relocation done by the base constructor is all it needs.
VQVoiceMessageBody::VQVoiceMessageBody(std::shared_ptr<velquo::VQVoiceMessageBody> core)
    : VQFileMessageBody(core, true), core_(std::move(core)) {}

std::shared_ptr<velquo::VQMessageBody> VQTextMessageBody::getCoreBody() const { return core_; }
std::shared_ptr<velquo::VQMessageBody> VQLocationMessageBody::getCoreBody() const { return core_; }
double VQLocationMessageBody::latitude() const { return core_->latitude(); }
// Coordinates go to the engine body as given; no range is applied here.
void VQLocationMessageBody::setLatitude(double value) { core_->setLatitude(value); }
double VQLocationMessageBody::longitude() const { return core_->longitude(); }
void VQLocationMessageBody::setLongitude(double value) { core_->setLongitude(value); }
void VQLocationMessageBody::setAddress(const std::string& address) { core_->setAddress(address); }
std::shared_ptr<velquo::VQMessageBody> VQCmdMessageBody::getCoreBody() const { return core_; }
// Image, video and voice bodies inherit this. It returns the right object for them because
// fileCore_ and their typed core_ are the same engine body.
std::shared_ptr<velquo::VQMessageBody> VQFileMessageBody::getCoreBody() const { return fileCore_; }
void VQFileMessageBody::setDisplayName(const std::string& name) { fileCore_->setDisplayName(name); }
void VQFileMessageBody::setRemotePath(const std::string& path) { fileCore_->setRemotePath(path); }
void VQFileMessageBody::setSecretKey(const std::string& key) { fileCore_->setSecretKey(key); }
int64_t VQFileMessageBody::fileLength() const { return fileCore_->fileLength(); }
// The length is whatever the caller or the engine sets; the wrapper does not measure the file, not
// even when it wrote the file itself.
void VQFileMessageBody::setFileLength(int64_t length) { fileCore_->setFileLength(length); }
int VQFileMessageBody::downloadStatus() const { return fileCore_->downloadStatus(); }
// The status is forwarded as a plain integer without a range check, as is the thumbnail status
// below.
void VQFileMessageBody::setDownloadStatus(int status) { fileCore_->setDownloadStatus(status); }
VQSize VQImageMessageBody::size() const { return core_->size(); }
void VQImageMessageBody::setSize(const VQSize& size) { core_->setSize(size); }
std::string VQImageMessageBody::thumbnailDisplayName() const { return core_->thumbnailDisplayName(); }
void VQImageMessageBody::setThumbnailDisplayName(const std::string& name) { core_->setThumbnailDisplayName(name); }
std::string VQImageMessageBody::thumbnailRemotePath() const { return core_->thumbnailRemotePath(); }
void VQImageMessageBody::setThumbnailRemotePath(const std::string& path) { core_->setThumbnailRemotePath(path); }
std::string VQImageMessageBody::thumbnailSecretKey() const { return core_->thumbnailSecretKey(); }
void VQImageMessageBody::setThumbnailSecretKey(const std::string& key) { core_->setThumbnailSecretKey(key); }
VQSize VQImageMessageBody::thumbnailSize() const { return core_->thumbnailSize(); }
void VQImageMessageBody::setThumbnailSize(const VQSize& size) { core_->setThumbnailSize(size); }
int64_t VQImageMessageBody::thumbnailFileLength() const { return core_->thumbnailFileLength(); }
void VQImageMessageBody::setThumbnailFileLength(int64_t length) { core_->setThumbnailFileLength(length); }
int VQImageMessageBody::thumbnailDownloadStatus() const { return core_->thumbnailDownloadStatus(); }
void VQImageMessageBody::setThumbnailDownloadStatus(int status) { core_->setThumbnailDownloadStatus(status); }
int VQVideoMessageBody::duration() const { return core_->duration(); }
void VQVideoMessageBody::setDuration(int seconds) { core_->setDuration(seconds); }
std::string VQVideoMessageBody::thumbnailRemotePath() const { return core_->thumbnailRemotePath(); }
void VQVideoMessageBody::setThumbnailRemotePath(const std::string& path) { core_->setThumbnailRemotePath(path); }
std::string VQVideoMessageBody::thumbnailSecretKey() const { return core_->thumbnailSecretKey(); }
void VQVideoMessageBody::setThumbnailSecretKey(const std::string& key) { core_->setThumbnailSecretKey(key); }
VQSize VQVideoMessageBody::thumbnailSize() const { return core_->thumbnailSize(); }
void VQVideoMessageBody::setThumbnailSize(const VQSize& size) { core_->setThumbnailSize(size); }
int VQVideoMessageBody::thumbnailDownloadStatus() const { return core_->thumbnailDownloadStatus(); }
void VQVideoMessageBody::setThumbnailDownloadStatus(int status) { core_->setThumbnailDownloadStatus(status); }
int VQVoiceMessageBody::duration() const { return core_->duration(); }
void VQVoiceMessageBody::setDuration(int seconds) { core_->setDuration(seconds); }

}  // namespace vqsdk
