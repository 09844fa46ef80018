#pragma once
// Percent-encoding of texts placed into URLs (query values and path
// segments): ASCII letters, digits and "-", ".", "_", "~" stay; every other
// byte becomes "%" and two upper-case hexadecimal digits. A user name such as
// "a/../b" thus stays one path segment and cannot retarget a request.
//
// Thread safety: stateless.

#include <string>

namespace velquo {

std::string urlEncode(const std::string& text);

}  // namespace velquo
