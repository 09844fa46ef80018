/*
 * Implements the functions a page's script can call in the app. installInto publishes them under
 * one object name, each as a lambda that reads its arguments by position and forwards to a method
 * here. The storage calls work at once on the user defaults, under keys that carry the user and
 * the page's host, with limits on size. Calls that open a screen are queued on the main queue and
 * do not keep the script waiting. Closing the page is left to the delegate and does nothing once
 * that is gone.
 */
#include "Src/account/webpage/JavaScriptObj.h"

#include "Src/account/social/PlatformModel.h"
#include "Src/account/social/ShareView.h"
#include "Src/core/data/ADObj.h"
#include "Src/core/data/ShareInfoObj.h"
#include "Src/core/data/UserDataBasic.h"
#include "Src/core/goToVC.h"
#include "Src/media/PicViewController.h"
#include "Src/ui/YYWebGetImage.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/JSONSerialization.h"
#include "platform/foundation/UserDefaults.h"

namespace {

// A script may pass fewer arguments than a function takes; a missing one reads as empty text here
// and as null in argument below.
std::string argumentText(const std::vector<foundation::Value>& arguments, std::size_t index) {
  return index < arguments.size() ? arguments[index].stringValue() : std::string();
}

const foundation::Value& argument(const std::vector<foundation::Value>& arguments, std::size_t index) {
  return index < arguments.size() ? arguments[index] : foundation::Value::null();
}

// A page's key and the value's JSON text.
std::size_t savedSize(const std::string& key, const foundation::Value& value) {
  // Counts the key as the page wrote it, without the app's prefix: key "ab" with a JSON text of 5
  // bytes makes 7.
  return key.size() + foundation::JSONSerialization::dataWithJSONObject(value).text.size();
}

}  // namespace

JavaScriptObj::JavaScriptObj(std::string pageHost, std::string userUid)
    : pageHost_(std::move(pageHost)), userUid_(std::move(userUid)) {}

std::string JavaScriptObj::localKey(const std::string& key) const {
  // For user "7", host "h" and key "k" the prefix is followed by "_7_h_k", so the same key on
  // another host or for another user is a separate entry. Changing this form would leave values
  // saved earlier out of reach.
  return std::string(kLocalKeyPrefix) + "_" + userUid_ + "_" + pageHost_ + "_" + key;
}

bool JavaScriptObj::saveObj(const foundation::Value& value, const std::string& key) {
  const std::size_t bytes = savedSize(key, value);
  // The value being replaced is left out of the sum. With 70 bytes under other keys and 30 under
  // this one, saving 50 counts as 120, not 150. Reaching a limit exactly is allowed, and a refused
  // save leaves the old value in place.
  if (bytes > kMaxSavedValueBytes || savedBytes(localKey(key)) + bytes > kMaxSavedBytesPerPage) return false;
  UserDataBasic::setObject(value, localKey(key));
  foundation::UserDefaults::standardUserDefaults()->synchronize();
  return true;
}

std::size_t JavaScriptObj::savedBytes(const std::string& exceptKey) const {
  // An empty key yields the start shared by all entries of this user and host, ending in "_",
  // which serves as the filter below.
  const std::string scope = localKey("");
  std::size_t total = 0;
  const foundation::Value stored = foundation::UserDefaults::standardUserDefaults()->dictionaryRepresentation();
  for (const auto& [storedKey, value] : stored.dictionaryValue()) {
    if (storedKey != exceptKey && storedKey.starts_with(scope)) {
      // The scope is cut off first, so stored entries are measured by the same rule as the new one
      // in saveObj.
      total += savedSize(storedKey.substr(scope.size()), value);
    }
  }
  return total;
}

foundation::Value JavaScriptObj::readObjForKey(const std::string& key) const {
  return UserDataBasic::getObjectForKey(localKey(key));
}

void JavaScriptObj::removeObjForKey(const std::string& key) {
  UserDataBasic::removeObjectForkey(localKey(key));
  foundation::UserDefaults::standardUserDefaults()->synchronize();
}

// Pages get a dictionary without entries, so no detail of the user reaches the script this way.
foundation::Value JavaScriptObj::getUserInfo() const { return foundation::Value::makeDictionary(); }

void JavaScriptObj::jsCloseWebView() {
  if (auto d = delegate.lock()) d->javaScriptObjToCloseWebView(*this);
}

bool JavaScriptObj::goToSomeWhere(const foundation::Value& info) {
  if (!info.isDictionary()) return false;
  const std::int32_t type = info["type"].intValue();
  ADObj target;
  target.goToType = type;
  target.goToIdOrURL = info["id"].stringValue();
  foundation::DispatchQueue::main()->async([target] { goToVC::sharedInstance()->goToADSomewhereWithADObj(target); });
  // Tells the page only that the type is in range; the move is still queued at this point, so its
  // outcome is not known.
  return type >= kFirstTargetType && type <= kLastTargetType;
}

