/*
 * Holds the JSON member names and body type names as inline constants, so the units that include
 * them share one definition of each. They are plain character pointers: compare them by text,
 * since == between two const char* values compares addresses.
 */
#pragma once
// The key texts of the message JSON, shared by every engine unit that reads
// or writes it. Constant, so safe from any thread.

namespace velquo::VQMessageKeys {

inline constexpr const char* kTo = "to";
inline constexpr const char* kFrom = "from";
inline constexpr const char* kBodies = "bodies";
inline constexpr const char* kExt = "ext";
inline constexpr const char* kMsg = "msg";
inline constexpr const char* kUrl = "url";
inline constexpr const char* kSecret = "secret";
inline constexpr const char* kFilename = "filename";
// The text cannot be derived from the constant's name: this one is "file_length", while
// kThumbFileLength is "thumbFileLength". JSON members are found by exact text, so unifying the
// styles would miss members in messages already written with the present spelling.
inline constexpr const char* kFileLength = "file_length";
inline constexpr const char* kLocalPath = "localPath";
inline constexpr const char* kAttachmentDownloadStatus = "attachmentDownloadStatus";
inline constexpr const char* kLat = "lat";
inline constexpr const char* kLng = "lng";
inline constexpr const char* kAddr = "addr";
inline constexpr const char* kSize = "size";
inline constexpr const char* kWidth = "width";
inline constexpr const char* kHeight = "height";
inline constexpr const char* kThumb = "thumb";
// Spelled with an underscore, unlike "thumbLocalPath" and "thumbSize" beside it.
inline constexpr const char* kThumbSecret = "thumb_secret";
inline constexpr const char* kThumbLocalPath = "thumbLocalPath";
inline constexpr const char* kThumbSize = "thumbSize";
inline constexpr const char* kThumbWidth = "thumbWidth";
inline constexpr const char* kThumbHeight = "thumbHeight";
inline constexpr const char* kThumbnailDownloadStatus = "thumbnailDownloadStatus";
inline constexpr const char* kThumbFileLength = "thumbFileLength";
inline constexpr const char* kThumbFilename = "thumbFilename";
// A member of its own, not interchangeable with "file_length" or "size".
inline constexpr const char* kLength = "length";
inline constexpr const char* kAction = "action";
inline constexpr const char* kParam = "param";
inline constexpr const char* kType = "type";
// Body type names: text, image, voice, location, video, file, command.
inline constexpr const char* kTxt = "txt";
inline constexpr const char* kImg = "img";
inline constexpr const char* kAudio = "audio";
inline constexpr const char* kLoc = "loc";
inline constexpr const char* kVideo = "video";
inline constexpr const char* kFile = "file";
inline constexpr const char* kCmd = "cmd";

}  // namespace velquo::VQMessageKeys
