#pragma once
// A client of the local application server for the world's tests: posts an
// action as the app does (multipart form, the common "ios" and "Luid"
// parameters, the request sign over every parameter in key order with the
// request-signing phrase) and reads the reply as the app does (the "sign"
// header must be the double MD5 of the body with the reply-signing phrase).
//
// Thread safety: one client per thread.

#include <httplib.h>

#include <map>
#include <string>

#include "Src/core/ServerAPISettings.h"
#include "platform/foundation/JSONSerialization.h"
#include "platform/foundation/Text.h"
#include "platform/foundation/Value.h"

namespace worldtest {

struct Answer {
  int status = 0;
  bool signedAsTheAppChecks = false;
  foundation::Value body;  // null when the body is not JSON
  int flag() const { return body["flag"].intValue(); }
  std::string msg() const { return body["msg"].stringValue(); }
};

class WorldClient {
 public:
  explicit WorldClient(int port) : client_("127.0.0.1", port) {}

  Answer ask(const std::string& module, const std::string& action, std::map<std::string, std::string> params,
             const std::string& uid = "") {
    params["ios"] = "2";
    if (!uid.empty()) params["Luid"] = uid;
    std::map<std::string, std::string> signing = params;
    signing["m"] = module;
    signing["a"] = action;
    std::string text;
    for (const auto& [name, value] : signing) text += value;
    params["sign"] = foundation::Digest::md5(text + ServerAPISettings::kDefaultRequestSignPhrase);
    httplib::MultipartFormDataItems form;
    for (const auto& [name, value] : params) form.push_back({name, value, "", ""});
    Answer answer;
    const auto result = client_.Post("/?m=" + module + "&a=" + action, form);
    if (!result) return answer;
    answer.status = result->status;
    answer.signedAsTheAppChecks =
        result->get_header_value("sign") ==
        foundation::Digest::md5(foundation::Digest::md5(result->body + ServerAPISettings::kDefaultReplySignPhrase));
    answer.body = foundation::JSONSerialization::JSONObjectWithData(result->body).value;
    return answer;
  }

  // A GET of `target`: (status, body).
  std::pair<int, std::string> get(const std::string& target) {
    const auto result = client_.Get(target);
    return result ? std::pair{result->status, result->body} : std::pair{0, std::string()};
  }

 private:
  httplib::Client client_;
};

}  // namespace worldtest
