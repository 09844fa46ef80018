/*
 * Makes images in two ways: by drawing into an image context, and by computing new RGBA bytes from
 * an existing image. The drawing methods begin a context, draw, take the image and end the
 * context, in that order; the collage takes its positions from tileFrames and its background from
 * the solid-colour method. The blur runs one averaging pass along rows and another along columns,
 * while the vignette scales each pixel by its distance from the centre. The loaders treat text
 * containing a slash as a file path and other text as a bundle resource name.
 */
#include "Src/ui/ImageFun.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileManager.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UIGraphics.h"
#include "platform/uikit/ViewRenderer.h"

using uikit::CGRect;
using uikit::CGSize;
using uikit::UIImage;
using uikit::UIImagePtr;

namespace {

constexpr const char* kGifExtension = "gif";
constexpr int kBundleNamedImageMajorVersion = 7;
constexpr double kDefaultBlurLevel = 0.5;
constexpr int kBlurLevelScale = 100;

// One pass of a box of `box` pixels along rows (horizontal) or columns,
// with edge extension.
std::vector<uint8_t> boxPass(const std::vector<uint8_t>& in, int width, int height, int box, bool horizontal) {
  std::vector<uint8_t> out(in.size());
  // The window spans 2 * half + 1 pixels, which equals box only for an odd box, so callers must
  // pass one. A box of 5 gives half 2.
  const int half = box / 2;
  const int lines = horizontal ? height : width;
  const int length = horizontal ? width : height;
  auto at = [&](int line, int i) {
    // Positions past either end reuse the edge pixel. The length must be at least 1 for the clamp
    // to be valid, which blurryImage ensures.
    i = std::clamp(i, 0, length - 1);
    const int x = horizontal ? i : line, y = horizontal ? line : i;
    return (static_cast<size_t>(y) * width + x) * UIImage::kChannels;
  };
  for (int line = 0; line < lines; ++line) {
    for (int c = 0; c < UIImage::kChannels; ++c) {
      int sum = 0;
      for (int i = -half; i <= half; ++i) sum += in[at(line, i) + c];
      for (int i = 0; i < length; ++i) {
        // Adding box / 2 rounds to nearest: sum 13 with box 5 gives 3. The mean cannot exceed 255,
        // so it fits a byte.
        out[at(line, i) + c] = static_cast<uint8_t>((sum + box / 2) / box);
        // Slides the window by one pixel, so the cost per pixel does not grow with the box. It
        // reads from in, never out, so blurred values do not feed back.
        sum += in[at(line, i + half + 1) + c] - in[at(line, i - half) + c];
      }
    }
  }
  return out;
}

}  // namespace

std::vector<CGRect> ImageFun::tileFrames(size_t count, CGSize size) {
  // Pictures past the limit get no frame, and drawMultImage loops over frames, so they are
  // skipped.
  count = std::min(count, kCollageMaxImages);
  const float W = static_cast<float>(size.width), H = static_cast<float>(size.height), gap = kCollageGap;
  std::vector<CGRect> frames;
  for (size_t n = 0; n < count; ++n) {
    const float i = static_cast<float>(n);
    if (count == 1) {
      frames.push_back({{W / 4, W / 4}, {W / 2, H / 2}});
    } else if (count <= 4) {
      // Two columns with one gap. On a 100 × 100 canvas e is 49.25, so two pictures sit at x 0 and
      // 50.75, both at y 25.375. Three pictures leave the bottom right cell empty.
      const float e = (W - gap) / 2;
      if (count == 2) {
        frames.push_back({{i * (e + gap), (H - e) / 2}, {e, e}});
      } else {
        frames.push_back({{static_cast<float>(n % 2) * (e + gap), static_cast<float>(n / 2) * (e + gap)}, {e, e}});
      }
    } else {
      const float l = (W - 2 * gap) / 3;
      // Five or six pictures make two rows, centred vertically: at 100 × 100, l is about 32.33 and
      // top about 16.92. Seven or more need three rows and start at 0.
      const float top = count <= 6 ? (H - 2 * l - gap) / 2 : 0;
      frames.push_back({{static_cast<float>(n % 3) * (l + gap), top + static_cast<float>(n / 3) * (l + gap)}, {l, l}});
    }
  }
  return frames;
}

UIImagePtr ImageFun::drawMultImage(const std::vector<UIImagePtr>& images, CGSize size) {
  if (images.empty()) return nullptr;
  uikit::UIGraphicsBeginImageContextWithOptions(size, false, 0);
  // The solid-colour method begins and ends its own context, so the collage's context is current
  // again by the time the result is drawn.
  createImageWithColorAndSize(uikit::UIColor::colorWithWhite(kCollageBackgroundWhite, 1), size)
      ->drawInRect({{0, 0}, {size.width, size.height}});
  const auto frames = tileFrames(images.size(), size);
  for (size_t i = 0; i < frames.size(); ++i) {
    // A null picture leaves its tile showing the background; the others keep their places.
    if (images[i]) images[i]->drawInRect(frames[i]);
  }
  UIImagePtr collage = uikit::UIGraphicsGetImageFromCurrentImageContext();
  uikit::UIGraphicsEndImageContext();
  return collage;
}

