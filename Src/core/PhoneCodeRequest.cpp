/*
 * Builds the parameters of the SMS code request and passes only the success flag of its outcome to
 * the caller's callback.
 */
#include "Src/core/PhoneCodeRequest.h"

#include <utility>

#include "Src/core/AuthorizeURL.h"
#include "Src/ui/Common.h"

namespace travel::phonecode {

// `answered` must not be empty: it is called without a check, and calling an empty std::function
// throws.
void sendSmsCode(const std::string& mobile, std::function<void(bool accepted)> answered, const RequestOwner& owner) {
  foundation::Value params = foundation::Value::makeDictionary();
  params.setObject(mobile, "mobile");
  params.setObject(Common::md5(Common::md5(mobile)), "ak");
  AuthorizeURL::sharedInstance().startWithM(
      "User", "sendSmsCode", params, true, true, true, true,
      [answered = std::move(answered)](const AFNetGetData::Task&, const foundation::Value&, bool success,
                                       const AFNetGetData::ErrorPtr&) { answered(success); },
      owner);
}

}  // namespace travel::phonecode
