#pragma once
// A decoded bitmap (8-bit RGBA, rows top to bottom) with a scale: its size in
// points is its pixel size divided by the scale. Pictures are decoded by
// foundation's picture decoder (PictureDecoder.h: PNG, JPEG and GIF, known by
// their signature, every other format refused) within its limits, a GIF's
// frames at most kMaxAnimationFrames; undecodable or refused bytes give no
// image rather than an error. A JPEG's EXIF orientation becomes the image's
// orientation. stb encodes and resizes.
//
// Thread safety: immutable after creation; safe to share between threads.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/PictureDecoder.h"
#include "platform/foundation/Tunables.h"
#include "platform/foundation/Value.h"
#include "platform/uikit/Geometry.h"

namespace uikit {

enum class CGBlendMode : int;  // CGContext.h

// How the stored pixels turn to show the image upright (the EXIF
// orientations 1-8 in the phone's order).
enum class UIImageOrientation {
  Up = 0,             // as stored (EXIF 1)
  Down = 1,           // turned 180° (EXIF 3)
  Left = 2,           // turned 90° anticlockwise (EXIF 8)
  Right = 3,          // turned 90° clockwise (EXIF 6)
  UpMirrored = 4,     // flipped left to right (EXIF 2)
  DownMirrored = 5,   // flipped top to bottom (EXIF 4)
  LeftMirrored = 6,   // flipped, then turned anticlockwise (EXIF 5)
  RightMirrored = 7,  // flipped, then turned clockwise (EXIF 7)
};

class UIImage {
 public:
  static constexpr int kChannels = 4;
  // The decoder's limits (foundation/Tunables.h): the default pixel budget,
  // all frames together; the longest side; an animation's frames.
  static constexpr std::int64_t kDefaultMaxPixels = foundation::kPictureMaxPixels;
  static constexpr int kMaxPixelSide = foundation::kPictureMaxSide;
  static constexpr std::size_t kMaxAnimationFrames = foundation::kPictureMaxFrames;

  UIImage(int pixelWidth, int pixelHeight, std::vector<uint8_t> rgba, double scale = 1);

  static std::shared_ptr<UIImage> imageWithData(const foundation::Data& data, double scale = 1,
                                                std::int64_t maxPixels = kDefaultMaxPixels);
  // The same within the decoder's `limits` (each one of them, its clock too).
  static std::shared_ptr<UIImage> imageWithData(const foundation::Data& data, double scale,
                                                const foundation::PictureLimits& limits);
  static std::shared_ptr<UIImage> imageWithContentsOfFile(const std::string& path);
  // A PNG of the main bundle's resources ("name" or "name.png").
  static std::shared_ptr<UIImage> imageNamed(const std::string& name);
  // One colour over the whole size (points at scale 1).
  static std::shared_ptr<UIImage> imageWithColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a, CGSize size);

  // An animated image: its frames shown one after another over `duration`
  // seconds; it shows (and measures as) its first frame.
  static std::shared_ptr<UIImage> animatedImageWithImages(const std::vector<std::shared_ptr<UIImage>>& images,
                                                          double duration);
  // The frames of a GIF with the sum of their delays; nil for bytes that are
  // not a GIF, have more than kMaxAnimationFrames frames, a side past
  // kMaxPixelSide, or whose frames together pass `maxPixels`.
  static std::shared_ptr<UIImage> animatedImageWithGIFData(const foundation::Data& data,
                                                           std::int64_t maxPixels = kDefaultMaxPixels);
  static std::shared_ptr<UIImage> animatedImageWithGIFData(const foundation::Data& data,
                                                           const foundation::PictureLimits& limits);
  const std::vector<std::shared_ptr<UIImage>>& images() const { return images_; }
  double duration() const { return duration_; }

  // Draws the image upright into the current context (UIGraphics.h).
  void drawInRect(const CGRect& rect) const;
  void drawInRect(const CGRect& rect, CGBlendMode blendMode, double alpha) const;
  void drawAtPoint(CGPoint point) const;

  // The same pixels shown with another scale and orientation.
  static std::shared_ptr<UIImage> imageWithCGImage(const UIImage& image, double scale,
                                                   UIImageOrientation orientation);

  // Size in points, upright: width and height swap for the turned orientations.
  CGSize size() const;
  double scale() const { return scale_; }
  UIImageOrientation imageOrientation() const { return orientation_; }
  // The upright size in pixels.
  CGSize orientedPixelSize() const;
  // Maps stored pixel coordinates to upright pixel coordinates.
  CGAffineTransform orientationTransform() const;
  int pixelWidth() const { return pixelWidth_; }
  int pixelHeight() const { return pixelHeight_; }
  const std::vector<uint8_t>& rgba() const { return rgba_; }
  // The four channels of one pixel.
  uint32_t pixelAt(int x, int y) const;

  // Resampled to `size` points at this image's scale.
  std::shared_ptr<UIImage> scaledToSize(CGSize size) const;
  // The part inside `rect` (pixels), clipped to the image; nil when empty.
  std::shared_ptr<UIImage> croppedToRect(CGRect rect) const;

 private:
  int pixelWidth_;
  int pixelHeight_;
  std::vector<uint8_t> rgba_;
  double scale_;
  UIImageOrientation orientation_ = UIImageOrientation::Up;
  std::vector<std::shared_ptr<UIImage>> images_;  // frames of an animated image
  double duration_ = 0;
};

using UIImagePtr = std::shared_ptr<UIImage>;

foundation::Data UIImagePNGRepresentation(const UIImage& image);
// quality 0..1.
foundation::Data UIImageJPEGRepresentation(const UIImage& image, double quality);

}  // namespace uikit
