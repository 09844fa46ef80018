#pragma once
// The hosts whose pages may talk to the app: a page address is allowed when
// it is https and its host is one of the listed hosts or a sub-domain of one
// ("example.org" allows "example.org" and "a.example.org", never
// "badexample.org"). The web page screen asks it for every page it is about
// to give its script bridge, with the address the page finally came from.
//
// Thread safety: immutable after construction.

#include <string>
#include <vector>

namespace services {

class WebHostAllowList {
 public:
  explicit WebHostAllowList(std::vector<std::string> hosts);

  bool allows(const std::string& url) const;
  // True when the address is http or https and its host is listed (or a
  // sub-domain of a listed one), wherever else the address names a host.
  bool listsHostOf(const std::string& url) const;
  const std::vector<std::string>& hosts() const { return hosts_; }

 private:
  std::vector<std::string> hosts_;  // lower case
};

}  // namespace services
