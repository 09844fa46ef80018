#pragma once
// VQTokenStore: where the token of a user and its save time are kept between
// runs. The engine database implements it (the user's profile row); the
// configuration manager only sees this interface, so the runtime layer does
// not depend on the store layer.
//
// Thread safety: implementations must allow calls from any engine thread.

#include <cstdint>
#include <string>

namespace velquo {

class VQTokenStore {
 public:
  virtual ~VQTokenStore() = default;
  // False (outputs untouched) when the user's row or its token is absent.
  virtual bool loadToken(const std::string& userName, std::string& token, int64_t& savedAtMs) = 0;
  // Writes token and save time (milliseconds since 1970) into the user's row.
  virtual void saveToken(const std::string& userName, const std::string& token, int64_t savedAtMs) = 0;
};

}  // namespace velquo
