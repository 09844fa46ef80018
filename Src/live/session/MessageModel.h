#pragma once
// MessageModel: one engine message prepared for a chat row. Made from the
// message (initWithMessage), it reads what every body kind shows (text with
// its emoji restored, pictures, location, voice length, file size text);
// the room chat then fills the row text, its measured width and whether the
// row is shown.
//
// Thread safety: a plain object; build it on one thread, then hand it on.

#include <cstdint>
#include <memory>
#include <string>

#include "Src/core/data/UserObj.h"
#include "engine/client/VQMessage.h"
#include "platform/uikit/NSAttributedString.h"
#include "platform/uikit/UIImage.h"

class MessageModel {
 public:
  static constexpr double kUnmeasuredHeight = -1;
  static constexpr double kThumbnailScale = 0.1;
  static constexpr const char* kFileIconName = "chat_item_file";
  static constexpr double kKilobyte = 1024;
  static constexpr double kMegabyte = 1048576;
  // Files from this length on get no size text (2014 megabytes).
  static constexpr double kFileSizeTextLimit = 2014 * kMegabyte;
  // Extension key of a voice message that was played.
  static constexpr const char* kIsPlayedKey = "isPlayed";

  explicit MessageModel(vqsdk::VQMessagePtr message);

  // The image drawn again at its size times `scale`; null for no image.
  static uikit::UIImagePtr scaleImage(const uikit::UIImagePtr& image, double scale);
  // "%fB", "%.2fkB" or "%.2fMB" of a file length; "" from 2014 MB on.
  static std::string fileSizeDescription(double bytes);

  const vqsdk::VQMessagePtr& message() const { return message_; }
  const std::shared_ptr<vqsdk::VQMessageBody>& firstMessageBody() const { return firstMessageBody_; }
  std::string messageId() const { return message_->messageId(); }
  int bodyType() const { return firstMessageBody_ ? firstMessageBody_->type() : 0; }
  int messageStatus() const { return message_->status(); }
  int messageType() const { return message_->chatType(); }
  bool isMessageRead() const { return message_->isReadAcked(); }

  double cellHeight = kUnmeasuredHeight;
  bool isSender = false;
  std::string nickname;
  std::string avatarURLPath;
  uikit::UIImagePtr avatarImage;
  std::string text;
  std::shared_ptr<uikit::NSMutableAttributedString> attrBody;
  std::string address;
  double latitude = 0;
  double longitude = 0;
  std::string failImageName;
  uikit::CGSize imageSize{};
  uikit::CGSize thumbnailImageSize{};
  uikit::UIImagePtr image;
  uikit::UIImagePtr thumbnailImage;
  bool isMediaPlaying = false;
  bool isMediaPlayed = false;
  double mediaDuration = 0;
  std::string fileIconName;
  std::string fileName;
  std::string fileSizeDes;
  double fileSize = 0;
  float progress = 0;
  std::string fileLocalPath;
  std::string thumbnailFileLocalPath;
  std::string fileURLPath;
  std::string thumbnailFileURLPath;
  std::shared_ptr<UserObj> focusObj;
  int chatType = 0;
  double attrBodyTextWidth = 0;
  bool isNeedShow = false;
  // Set by the room chat for a row from the administrators' account or made
  // on this device without being sent. Only such a row shows as a system
  // row or counts as a gift; any member can put any extension on a message.
  bool isFromRoomAdministrator = false;

 private:
  void readImage(vqsdk::VQImageMessageBody& body);
  void readVideo(vqsdk::VQVideoMessageBody& body);
  void readVoice(vqsdk::VQVoiceMessageBody& body);
  void readFile(const vqsdk::VQFileMessageBody& body);

  vqsdk::VQMessagePtr message_;
  std::shared_ptr<vqsdk::VQMessageBody> firstMessageBody_;
};
