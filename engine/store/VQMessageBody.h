#pragma once
// Message bodies: the content of a message, one of seven kinds. Text,
// location and command bodies hold plain values; file, image, video and voice
// bodies share VQFileMessageBody, which records where the attachment lies on
// this device and on the server and how far its download has come.
//
// Each body owns one codec (VQMessageBodyPrivate) that writes it into and
// reads it back from the stored message JSON.
//
// Thread safety: bodies carry no lock. A body changed by one thread must not
// be read by another at the same moment; the owning message only guards its
// list of bodies.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/runtime/VQBaseObject.h"

namespace velquo {

class VQMessageBodyPrivate;

// Body kinds; the wire protocol numbers its content types the same way.
struct VQMessageBodyType {
  enum : int32_t { TEXT = 0, IMAGE = 1, VIDEO = 2, LOCATION = 3, VOICE = 4, FILE = 5, COMMAND = 6 };
};

// Progress of an attachment (or thumbnail) download.
struct VQDownloadStatus {
  enum : int32_t { DOWNLOADING = 0, SUCCEEDED = 1, FAILED = 2, PENDING = 3 };
};

// Width then height; (0, 0) means not set.
using VQSize = std::pair<double, double>;

class VQMessageBody : public VQBaseObject {
 public:
  ~VQMessageBody() override;
  VQMessageBody(const VQMessageBody&) = delete;
  VQMessageBody& operator=(const VQMessageBody&) = delete;

  int32_t type() const { return mType; }

  // The codec that writes and reads this body's JSON object.
  VQMessageBodyPrivate& codec() const { return *mCodec; }

 protected:
  explicit VQMessageBody(int32_t type);
  // Replaces the codec; constructors of derived kinds install their own.
  void setCodec(std::unique_ptr<VQMessageBodyPrivate> codec);

 private:
  std::unique_ptr<VQMessageBodyPrivate> mCodec;
  int32_t mType;
};

class VQTextMessageBody : public VQMessageBody {
 public:
  explicit VQTextMessageBody(const std::string& text);
  const std::string& text() const { return mText; }

 private:
  friend class VQTextMessageBodyPrivate;  // restores the text from JSON
  std::string mText;
};

class VQLocationMessageBody : public VQMessageBody {
 public:
  // Marks latitude and longitude as not set.
  static constexpr double kUnsetCoordinate = -999.0;

  VQLocationMessageBody();
  VQLocationMessageBody(double latitude, double longitude, const std::string& address);

  double latitude() const { return mLatitude; }
  void setLatitude(double latitude) { mLatitude = latitude; }
  double longitude() const { return mLongitude; }
  void setLongitude(double longitude) { mLongitude = longitude; }
  const std::string& address() const { return mAddress; }
  void setAddress(const std::string& address) { mAddress = address; }

 private:
  double mLatitude;
  double mLongitude;
  std::string mAddress;
};

class VQCmdMessageBody : public VQMessageBody {
 public:
  using Params = std::vector<std::pair<std::string, std::string>>;

  VQCmdMessageBody();
  explicit VQCmdMessageBody(const std::string& action);

  const std::string& action() const { return mAction; }
  const Params& params() const { return mParams; }
  void setParams(const Params& params) { mParams = params; }

 private:
  friend class VQCmdMessageBodyPrivate;  // restores the action from JSON
  std::string mAction;
  Params mParams;
};

class VQFileMessageBody : public VQMessageBody {
 public:
  // An empty attachment of the given kind: texts empty, length 0, PENDING.
  explicit VQFileMessageBody(int32_t type = VQMessageBodyType::FILE);
  // An attachment at hand: display name from the path's file-name part,
  // length measured from the file, SUCCEEDED.
  VQFileMessageBody(const std::string& localPath, int32_t type);

  std::string displayName() const { return mDisplayName; }
  void setDisplayName(const std::string& name) { mDisplayName = name; }
  std::string localPath() const { return mLocalPath; }
  void setLocalPath(const std::string& path) { mLocalPath = path; }
  std::string remotePath() const { return mRemotePath; }
  void setRemotePath(const std::string& path) { mRemotePath = path; }
  std::string secretKey() const { return mSecretKey; }
  void setSecretKey(const std::string& key) { mSecretKey = key; }
  int64_t fileLength() const { return mFileLength; }
  void setFileLength(int64_t length) { mFileLength = length; }
  int32_t downloadStatus() const { return mDownloadStatus; }
  // SUCCEEDED with no known length measures the local file first.
  void setDownloadStatus(int32_t status);

