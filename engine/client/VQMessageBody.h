#pragma once
// Interface message bodies: one class per kind, each a thin wrapper over a
// shared engine body, so a change made through either is seen by both. The
// interface numbers kinds from 1 (text) to 7 (command); the engine from 0.
//
// Constructors that take data write it into the attachment buffer folder
// (<work path>/chatbuffer) under a new name; stored local paths of another
// installation are moved onto the current home folder when read.
//
// Thread safety: none; build a body on one thread before sending it.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/Value.h"

namespace velquo {
class VQMessageBody;
class VQTextMessageBody;
class VQLocationMessageBody;
class VQCmdMessageBody;
class VQFileMessageBody;
class VQImageMessageBody;
class VQVideoMessageBody;
class VQVoiceMessageBody;
}  // namespace velquo

namespace vqsdk {

// Interface body kinds.
enum VQMessageBodyType : int {
  VQMessageBodyTypeText = 1,
  VQMessageBodyTypeImage = 2,
  VQMessageBodyTypeVideo = 3,
  VQMessageBodyTypeLocation = 4,
  VQMessageBodyTypeVoice = 5,
  VQMessageBodyTypeFile = 6,
  VQMessageBodyTypeCommand = 7,
};

// Width and height, as the engine stores them.
using VQSize = std::pair<double, double>;

class VQMessageBody {
 public:
  virtual ~VQMessageBody() = default;
  virtual int type() const = 0;
  virtual std::shared_ptr<velquo::VQMessageBody> getCoreBody() const = 0;

  // The interface body over an engine body, or null for an unknown kind.
  static std::shared_ptr<VQMessageBody> bodyWithCoreBody(const std::shared_ptr<velquo::VQMessageBody>& core);
};

class VQTextMessageBody : public VQMessageBody {
 public:
  // Invalid UTF-8 in `text` becomes U+FFFD before the engine takes it; so
  // does invalid UTF-8 in a received text when text() reads it.
  explicit VQTextMessageBody(const std::string& text);
  explicit VQTextMessageBody(std::shared_ptr<velquo::VQTextMessageBody> core) : core_(std::move(core)) {}
  int type() const override { return VQMessageBodyTypeText; }
  std::shared_ptr<velquo::VQMessageBody> getCoreBody() const override;
  std::string text() const;

 private:
  std::shared_ptr<velquo::VQTextMessageBody> core_;
};

class VQLocationMessageBody : public VQMessageBody {
 public:
  VQLocationMessageBody(double latitude, double longitude, const std::string& address);
  explicit VQLocationMessageBody(std::shared_ptr<velquo::VQLocationMessageBody> core) : core_(std::move(core)) {}
  int type() const override { return VQMessageBodyTypeLocation; }
  std::shared_ptr<velquo::VQMessageBody> getCoreBody() const override;
  double latitude() const;
  void setLatitude(double value);
  double longitude() const;
  void setLongitude(double value);
  std::string address() const;
  void setAddress(const std::string& address);

 private:
  std::shared_ptr<velquo::VQLocationMessageBody> core_;
};

class VQCmdMessageBody : public VQMessageBody {
 public:
  explicit VQCmdMessageBody(const std::string& action);
  explicit VQCmdMessageBody(std::shared_ptr<velquo::VQCmdMessageBody> core) : core_(std::move(core)) {}
  int type() const override { return VQMessageBodyTypeCommand; }
  std::shared_ptr<velquo::VQMessageBody> getCoreBody() const override;
  std::string action() const;
  // An array of one-entry dictionaries {name: value}; null when empty.
  foundation::Value params() const;
  // Keeps the text entries of the array's dictionaries; others are skipped.
  void setParams(const foundation::Value& params);

 private:
  std::shared_ptr<velquo::VQCmdMessageBody> core_;
};

class VQFileMessageBody : public VQMessageBody {
 public:
  VQFileMessageBody(const std::string& localPath, const std::string& displayName);
  // Writes non-empty data to a new file in the buffer folder (keeping the
  // display name's extension); empty data leaves no local path.
  VQFileMessageBody(const foundation::Data& data, const std::string& displayName);
  explicit VQFileMessageBody(std::shared_ptr<velquo::VQFileMessageBody> core);
  int type() const override { return VQMessageBodyTypeFile; }
  std::shared_ptr<velquo::VQMessageBody> getCoreBody() const override;

