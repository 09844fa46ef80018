#pragma once
// WebSiteSettings: the product's own web site, whose root page the settings'
// "关于我们" opens. A deployment value with a built-in default that the
// process environment may replace when the process starts, as the API base
// is. (The site's agreement pages lie on the bucket host of the stored
// pictures, UploadImageSettings::storageBaseURL.)
//
// Thread safety: a plain value; fromEnvironment() reads the environment and
// may be called from any thread.

#include <string>

struct WebSiteSettings {
  static constexpr const char* kDefaultProductSiteURL = "https://www.brenvik.com/";
  static constexpr const char* kProductSiteVariable = "TL_PRODUCT_SITE_URL";

  // The site's root page.
  std::string productSiteURL = kDefaultProductSiteURL;

  // The default, replaced by its environment variable when set and not empty.
  static WebSiteSettings fromEnvironment();
};
