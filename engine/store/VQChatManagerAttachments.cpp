// Attachments: uploads of a message's files before it is sent, downloads of
// attachments and thumbnails, and the local paths of received attachments.
#include <rapidjson/document.h>

#include "engine/runtime/VQJsonReader.h"
#include "engine/runtime/VQLog.h"
#include "engine/runtime/VQTunables.h"
#include "engine/runtime/VQUtils.h"
#include "engine/store/VQChatManager.h"
#include "engine/store/VQFileBodies.h"

namespace velquo {
namespace {

// Used when an upload fails without leaving a text, as after a refused token, a status with no
// case of its own or a reply that cannot be read.
constexpr const char* kDefaultUploadError = "Failed uploading file to server.";
constexpr const char* kDefaultDownloadError = "Failed donwloading file from server.";
constexpr const char* kThumbnailPrefix = "thumb_";
// Carries its own slash because it is appended straight to the directory of the target path.
constexpr const char* kTemporaryPrefix = "/tmp_";

// A conversation or user name that can be one folder of its own.
bool isSafeFolderName(const std::string& name) {
  // Refuses ".." anywhere in the name, so "a..b" is turned down as well. The length 3 passed to
  // the string is needed: without it the literal would end at its NUL and a name holding a NUL
  // would pass.
  return !name.empty() && name != "." && name.find("..") == std::string::npos &&
         name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

// A file name that stays inside its folder: separators and NUL become "_",
// and a name that would climb or stay put gets a prefix.
std::string safeFileName(std::string name) {
  // Works on its own copy, so the caller's name is unchanged. "a/b" becomes "a_b", ".." becomes
  // "_.." and an empty name becomes "_"; the result is never empty.
  for (char& c : name) {
    if (c == '/' || c == '\\' || c == '\0') c = '_';
  }
  if (name.empty() || name == "." || name == "..") name = "_" + name;
  return name;
}

std::string extensionOf(const std::string& displayName) {
  // Takes the last dot and keeps it: "a.tar.gz" gives ".gz", a name without a dot gives nothing.
  // Separators after the dot stay in, so the result must still go through safeFileName.
  const auto dot = displayName.rfind('.');
  return dot == std::string::npos ? std::string() : displayName.substr(dot);
}

// Takes the path and secret of the first entity only. Both outputs are written after every check
// has passed, so a false return leaves them as they were.
bool readUploadReply(const std::string& reply, std::string& remotePath, std::string& secretKey) {
  rapidjson::Document document;
  if (!parseJson(document, reply) || !document.IsObject()) return false;
  const rapidjson::Value& root = document;
  const auto uri = root.FindMember("uri");
  const auto entities = root.FindMember("entities");
  // The order of these tests matters: a member must be found before its value is read, and the
  // array must be known to be non-empty before element 0 is touched, because RapidJSON does not
  // allow either access otherwise.
  if (uri == root.MemberEnd() || !uri->value.IsString() || entities == root.MemberEnd() || !entities->value.IsArray() ||
      entities->value.Empty() || !entities->value[0].IsObject()) {
    return false;
  }
  const auto& entity = entities->value[0];
  const auto uuid = entity.FindMember("uuid");
  const auto secret = entity.FindMember("share-secret");
  if (uuid == entity.MemberEnd() || !uuid->value.IsString() || secret == entity.MemberEnd() ||
      !secret->value.IsString()) {
    return false;
  }
  remotePath = std::string(uri->value.GetString()) + "/" + uuid->value.GetString();
  secretKey = secret->value.GetString();
  return true;
}

}  // namespace

bool VQChatManager::hasDownloadableBody(const VQMessage& message) {
  // Judges by type alone and stops at the first match; whether the body has a remote path is only
  // found out in downloadInfo.
  for (const auto& body : message.bodies()) {
    const int type = body->type();
    if (type == VQMessageBodyType::IMAGE || type == VQMessageBodyType::VIDEO ||
        type == VQMessageBodyType::VOICE) {
      return true;
    }
  }
  return false;
}

// False means the body has no file and is to be skipped, not that something failed. Only a video
// writes thumbnailPath, so the caller must pass in fresh, empty strings for each body.
bool VQChatManager::getUploadPaths(const VQMessageBody& body, std::string& localPath,
                                   std::string& thumbnailPath) {
  if (!isFileBody(body)) return false;
  localPath = static_cast<const VQFileMessageBody&>(body).localPath();
  if (body.type() == VQMessageBodyType::VIDEO) {
    thumbnailPath = static_cast<const VQVideoMessageBody&>(body).thumbnailLocalPath();
  }
  return true;
}

// Returns the problem as text for the error, or an empty string when the file may be uploaded. An
// empty path is no problem here, since uploadAttachments skips it too. The limit is inclusive:
// 10485760 bytes pass, 10485761 are too big.
std::string VQChatManager::checkFile(const std::string& path) {
  if (path.empty()) return "";
  if (!VQUtils::fileExists(path)) return path + " not exist";
  const int64_t size = VQUtils::fileSize(path);
  if (size <= 0) return path + " is empty";
  if (size > kMaxUploadFileBytes) return path + " is too big";
  return "";
}

VQHttpRequest::ProgressFunction VQChatManager::progressReporter(
    const std::shared_ptr<VQMessage>& message, const std::shared_ptr<VQCallback>& callback) {
  // Starts at -1 so that 0 percent is still reported once. It is shared because the returned
  // function may be copied, and all copies must compare against the same last value.
  auto last = std::make_shared<int>(-1);
  return [this, message, callback, last](double total, double done) {
    // 512 of 2048 bytes give 25. While the total is unknown (0) the result stays 0, which also
    // avoids dividing by zero.
    const int percent = total > 0 ? static_cast<int>(done * 100 / total) : 0;
    // Only forward: a transfer that restarts its count never moves it back.
    if (percent <= *last) return;
    *last = percent;
    if (callback) callbackProgress(callback, message, percent);
  };
}

// Makes at most two requests, since one flag covers every kind of retry: a 401 followed by an
// unreachable host ends the upload. On false, errorText may be empty, and the caller then puts in
// its default text.
bool VQChatManager::uploadFile(const std::shared_ptr<VQMessage>& message, const std::string& path,
                               bool withProgress, UploadResult& result, std::string& errorText) {
  std::string url = mConfigManager->restBaseUrl(true, false) + kChatFilesPath;
  bool retried = false;
  for (;;) {
    // Built anew in each pass so that the second request carries the token renewed after a 401.
    // The progress reporter is also new in each pass, so a retried upload counts from the start
    // again.
    VQHttpRequest::Headers headers;
    headers.items.push_back("Authorization:" + mConfigManager->bearerToken(false));
    VQHttpRequest request(url, headers, path, VQTunables::current().httpTimeoutMs);
    std::string reply;
    const long code = withProgress ? request.upload(reply, progressReporter(message, message->callback()))
                                   : request.upload(reply);
    if (VQHttpRequest::isSuccess(code)) {
      // A success status alone is not enough: without a readable path and secret the body could
      // not be sent, so the upload counts as failed.
      return readUploadReply(reply, result.remotePath, result.secretKey);
    }
    VQLog::getInstance().errorStream()
        << (withProgress ? "uploadAttachments failed: " : "uploadAttachments thumbnail failed: ")
        << code;
    switch (code) {
      // These end the upload at once, without the retry inside this method; whether another
      // attempt follows is the caller's matter, told by moreAttempts.
      case VQHttpRequest::kTimedOut:
      case VQHttpRequest::kConnectFailed:
      case VQHttpRequest::kTransportFailed:
        errorText = request.errorDescription();
        return false;
      case 401:
        if (retried) return false;
        // Called for its effect on the configuration; the next pass reads the token back with
        // bearerToken(false).
        mConfigManager->bearerToken(true);
        break;
      case VQHttpRequest::kSocketNotReady:
        errorText = request.errorDescription();
        if (retried) return false;
        break;
      case VQHttpRequest::kUnreachable: {
        errorText = request.errorDescription();
        if (retried) return false;
        // Asks the configuration for another base and repeats the upload there. An empty answer
        // means there is none left to try.
        const std::string next = mConfigManager->restBaseUrl(true, true);
        if (next.empty()) return false;
        url = next + kChatFilesPath;
        break;
      }
      default:
        return false;
    }
    retried = true;
  }
}

// Goes through the bodies in order and stops at the first failure. On false, fatal tells the
// caller that a repeat is pointless; otherwise it may call again while attempts remain. Finished
// uploads are not remembered, so a new call uploads every file again from the first body on.
bool VQChatManager::uploadAttachments(const std::shared_ptr<VQMessage>& message,
                                      bool moreAttempts, bool& fatal,
                                      std::shared_ptr<VQError>& failure) {
  for (const auto& body : message->bodies()) {
    std::string localPath;
    std::string thumbnailPath;
    if (!getUploadPaths(*body, localPath, thumbnailPath)) continue;
    // A video whose first frame could not be taken has no thumbnail file: it
    // goes without a thumbnail rather than failing.
    if (!thumbnailPath.empty() && !VQUtils::fileExists(thumbnailPath)) {
      VQLog::getInstance().infoStream() << "uploadAttachments: video sent without a thumbnail";
      thumbnailPath.clear();
    }
    // Both files are checked before either is uploaded, so a bad main file does not cost the
    // upload of its thumbnail. Bodies earlier in the message may already be on the server by then.
    for (const auto& path : {thumbnailPath, localPath}) {
      const std::string problem = checkFile(path);
      if (problem.empty()) continue;
      // A missing, empty or too big file will not get better by waiting, so the message fails here
      // even when attempts remain.
      fatal = true;
      VQLog::getInstance().errorStream() << "uploadAttachments failed, file not exist: " << problem;
      message->setStatus(VQMessageStatus::FAILED);
      failure = std::make_shared<VQError>(VQError::FILE_INVALID, problem);
      return false;
    }
    std::string errorText;
    UploadResult uploaded;
    // Shared by both uploads: a failed thumbnail skips the main file and ends in the same failure
    // branch.
    bool ok = true;
    if (!thumbnailPath.empty()) {
      // Uploaded without progress, so the percentages the callback sees belong to the main file
      // alone.
      ok = uploadFile(message, thumbnailPath, false, uploaded, errorText);
      if (ok) {
        auto& video = static_cast<VQVideoMessageBody&>(*body);
        video.setThumbnailRemotePath(uploaded.remotePath);
        video.setThumbnailSecretKey(uploaded.secretKey);
      }
    }
    if (ok && !localPath.empty()) {
      ok = uploadFile(message, localPath, true, uploaded, errorText);
      if (ok) {
        auto& file = static_cast<VQFileMessageBody&>(*body);
        file.setRemotePath(uploaded.remotePath);
        file.setSecretKey(uploaded.secretKey);
      }
    }
    if (!ok) {
      // With attempts left, status and failure stay untouched, so the message is still delivering
      // when the next attempt begins.
      if (!moreAttempts) {
        message->setStatus(VQMessageStatus::FAILED);
        failure = std::make_shared<VQError>(VQError::FILE_UPLOAD_FAILED,
                                            errorText.empty() ? kDefaultUploadError : errorText);
      }
      return false;
    }
  }
  return true;
}

void VQChatManager::downloadMessageThumbnail(std::shared_ptr<VQMessage> message) {
  if (!message) return;
  // The task holds the message and callback by shared pointer, so both live until a download
  // worker has run it. A null message is dropped above without any report.
  mDownloadQueue->addTask(
      [this, message, callback = message->callback()] { downloadAttachments(message, true, true, callback); });
}

void VQChatManager::downloadMessageAttachments(std::shared_ptr<VQMessage> message) {
  if (!message) return;
  mDownloadQueue->addTask(
      [this, message, callback = message->callback()] { downloadAttachments(message, false, true, callback); });
}

std::string VQChatManager::moveToRestHost(const std::string& url) {
  const auto scheme = url.find("://");
  if (scheme == std::string::npos) return "";
  const auto hostStart = scheme + 3;
  const auto slash = url.find('/', hostStart);
  if (slash == std::string::npos || slash == hostStart) return "";
  const std::string base = mConfigManager->restBaseUrl(false, false);
  return base.empty() ? std::string() : base + url.substr(slash);
}

// An info left empty, as for a body without a file, makes the caller fail that body without
// sending a request.
VQChatManager::DownloadInfo VQChatManager::downloadInfo(const VQMessageBody& body, bool thumbnail) {
  DownloadInfo info;
  const int type = body.type();
  if (!isFileBody(body)) return info;
  const auto& file = static_cast<const VQFileMessageBody&>(body);
  if (!thumbnail) {
    info = {file.remotePath(), file.secretKey(), file.localPath()};
  } else if (type == VQMessageBodyType::VOICE) {
    info = {file.remotePath(), file.secretKey(), file.localPath()};
  } else if (type == VQMessageBodyType::VIDEO) {
    const auto& video = static_cast<const VQVideoMessageBody&>(body);
    info = {video.thumbnailRemotePath(), video.thumbnailSecretKey(), video.thumbnailLocalPath()};
  } else if (type == VQMessageBodyType::IMAGE) {
    const auto& image = static_cast<const VQImageMessageBody&>(body);
    info = {image.thumbnailRemotePath(), image.thumbnailSecretKey(), image.thumbnailLocalPath()};
  }
  // The bearer token goes only to the current REST host, over its own scheme.
  if (!info.url.empty()) info.url = moveToRestHost(info.url);
  return info;
}

// Must choose as downloadInfo does: images and videos keep a separate status for the thumbnail,
// while a voice body fetched as a thumbnail sets its main status. A body without a file is left
// alone.
void VQChatManager::setDownloadStatus(VQMessageBody& body, int status, bool thumbnail) {
  const int type = body.type();
  if (thumbnail && type == VQMessageBodyType::IMAGE) {
    static_cast<VQImageMessageBody&>(body).setThumbnailDownloadStatus(status);
  } else if (thumbnail && type == VQMessageBodyType::VIDEO) {
    static_cast<VQVideoMessageBody&>(body).setThumbnailDownloadStatus(status);
  } else if (isFileBody(body)) {
    static_cast<VQFileMessageBody&>(body).setDownloadStatus(status);
  }
}

void VQChatManager::downloadAttachments(const std::shared_ptr<VQMessage>& message, bool thumbnail,
                                        bool report, const std::shared_ptr<VQCallback>& callback) {
  auto& log = VQLog::getInstance();
  log.infoStream() << "downloadAttachments: " << message->msgId()
                   << " isThumbnail: " << (thumbnail ? 1 : 0);
  // The user is remembered at the start and compared again around each transfer, so a download
  // that outlasts a logout neither reports nor stores anything for the next user.
  const std::string userName = mConfigManager->loginUserName();
  for (const auto& body : message->bodies()) {
    if (!isSameLoginUser(userName)) return;
    setDownloadStatus(*body, VQDownloadStatus::DOWNLOADING, thumbnail);
    // Without a callback the listeners learn of the start through this notice; NO_ERROR here means
    // only that the status changed to downloading.
    if (report && !callback) {
      callbackMessageAttachmentsStatusChanged(message, std::make_shared<VQError>(VQError::NO_ERROR));
    }
    const DownloadInfo info = downloadInfo(*body, thumbnail);
    // Nothing was transferred, so the loop goes on to the next body; a failed transfer further
    // down ends it instead.
    if (info.url.empty() || info.localPath.empty()) {
      setDownloadStatus(*body, VQDownloadStatus::FAILED, thumbnail);
      if (report) {
        callbackError(callback, message, std::make_shared<VQError>(VQError::FILE_DOWNLOAD_FAILED), true);
      }
      continue;
    }
    VQHttpRequest::Headers headers;
    headers.items.push_back("Authorization:" + mConfigManager->bearerToken(false));
    // Marks the request as one for the thumbnail of an image. A video needs no such header, since
    // its thumbnail was uploaded as a file with a path of its own.
    if (thumbnail && body->type() == VQMessageBodyType::IMAGE) headers.items.push_back("thumbnail:true");
    headers.items.push_back("share-secret:" + info.secret);
    // The transfer writes beside the target under another name, so a broken or unfinished download
    // never appears at localPath.
    const std::string temporary = VQUtils::directoryFromPath(info.localPath) + kTemporaryPrefix +
                                  VQUtils::fileNameFromPath(info.localPath);
    VQHttpRequest request(info.url, headers, temporary, VQTunables::current().httpTimeoutMs);
    const long code = report ? request.download(progressReporter(message, callback)) : request.download();
    // The check at the top of the loop then returns; after the last body, the check before
    // updateMessage keeps the message from being stored.
    if (!isSameLoginUser(userName)) continue;
    if (VQHttpRequest::isSuccess(code)) {
      VQUtils::moveFile(temporary, info.localPath);
      setDownloadStatus(*body, VQDownloadStatus::SUCCEEDED, thumbnail);
      if (report) callbackSuccess(callback, message, true);
      continue;
    }
    log.errorStream() << "downloadAttachments failed, error = " << code;
    setDownloadStatus(*body, VQDownloadStatus::FAILED, thumbnail);
    if (report) {
      const std::string text = request.errorDescription();
      callbackError(callback, message,
                    std::make_shared<VQError>(VQError::FILE_DOWNLOAD_FAILED,
                                              text.empty() ? kDefaultDownloadError : text),
                    true);
    }
    // Later bodies are not tried and keep their status, but the message is still updated below, so
    // the failure is recorded.
    break;
  }
  if (isSameLoginUser(userName)) mConversationManager->updateMessage(message);
}

// Needs the remote paths and display names to be set already, as the local names are made from
// them. It changes the bodies although the message is const, because bodies() hands out pointers
// to them.
void VQChatManager::assignAttachmentLocalPaths(const VQMessage& message) {
  // Most messages carry no file: they neither need nor make a folder.
  if (!hasFileBody(message)) return;
  const std::string userName = mConfigManager->loginUserName();
  const std::string conversationId = message.conversationId();
  // Ids that cannot be one folder get no local paths; their downloads fail.
  if (!isSafeFolderName(userName) || !isSafeFolderName(conversationId)) return;
  const std::string folder = mPathUtil.appDataPath(userName, conversationId) + "/";
  for (const auto& body : message.bodies()) {
    if (!isFileBody(*body)) continue;
    auto& file = static_cast<VQFileMessageBody&>(*body);
    const std::string remoteName = VQUtils::fileNameFromPath(file.remotePath());
    // A remote path ending in "u1" with display name "a.jpg" becomes "u1.jpg" in the
    // conversation's folder. Using the remote name keeps two attachments with the same display
    // name apart. The cleaning runs on the joined name, so it covers the sender's extension too.
    file.setLocalPath(folder + safeFileName(remoteName + extensionOf(file.displayName())));
    std::string thumbnailRemote;
    if (body->type() == VQMessageBodyType::IMAGE) {
      thumbnailRemote = static_cast<VQImageMessageBody&>(*body).thumbnailRemotePath();
    } else if (body->type() == VQMessageBodyType::VIDEO) {
      thumbnailRemote = static_cast<VQVideoMessageBody&>(*body).thumbnailRemotePath();
    } else {
      // Other file bodies have a single local path, which is already set.
      continue;
    }
    std::string thumbnailName = VQUtils::fileNameFromPath(thumbnailRemote);
    // An image and its thumbnail may share one remote path. If the display name also has no
    // extension, both would be stored as "u1" and overwrite each other; the prefix makes the
    // thumbnail "thumb_u1".
    if (thumbnailName == remoteName) thumbnailName = kThumbnailPrefix + thumbnailName;
    const std::string thumbnailPath = folder + safeFileName(thumbnailName);
    if (body->type() == VQMessageBodyType::IMAGE) {
      static_cast<VQImageMessageBody&>(*body).setThumbnailLocalPath(thumbnailPath);
    } else {
      static_cast<VQVideoMessageBody&>(*body).setThumbnailLocalPath(thumbnailPath);
    }
  }
}

}  // namespace velquo
