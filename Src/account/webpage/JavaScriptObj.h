#pragma once
// JavaScriptObj: the bridge object a web activity page's scripts reach as
// `mirelApi`. It stores small values for the page, answers the client's
// platform code, asks its delegate to close the page, opens app screens
// through the navigation dispatcher and shares. It is given only to pages on
// allowed hosts (WebBridgeSettings); the values it stores are kept apart per
// user and page host, so one site never reads another's and nobody reads
// what a page stored for the person logged in before; log-out removes them
// all (AccountDefaults). A shared picture is
// downloaded and joins the share payload once it has arrived.
//
// Functions that touch screens hand their work to the main queue; the store
// functions run where they are called.
//
// Thread safety: called on the thread that runs the page's scripts.

#include <cstddef>
#include <memory>
#include <string>

#include "Src/core/data/AccountDefaults.h"
#include "platform/foundation/Value.h"
#include "platform/services/webview/WebPageScripts.h"

class JavaScriptObj;

class JavaScriptObjDelegate {
 public:
  virtual ~JavaScriptObjDelegate() = default;
  virtual void javaScriptObjToCloseWebView(JavaScriptObj&) {}
  virtual void javaScriptObjToGoToShareSuccess(JavaScriptObj&, const std::string& /*callJsFunName*/) {}
};

class JavaScriptObj : public std::enable_shared_from_this<JavaScriptObj> {
 public:
  static constexpr const char* kObjectName = "mirelApi";
  static constexpr const char* kLocalKeyPrefix = AccountDefaults::kPageValuePrefix;
  static constexpr int kPlatformCode = 2;
  static constexpr int kFirstTargetType = 2;
  static constexpr int kLastTargetType = 11;
  static constexpr int kFirstShareIndex = -1;
  static constexpr int kLastShareIndex = 4;
  static constexpr const char* kShareSucceeded = "哇哈哈，分享成功！";
  static constexpr const char* kShareFailed = "泪奔，分享木有成功";
  static constexpr const char* kSharePhpType = "3";
  // What a page may keep: every value lies in the app's settings file, which
  // is written whole at each change, so values stay small. Sizes count the
  // page's key and the value's JSON text.
  static constexpr std::size_t kMaxSavedValueBytes = 64 * 1024;
  static constexpr std::size_t kMaxSavedBytesPerPage = 256 * 1024;

  // `pageHost`: the host of the page the bridge serves; `userUid`: the
  // person logged in ("" for nobody). Together they scope its store.
  JavaScriptObj(std::string pageHost, std::string userUid);

  std::weak_ptr<JavaScriptObjDelegate> delegate;

  // Stores `value` under the page's `key`; false, with nothing changed, when
  // the value or the page's values with it would pass the limits above. The
  // page's call answers false then (nothing when stored).
  bool saveObj(const foundation::Value& value, const std::string& key);
  foundation::Value readObjForKey(const std::string& key) const;
  void removeObjForKey(const std::string& key);
  foundation::Value getUserInfo() const;
  int getIosDataNum() const { return kPlatformCode; }
  void jsCloseWebView();
  bool goToSomeWhere(const foundation::Value& info);
  // A list of picture addresses opens the picture viewer at `startIndex`
  // over the page's screen (the delegate); any other first argument is
  // ignored.
  void goToScanPic(const foundation::Value& pictures, int startIndex);
  void shareWithURL(const std::string& url, const std::string& title, const std::string& info,
                    const std::string& imageURL, int platIndex);

  // Sets the bridge as the global kObjectName of the page's scripts, which
  // keep it.
  void installInto(services::WebPageScripts& scripts);
  // The user-defaults key of a page's key.
  std::string localKey(const std::string& key) const;

 private:
  // Bytes the page's values hold, leaving out the one under `exceptKey`.
  std::size_t savedBytes(const std::string& exceptKey) const;

  const std::string pageHost_;
  const std::string userUid_;
};