UIImagePtr ImageFun::createImageWithColor(const uikit::UIColorPtr& color) {
  return createImageWithColorAndSize(color, {1, 1});
}

UIImagePtr ImageFun::createImageWithColorAndSize(const uikit::UIColorPtr& color, CGSize size) {
  // Scale 1 makes one point one pixel, whatever the screen.
  uikit::UIGraphicsBeginImageContextWithOptions(size, false, 1);
  auto* context = uikit::UIGraphicsGetCurrentContext();
  context->setFillColor(color);
  context->fillRect({{0, 0}, {size.width, size.height}});
  UIImagePtr image = uikit::UIGraphicsGetImageFromCurrentImageContext();
  uikit::UIGraphicsEndImageContext();
  return image;
}

UIImagePtr ImageFun::getUIImageWithPathString(const std::string& pathString) {
  if (pathString.find('/') == std::string::npos) return UIImage::imageNamed(pathString);
  return UIImage::imageWithContentsOfFile(pathString);
}

std::optional<foundation::Data> ImageFun::getGifImageDataWithPathString(const std::string& pathString) {
  if (pathString.find('/') != std::string::npos) return foundation::FileManager::contentsAtPath(pathString);
  std::string name = pathString;
  const std::string suffix = std::string(".") + kGifExtension;
  // The extension is passed separately to the lookup, so "a.gif" and "a" must both end up as "a".
  if (name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
    name.erase(name.size() - suffix.size());
  }
  const std::string path = foundation::Bundle::pathForResource(name, kGifExtension);
  if (path.empty()) return std::nullopt;
  return foundation::FileManager::contentsAtPath(path);
}

UIImagePtr ImageFun::getImageFromMainBundleWithImageName(const std::string& imageName) {
  const std::string version = uikit::UIDevice::currentDevice().systemVersion();
  // atoi stops at the first character that is not a digit, so "7.1.2" compares as 7.
  if (std::atoi(version.c_str()) == kBundleNamedImageMajorVersion) return UIImage::imageNamed(imageName);
  return UIImage::imageWithContentsOfFile(
      foundation::FileManager::appendingPathComponent(foundation::Bundle::resourcePath(), imageName));
}

UIImagePtr ImageFun::imageFromView(uikit::UIView& view) { return uikit::renderToImage(view, 0); }

int ImageFun::blurBoxSize(double blurLevel) {
  if (blurLevel > 1 || blurLevel < 0) blurLevel = kDefaultBlurLevel;
  const int b = static_cast<int>(blurLevel * kBlurLevelScale);
  // 0.5 gives b = 50 and a box of 49; b = 51 also gives 49. Levels with b below 2 give -1, which
  // blurryImage takes as no blur.
  return b - 1 - (b % 2);
}

UIImagePtr ImageFun::blurryImage(const UIImagePtr& image, double blurLevel) {
  const int box = blurBoxSize(blurLevel);
  if (!image || box < 1 || image->pixelWidth() == 0 || image->pixelHeight() == 0) return image;
  const int width = image->pixelWidth(), height = image->pixelHeight();
  auto rows = boxPass(image->rgba(), width, height, box, true);
  // Averaging the row averages along columns equals a box × box mean, apart from rounding, at far
  // less cost than summing each square.
  auto pixels = boxPass(rows, width, height, box, false);
  return std::make_shared<UIImage>(width, height, std::move(pixels), 1);
}

UIImagePtr ImageFun::filteredImage(const UIImagePtr& image, const std::string& filterName) {
  if (filterName == "Original") return image;
  if (filterName != "CIVignetteEffect" || !image) return nullptr;
  const int width = image->pixelWidth(), height = image->pixelHeight();
  const double cx = width / 2.0, cy = height / 2.0, radius = std::min(width, height) / 2.0;
  std::vector<uint8_t> pixels = image->rgba();
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Measured from the pixel's centre, which keeps the darkening symmetrical.
      const double distance = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
      // Darkening starts at half the radius and is complete at one and a half. In a 100 × 100
      // image the radius is 50; a pixel 50 from the centre gets beyond 0.5 and keep 0.55, so 200
      // becomes 110.
      const double beyond = radius > 0 ? std::clamp(distance / radius - 1.0 + 0.5, 0.0, 1.0) : 1.0;
      const double keep = 1.0 - kVignetteIntensity * beyond;
      uint8_t* pixel = &pixels[(static_cast<size_t>(y) * width + x) * UIImage::kChannels];
      // Only the three colour channels are scaled; alpha stays as it was.
      for (int c = 0; c < 3; ++c) pixel[c] = static_cast<uint8_t>(std::lround(pixel[c] * keep));
    }
  }
  return std::make_shared<UIImage>(width, height, std::move(pixels), image->scale());
}
