#pragma once
// CallbackURL: the address a simulated platform app opens the calling app
// with: "<scheme>://<host>?<name>=<value>&...", values percent-encoded.
// The platform clients read their answers back out of it.
//
// Thread safety: a plain value; stateless helpers callable from any thread.

#include <map>
#include <optional>
#include <string>

namespace services {

struct CallbackURL {
  std::string scheme;
  std::string host;
  std::map<std::string, std::string> query;

  std::string text() const;
  // nullopt when the text has no "://".
  static std::optional<CallbackURL> parse(const std::string& text);
  // The query value, empty when absent.
  std::string value(const std::string& name) const;
  // The query value read as a whole decimal integer; `fallback` when it is
  // absent or not one.
  int integer(const std::string& name, int fallback) const;
  // A query value percent-encoded (every byte but letters, digits and
  // "-_.~").
  static std::string escape(const std::string& text);
};

}  // namespace services
