/*
 * Joins fields of the stream's JSON, just as they stand, into its publish address, afresh on each
 * call, stopping early when a required one is empty.
 */
#include "platform/av/StreamingSession.h"

namespace av {

std::string LiveStream::publishURL() const {
  std::string host = json_["hosts"]["publish"]["rtmp"].stringValue();
  std::string hub = json_["hub"].stringValue();
  std::string title = json_["title"].stringValue();
  if (host.empty() || hub.empty() || title.empty()) return "";
  std::string url = "rtmp://" + host + "/" + hub + "/" + title;
  std::string key = json_["publishKey"].stringValue();
  if (!key.empty()) url += "?key=" + key;
  return url;
}

}  // namespace av
