/*
 * Turns an engine message into plain fields a chat row can read. The constructor takes the sender
 * and direction, then picks one reader by body type, so only the fields of that kind are filled
 * and the rest keep their defaults. Values are read once at construction; only the accessors that
 * ask the message, such as messageStatus(), follow later changes.
 */
#include "Src/live/session/MessageModel.h"

#include <cstdio>

#include "Src/live/session/EmojiTextCodes.h"

namespace {

std::string format(const char* pattern, double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, pattern, value);
  return buffer;
}

uikit::UIImagePtr imageOfFile(const std::string& path) {
  return path.empty() ? nullptr : uikit::UIImage::imageWithContentsOfFile(path);
}

}  // namespace

// The message must not be null. The body is read from message_, not from the moved-from parameter,
// which works because message_ is declared first.
MessageModel::MessageModel(vqsdk::VQMessagePtr message)
    : message_(std::move(message)), firstMessageBody_(message_->body()) {
  nickname = message_->from();
  // Set before the switch because readImage depends on it.
  isSender = message_->direction() == vqsdk::VQMessageDirectionSend;
  switch (bodyType()) {
    case vqsdk::VQMessageBodyTypeText:
      text = EmojiTextCodes::convertToEmoji(
          std::static_pointer_cast<vqsdk::VQTextMessageBody>(firstMessageBody_)->text());
      break;
    case vqsdk::VQMessageBodyTypeImage:
      readImage(static_cast<vqsdk::VQImageMessageBody&>(*firstMessageBody_));
      break;
    case vqsdk::VQMessageBodyTypeVideo:
      readVideo(static_cast<vqsdk::VQVideoMessageBody&>(*firstMessageBody_));
      break;
    case vqsdk::VQMessageBodyTypeLocation: {
      const auto& location = static_cast<const vqsdk::VQLocationMessageBody&>(*firstMessageBody_);
      address = location.address();
      latitude = location.latitude();
      longitude = location.longitude();
      break;
    }
    case vqsdk::VQMessageBodyTypeVoice:
      readVoice(static_cast<vqsdk::VQVoiceMessageBody&>(*firstMessageBody_));
      break;
    case vqsdk::VQMessageBodyTypeFile:
      readFile(static_cast<const vqsdk::VQFileMessageBody&>(*firstMessageBody_));
      break;
    default:
      break;
  }
}

void MessageModel::readImage(vqsdk::VQImageMessageBody& body) {
  image = imageOfFile(body.localPath());
  const std::string thumbnailPath = body.thumbnailLocalPath();
  // Without a thumbnail file the picture itself is scaled by 0.1, so 800 x 600 becomes 80 x 60;
  // with no picture either, the thumbnail stays null and its size zero.
  thumbnailImage = thumbnailPath.empty() ? scaleImage(image, kThumbnailScale) : imageOfFile(thumbnailPath);
  if (thumbnailImage) thumbnailImageSize = thumbnailImage->size();
  // This size comes from the message body, so it is available even when no local file could be
  // loaded.
  imageSize = {body.size().first, body.size().second};
  fileLocalPath = body.localPath();
  // Only a received picture gets a remote path; one sent from here is left with its local path.
  if (!isSender) fileURLPath = body.remotePath();
}

void MessageModel::readVideo(vqsdk::VQVideoMessageBody& body) {
  thumbnailImageSize = {body.thumbnailSize().first, body.thumbnailSize().second};
  const std::string thumbnailPath = body.thumbnailLocalPath();
  if (!thumbnailPath.empty()) {
    thumbnailImage = imageOfFile(thumbnailPath);
    // A video has no picture of its own, so the thumbnail serves as both.
    image = thumbnailImage;
  }
  fileLocalPath = body.localPath();
  fileURLPath = body.remotePath();
}

void MessageModel::readVoice(vqsdk::VQVoiceMessageBody& body) {
  mediaDuration = body.duration();
  isMediaPlayed = message_->ext()[kIsPlayedKey].boolValue();
  fileLocalPath = body.localPath();
  fileURLPath = body.remotePath();
}

void MessageModel::readFile(const vqsdk::VQFileMessageBody& body) {
  fileIconName = kFileIconName;
  fileName = body.displayName();
  fileSize = static_cast<double>(body.fileLength());
  fileSizeDes = fileSizeDescription(fileSize);
}

// Each limit belongs to the next unit: 500 gives "500.000000B", 1024 gives "1.00kB", 1536 gives
// "1.50kB" and 1048576 gives "1.00MB".
std::string MessageModel::fileSizeDescription(double bytes) {
  if (bytes < kKilobyte) return format("%fB", bytes);
  if (bytes < kMegabyte) return format("%.2fkB", bytes / kKilobyte);
  if (bytes < kFileSizeTextLimit) return format("%.2fMB", bytes / kMegabyte);
  return std::string();
}

uikit::UIImagePtr MessageModel::scaleImage(const uikit::UIImagePtr& image, double scale) {
  if (!image) return nullptr;
  return image->scaledToSize({image->size().width * scale, image->size().height * scale});
}
