#pragma once
// ImageFun: making and loading images: a collage of up to nine pictures,
// solid-colour images, images and GIF bytes from the app bundle or a file,
// a snapshot of a view, a box blur and named filters.
//
// Thread safety: main thread only (image contexts are the main thread's).

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIView.h"

class ImageFun {
 public:
  static constexpr float kCollageGap = 1.5f;
  static constexpr size_t kCollageMaxImages = 9;
  static constexpr double kCollageBackgroundWhite = 230.0 / 255.0;
  static constexpr double kVignetteIntensity = 0.9;

  // Tiles in a square canvas (see tileFrames); nil for no images.
  static uikit::UIImagePtr drawMultImage(const std::vector<uikit::UIImagePtr>& images, uikit::CGSize size);
  // Where each of `count` pictures (at most nine) lands on the canvas.
  static std::vector<uikit::CGRect> tileFrames(size_t count, uikit::CGSize size);

  static uikit::UIImagePtr createImageWithColor(const uikit::UIColorPtr& color);
  static uikit::UIImagePtr createImageWithColorAndSize(const uikit::UIColorPtr& color, uikit::CGSize size);

  // A name without "/" is a bundle image, anything else a file path.
  static uikit::UIImagePtr getUIImageWithPathString(const std::string& pathString);
  // The bytes of a GIF: a bundle resource by name (".gif" optional) or a file.
  static std::optional<foundation::Data> getGifImageDataWithPathString(const std::string& pathString);
  // The named image on system version 7, else the bundle file read anew.
  static uikit::UIImagePtr getImageFromMainBundleWithImageName(const std::string& imageName);

  // The view's bounds drawn at the main screen's scale.
  static uikit::UIImagePtr imageFromView(uikit::UIView& view);

  // The box size of a blur level: level outside 0..1 counts as 0.5; the
  // largest odd number below int(level × 100).
  static int blurBoxSize(double blurLevel);
  // A k × k box blur with edge extension, at scale 1; the image itself when
  // the box is smaller than 1 pixel.
  static uikit::UIImagePtr blurryImage(const uikit::UIImagePtr& image, double blurLevel);
  // "Original": the image itself; "CIVignetteEffect": darkened towards the
  // corners beyond a radius of half the shorter side; other names: nil.
  static uikit::UIImagePtr filteredImage(const uikit::UIImagePtr& image, const std::string& filterName);
};