void JavaScriptObj::goToScanPic(const foundation::Value& pictures, int startIndex) {
  if (!pictures.isArray()) return;
  std::vector<std::string> addresses;
  // Each element yields one entry, even when its text is empty, so startIndex means the same
  // position in both lists.
  for (const foundation::Value& picture : pictures.arrayValue()) addresses.push_back(picture.stringValue());
  // The page's screen presents the viewer, which goes with it.
  foundation::DispatchQueue::main()->async([addresses, startIndex, weakScreen = delegate] {
    // The delegate's type is no view controller, so the cast goes across to the screen's other
    // base. It gives null if the screen has gone by the time the block runs.
    const auto screen = std::dynamic_pointer_cast<uikit::UIViewController>(weakScreen.lock());
    PicViewerFun::watchPictureWithTitle("", addresses, startIndex, false, foundation::Value(), {}, true, screen);
  });
}

void JavaScriptObj::shareWithURL(const std::string& url, const std::string& title, const std::string& info,
                                 const std::string& imageURL, int platIndex) {
  // An index outside the range is dropped before anything is queued, and the page is not told.
  if (platIndex < kFirstShareIndex || platIndex > kLastShareIndex) return;
  foundation::DispatchQueue::main()->async([url, title, info, imageURL, platIndex] {
    auto shareObj = std::make_shared<ShareInfoObj>();
    shareObj->shareTitle = title;
    shareObj->shareContent = info;
    shareObj->shareImageUrl = imageURL;
    shareObj->shareURL = url;
    shareObj->sharePhpId = url;
    shareObj->sharePhpType = kSharePhpType;
    // The share does not wait for the picture: a choice made in the panel
    // after it arrived carries it.
    const std::weak_ptr<ShareInfoObj> weakShare = shareObj;
    YYWebGetImage::downloadImageWithURL(imageURL, [weakShare](const uikit::UIImagePtr& image, bool success,
                                                             services::WebImageFromType, const std::string&) {
      // The weak reference keeps a slow download from holding a share that is over; its picture is
      // then dropped. A failed download leaves the share without a local image.
      if (const auto share = weakShare.lock(); share && success) share->shareLocalImage = image;
    });
    const auto completion = [](bool success) { showPlatformToast(success ? kShareSucceeded : kShareFailed); };
    auto shareView = ShareView::create();
    // The first index opens the panel where the user chooses; the higher ones name a platform and
    // go straight to it.
    if (platIndex == kFirstShareIndex) {
      shareView->setUpWithParentVC(nullptr, shareObj, completion, nullptr);
    } else {
      shareView->setUpShareToThirdPartyWithIndex(platIndex, shareObj, completion);
    }
  });
}

void JavaScriptObj::installInto(services::WebPageScripts& scripts) {
  // Each lambda holds this object strongly, so it lives as long as the scripts keep the functions.
  // It must therefore already be owned by a shared_ptr.
  auto self = shared_from_this();
  using Arguments = std::vector<foundation::Value>;
  // The names and argument positions in this table are what pages rely on; renaming or reordering
  // them breaks scripts already in use.
  scripts.setObject(
      kObjectName,
      {{"saveObj", [self](const Arguments& a) {
          // A refused save answers false, but a successful one answers an empty Value, not true,
          // so a script has to compare the result with false.
          return self->saveObj(argument(a, 0), argumentText(a, 1)) ? foundation::Value() : foundation::Value(false);
        }},
       {"readObj", [self](const Arguments& a) { return self->readObjForKey(argumentText(a, 0)); }},
       {"removeObj", [self](const Arguments& a) { self->removeObjForKey(argumentText(a, 0)); return nullptr; }},
       {"getUserInfo", [self](const Arguments&) { return self->getUserInfo(); }},
       {"getIosDataNum", [self](const Arguments&) { return foundation::Value(self->getIosDataNum()); }},
       {"jsCloseWebView", [self](const Arguments&) { self->jsCloseWebView(); return nullptr; }},
       {"goToSomeWhere", [self](const Arguments& a) { return foundation::Value(self->goToSomeWhere(argument(a, 0)) ? 1 : 0); }},
       {"goToScanPic", [self](const Arguments& a) {
          self->goToScanPic(argument(a, 0), argument(a, 1).intValue());
          return nullptr;
        }},
       {"goToShare", [self](const Arguments& a) {
          // The order is address, title, text, picture address and platform index.
          self->shareWithURL(argumentText(a, 0), argumentText(a, 1), argumentText(a, 2), argumentText(a, 3),
                             argument(a, 4).intValue());
          return nullptr;
        }}});
}