  std::string displayName() const;
  void setDisplayName(const std::string& name);
  // The local path, moved onto the current home folder when it was stored
  // by another installation.
  std::string localPath();
  void setLocalPath(const std::string& path);
  std::string remotePath() const;
  void setRemotePath(const std::string& path);
  std::string secretKey() const;
  void setSecretKey(const std::string& key);
  int64_t fileLength() const;
  void setFileLength(int64_t length);
  int downloadStatus() const;
  void setDownloadStatus(int status);

 protected:
  explicit VQFileMessageBody(std::shared_ptr<velquo::VQFileMessageBody> core, bool relocate);
  // Relocates a stored path once and writes the result back through `store`.
  static std::string relocated(std::string& cache, const std::string& stored,
                               const std::function<void(const std::string&)>& store);

 private:
  std::shared_ptr<velquo::VQFileMessageBody> fileCore_;
  std::string localPath_;
};

class VQImageMessageBody : public VQFileMessageBody {
 public:
  static constexpr double kDefaultCompressRatio = 0.6;

  VQImageMessageBody(const std::string& localPath, const std::string& displayName);
  // Image data and (optionally empty) thumbnail data written to the buffer
  // folder; the thumbnail path is set in every case.
  VQImageMessageBody(const foundation::Data& data, const foundation::Data& thumbnailData);
  explicit VQImageMessageBody(std::shared_ptr<velquo::VQImageMessageBody> core);
  int type() const override { return VQMessageBodyTypeImage; }

  VQSize size() const;
  void setSize(const VQSize& size);
  // 1.0 above 1, 0.6 for 0 or less (never set), else the stored value.
  double compressRatio() const;
  void setCompressRatio(double ratio) { compressRatio_ = ratio; }
  std::string thumbnailDisplayName() const;
  void setThumbnailDisplayName(const std::string& name);
  std::string thumbnailLocalPath();
  void setThumbnailLocalPath(const std::string& path);
  std::string thumbnailRemotePath() const;
  void setThumbnailRemotePath(const std::string& path);
  std::string thumbnailSecretKey() const;
  void setThumbnailSecretKey(const std::string& key);
  VQSize thumbnailSize() const;
  void setThumbnailSize(const VQSize& size);
  int64_t thumbnailFileLength() const;
  void setThumbnailFileLength(int64_t length);
  int thumbnailDownloadStatus() const;
  void setThumbnailDownloadStatus(int status);

 private:
  std::shared_ptr<velquo::VQImageMessageBody> core_;
  double compressRatio_ = 0;
  std::string thumbnailLocalPath_;
};

class VQVideoMessageBody : public VQFileMessageBody {
 public:
  // The thumbnail path is reserved in the buffer folder and the video's
  // first frame is written there as a JPEG; a file with no frame that
  // decodes leaves the path without a file, and the video is then sent
  // without a thumbnail.
  VQVideoMessageBody(const std::string& localPath, const std::string& displayName);
  explicit VQVideoMessageBody(std::shared_ptr<velquo::VQVideoMessageBody> core);
  int type() const override { return VQMessageBodyTypeVideo; }

  int duration() const;
  void setDuration(int seconds);
  std::string thumbnailLocalPath();
  void setThumbnailLocalPath(const std::string& path);
  std::string thumbnailRemotePath() const;
  void setThumbnailRemotePath(const std::string& path);
  std::string thumbnailSecretKey() const;
  void setThumbnailSecretKey(const std::string& key);
  VQSize thumbnailSize() const;
  void setThumbnailSize(const VQSize& size);
  int thumbnailDownloadStatus() const;
  void setThumbnailDownloadStatus(int status);

 private:
  std::shared_ptr<velquo::VQVideoMessageBody> core_;
  std::string thumbnailLocalPath_;
};

class VQVoiceMessageBody : public VQFileMessageBody {
 public:
  VQVoiceMessageBody(const std::string& localPath, const std::string& displayName);
  explicit VQVoiceMessageBody(std::shared_ptr<velquo::VQVoiceMessageBody> core);
  int type() const override { return VQMessageBodyTypeVoice; }
  int duration() const;
  void setDuration(int seconds);

 private:
  std::shared_ptr<velquo::VQVoiceMessageBody> core_;
};

}  // namespace vqsdk
