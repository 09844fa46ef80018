#pragma once
// ShareInfoObj: what the share sheet shares — titles, text, link and picture
// (by URL or already in memory), plus optional extra buttons. It has no
// builder: the app-wide helper and the web-activity page fill it.
//
// Thread safety: a plain object; callers keep it on one thread.

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace uikit {
class UIImage;
}

class ShareInfoObj {
 public:
  std::string sharePhpId;
  std::string sharePhpType;
  std::string shareTitle;
  std::string shareSinaTitle;   // empty: the share sheet posts shareTitle to Weibo
  std::string shareContent;
  std::string shareURL;
  std::string shareImageUrl;    // empty when shareLocalImage is used
  std::shared_ptr<uikit::UIImage> shareLocalImage;
  // Extra items of the sheet's second row: {image name, button title}.
  std::vector<std::array<std::string, 2>> otherButtonsArray;
};
