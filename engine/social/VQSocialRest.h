#pragma once
// The REST reads of the chat-room, group and contact managers: a GET below
// the REST base with the single header "Authorization:Bearer <token>", no
// body and the engine's HTTP time-out, at most two attempts. A 401 fetches a
// new token and tries once more (a second 401 is 202). The rules differ per
// read only in the codes of a few statuses and in whether a transport
// failure (-5 on the next REST host, -6 on the same) is tried again.
// Two readers of the JSON replies they share come with them.
//
// Thread safety: stateless; blocks the calling thread.

#include <functional>
#include <map>
#include <string>

#include <rapidjson/document.h>

#include "engine/runtime/VQConfigManager.h"
#include "engine/runtime/VQError.h"

namespace velquo {

struct VQRestRules {
  // Error codes of statuses with an answer of their own (404 -> 204, ...).
  std::map<long, int> fixed;
  // 400 whose "error" is "illegal_argument" gives 600.
  bool illegalArgumentIs600 = false;
  // -5 and -6 on the first attempt make a second one; as the last
  // failure they give 300.
  bool retryTransient = true;
  // Failures other than the fixed ones carry the request's failure text.
  bool withFailureText = true;
};

struct VQRestResult {
  int code = 0;
  std::string description;
  std::string body;  // the reply text of a 2xx answer
  long status = 0;
  bool ok() const { return code == 0; }
};

// Builds the URL of one attempt from a REST base with the application path.
using VQRestUrl = std::function<std::string(const std::string& base)>;

VQRestResult restGet(VQConfigManager& config, const VQRestUrl& url, const VQRestRules& rules,
                     const std::string& logTag);

// The string member `key` of `object`; `present` tells whether it is there
// as a string (empty text otherwise).
std::string stringMember(const rapidjson::Value& object, const char* key, bool& present);

// Parses a reply `body` into `document` and returns its "data" array, or
// null when the reply is no object with one.
const rapidjson::Value* dataArray(rapidjson::Document& document, const std::string& body);

// The "data" array of a list read's `reply`, parsed into `document`. Sets
// `error` to the reply's code, or to "server unknown error" when a good
// reply has no such array; null then.
const rapidjson::Value* replyData(const VQRestResult& reply, rapidjson::Document& document, VQError& error);

}  // namespace velquo
