#pragma once
// The "sendSmsCode" request shared by the log-in and host authorisation
// forms: asks the application server to text a code to a mobile number.
// The server expects "ak", the MD5 of the MD5 of the number, beside it; it
// proves nothing (anyone can compute it) but the server checks it.
//
// Thread safety: main thread only; `answered` runs on the main thread.

#include <functional>
#include <memory>
#include <string>

#include "Src/ui/ScreenRequests.h"

namespace travel::phonecode {

// Sends the request with the wait view and the server's error texts;
// `answered(true)` once the server accepted it, false on any failure. It is
// `owner`'s (the form's screen): the screen's going cancels it.
void sendSmsCode(const std::string& mobile, std::function<void(bool accepted)> answered, const RequestOwner& owner);

}  // namespace travel::phonecode
