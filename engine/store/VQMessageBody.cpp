/*
 * Constructs the kinds of message body and fits each with the codec for its JSON. A concrete
 * constructor passes its type number to the base and then installs its codec; image, video and
 * voice bodies first get the file codec from VQFileMessageBody and then replace it with their own.
 * The download status setters defined here also fill in a file length that is still unknown.
 */
#include "engine/store/VQMessageBody.h"

#include "engine/runtime/VQUtils.h"
#include "engine/store/VQMessageBodyPrivate.h"

namespace velquo {

// Leaves the codec empty. codec() dereferences it unchecked, so a derived constructor must call
// setCodec before the body is used.
VQMessageBody::VQMessageBody(int32_t type) : mType(type) {}

// Defined here because the header merely forward-declares VQMessageBodyPrivate, and unique_ptr
// needs the complete type to delete it.
VQMessageBody::~VQMessageBody() = default;

void VQMessageBody::setCodec(std::unique_ptr<VQMessageBodyPrivate> codec) {
  mCodec = std::move(codec);
}

VQTextMessageBody::VQTextMessageBody(const std::string& text)
    : VQMessageBody(VQMessageBodyType::TEXT), mText(text) {
  setCodec(std::make_unique<VQTextMessageBodyPrivate>(*this));
}

VQLocationMessageBody::VQLocationMessageBody()
    : VQLocationMessageBody(kUnsetCoordinate, kUnsetCoordinate, "") {}

VQLocationMessageBody::VQLocationMessageBody(double latitude, double longitude,
                                             const std::string& address)
    : VQMessageBody(VQMessageBodyType::LOCATION),
      mLatitude(latitude),
      mLongitude(longitude),
      mAddress(address) {
  setCodec(std::make_unique<VQLocationMessageBodyPrivate>(*this));
}

VQCmdMessageBody::VQCmdMessageBody() : VQCmdMessageBody(std::string()) {}

VQCmdMessageBody::VQCmdMessageBody(const std::string& action)
    : VQMessageBody(VQMessageBodyType::COMMAND), mAction(action) {
  setCodec(std::make_unique<VQCmdMessageBodyPrivate>(*this));
}

VQFileMessageBody::VQFileMessageBody(int32_t type) : VQMessageBody(type) {
  setCodec(std::make_unique<VQFileMessageBodyPrivate>(*this));
}

VQFileMessageBody::VQFileMessageBody(const std::string& localPath, int32_t type)
    : VQFileMessageBody(type) {
  mDisplayName = VQUtils::fileNameFromPath(localPath);
  mLocalPath = localPath;
  mFileLength = VQUtils::fileSize(localPath);
  mDownloadStatus = VQDownloadStatus::SUCCEEDED;
}

// The local path must be set before SUCCEEDED is reported. A length of 2048 is kept, one of 0 is
// measured. The length is stored before the status, so a thread that sees the new status also sees
// the length.
void VQFileMessageBody::setDownloadStatus(int32_t status) {
  if (status == VQDownloadStatus::SUCCEEDED && mFileLength <= 0) {
    mFileLength = VQUtils::fileSize(mLocalPath);
  }
  mDownloadStatus = status;
}

VQImageMessageBody::VQImageMessageBody() : VQFileMessageBody(VQMessageBodyType::IMAGE) {
  setCodec(std::make_unique<VQImageMessageBodyPrivate>(*this));
}

// Follows the same rule for the thumbnail, whose local path must therefore be set first.
void VQImageMessageBody::setThumbnailDownloadStatus(int32_t status) {
  if (status == VQDownloadStatus::SUCCEEDED && mThumbnailFileLength <= 0) {
    mThumbnailFileLength = VQUtils::fileSize(mThumbnailLocalPath);
  }
  mThumbnailDownloadStatus = status;
}

VQVideoMessageBody::VQVideoMessageBody() : VQFileMessageBody(VQMessageBodyType::VIDEO) {
  setCodec(std::make_unique<VQVideoMessageBodyPrivate>(*this));
}

VQVoiceMessageBody::VQVoiceMessageBody() : VQFileMessageBody(VQMessageBodyType::VOICE) {
  setCodec(std::make_unique<VQVoiceMessageBodyPrivate>(*this));
}

// The file constructor has already measured the recording; replacing its codec here is what gets
// the duration into the JSON.
VQVoiceMessageBody::VQVoiceMessageBody(const std::string& localPath, int32_t duration)
    : VQFileMessageBody(localPath, VQMessageBodyType::VOICE), mDuration(duration) {
  setCodec(std::make_unique<VQVoiceMessageBodyPrivate>(*this));
}

}  // namespace velquo