 private:
  std::string mDisplayName;
  std::string mLocalPath;
  std::string mRemotePath;
  std::string mSecretKey;
  // Written by the attachment download while other threads read them.
  std::atomic<int64_t> mFileLength{0};
  std::atomic<int32_t> mDownloadStatus{VQDownloadStatus::PENDING};
};

class VQImageMessageBody : public VQFileMessageBody {
 public:
  VQImageMessageBody();

  std::string thumbnailDisplayName() const { return mThumbnailDisplayName; }
  void setThumbnailDisplayName(const std::string& name) { mThumbnailDisplayName = name; }
  std::string thumbnailLocalPath() const { return mThumbnailLocalPath; }
  void setThumbnailLocalPath(const std::string& path) { mThumbnailLocalPath = path; }
  std::string thumbnailRemotePath() const { return mThumbnailRemotePath; }
  void setThumbnailRemotePath(const std::string& path) { mThumbnailRemotePath = path; }
  std::string thumbnailSecretKey() const { return mThumbnailSecretKey; }
  void setThumbnailSecretKey(const std::string& key) { mThumbnailSecretKey = key; }
  VQSize thumbnailSize() const { return mThumbnailSize; }
  void setThumbnailSize(const VQSize& size) { mThumbnailSize = size; }
  int64_t thumbnailFileLength() const { return mThumbnailFileLength; }
  void setThumbnailFileLength(int64_t length) { mThumbnailFileLength = length; }
  int32_t thumbnailDownloadStatus() const { return mThumbnailDownloadStatus; }
  // SUCCEEDED with no known thumbnail length measures the thumbnail file.
  void setThumbnailDownloadStatus(int32_t status);
  VQSize size() const { return mSize; }
  void setSize(const VQSize& size) { mSize = size; }

 private:
  std::string mThumbnailDisplayName;
  std::string mThumbnailLocalPath;
  std::string mThumbnailRemotePath;
  std::string mThumbnailSecretKey;
  VQSize mThumbnailSize{0, 0};
  // Written by the thumbnail download while other threads read them.
  std::atomic<int64_t> mThumbnailFileLength{0};
  std::atomic<int32_t> mThumbnailDownloadStatus{VQDownloadStatus::PENDING};
  VQSize mSize{0, 0};
};

class VQVideoMessageBody : public VQFileMessageBody {
 public:
  VQVideoMessageBody();

  std::string thumbnailLocalPath() const { return mThumbnailLocalPath; }
  void setThumbnailLocalPath(const std::string& path) { mThumbnailLocalPath = path; }
  std::string thumbnailRemotePath() const { return mThumbnailRemotePath; }
  void setThumbnailRemotePath(const std::string& path) { mThumbnailRemotePath = path; }
  std::string thumbnailSecretKey() const { return mThumbnailSecretKey; }
  void setThumbnailSecretKey(const std::string& key) { mThumbnailSecretKey = key; }
  int32_t thumbnailDownloadStatus() const { return mThumbnailDownloadStatus; }
  void setThumbnailDownloadStatus(int32_t status) { mThumbnailDownloadStatus = status; }
  VQSize thumbnailSize() const { return mThumbnailSize; }
  void setThumbnailSize(const VQSize& size) { mThumbnailSize = size; }
  int32_t duration() const { return mDuration; }
  void setDuration(int32_t seconds) { mDuration = seconds; }

 private:
  std::string mThumbnailLocalPath;
  std::string mThumbnailRemotePath;
  std::string mThumbnailSecretKey;
  // Written by the thumbnail download while other threads read it.
  std::atomic<int32_t> mThumbnailDownloadStatus{VQDownloadStatus::PENDING};
  VQSize mThumbnailSize{0, 0};
  int32_t mDuration = 0;
};

class VQVoiceMessageBody : public VQFileMessageBody {
 public:
  VQVoiceMessageBody();
  VQVoiceMessageBody(const std::string& localPath, int32_t duration);

  int32_t duration() const { return mDuration; }
  void setDuration(int32_t seconds) { mDuration = seconds; }

 private:
  int32_t mDuration = 0;
};

}  // namespace velquo
