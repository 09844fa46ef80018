/*
 * Draws a view, shrinks the picture to one pixel per point and either stores it as the reference
 * PNG or compares it with the one stored. The entry points that take a view all end in
 * matchesReferenceAt, which writes the pictures and words the test result. Pictures are held as
 * straight-alpha RGBA bytes, while cairo's surfaces hold premultiplied 32-bit pixels, so reading
 * and writing convert between the two. The environment is asked again at each comparison, so no
 * mode is remembered.
 */
#include "tests/platform/uikit/golden/ScreenGolden.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "platform/uikit/UIActivityIndicatorView.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIWindow.h"
#include "platform/uikit/ViewRenderer.h"

namespace screens {
namespace {

constexpr long kPerMillion = 1000000;
// How much of the reference shows through in the difference picture.
constexpr int kDifferenceGreyShare = 3;

// Unset, empty and exactly "0" mean compare; any other value, even "false", means store.
bool accepting() {
  const char* value = std::getenv(kAcceptVariable);
  return value && *value && std::string(value) != "0";
}

Picture pictureOf(const uikit::UIImage& image) { return {image.pixelWidth(), image.pixelHeight(), image.rgba()}; }

}  // namespace

// A box filter: each output pixel is the mean of a factor by factor block, channel by channel. The
// scale is rounded to a whole factor of at least 1, and rows or columns that do not fill a last
// block are dropped, so 5 pixels at factor 2 become 2.
Picture reduced(const uikit::UIImage& image) {
  const int factor = std::max(1, static_cast<int>(std::lround(image.scale())));
  if (factor == 1) return pictureOf(image);
  Picture out{image.pixelWidth() / factor, image.pixelHeight() / factor, {}};
  out.rgba.resize(static_cast<size_t>(out.width) * out.height * 4);
  const std::vector<uint8_t>& in = image.rgba();
  const int area = factor * factor;
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) {
      int sum[4] = {0, 0, 0, 0};
      for (int dy = 0; dy < factor; ++dy) {
        const uint8_t* row = &in[(static_cast<size_t>(y * factor + dy) * image.pixelWidth() + x * factor) * 4];
        // The bytes of one block row are interleaved RGBA, so i % 4 picks the channel.
        for (int i = 0; i < factor * 4; ++i) sum[i % 4] += row[i];
      }
      uint8_t* p = &out.rgba[(static_cast<size_t>(y) * out.width + x) * 4];
      // Adding half the area rounds to nearest: a sum of 42 over 4 pixels gives 44 / 4 = 11, where
      // plain division would give 10.
      for (int c = 0; c < 4; ++c) p[c] = static_cast<uint8_t>((sum[c] + area / 2) / area);
    }
  }
  return out;
}

// Leaves `picture` untouched when the file cannot be loaded. Cairo then returns a surface in an
// error state and not null, so the status has to be asked, and destroying the surface is right on
// both paths.
bool readPicture(const std::string& path, Picture* picture) {
  cairo_surface_t* surface = cairo_image_surface_create_from_png(path.c_str());
  const bool ok = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
  if (ok) {
    cairo_surface_flush(surface);
    picture->width = cairo_image_surface_get_width(surface);
    picture->height = cairo_image_surface_get_height(surface);
    picture->rgba.resize(static_cast<size_t>(picture->width) * picture->height * 4);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    // In RGB24 the top byte of a pixel is undefined, so alpha must not be read from it.
    const bool opaque = cairo_image_surface_get_format(surface) == CAIRO_FORMAT_RGB24;
    for (int y = 0; y < picture->height; ++y) {
      const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
      for (int x = 0; x < picture->width; ++x) {
        const uint32_t p = row[x];
        const uint32_t a = opaque ? 255 : p >> 24;
        // Undoes the premultiplication, rounding to nearest: 64 at alpha 128 becomes (64 * 255 +
        // 64) / 128 = 128. Alpha 0 holds no colour and would divide by zero, and the cap keeps a
        // colour larger than its alpha within a byte.
        const auto straight = [a](uint32_t v) { return a == 0 ? 0u : std::min(255u, (v * 255 + a / 2) / a); };
        uint8_t* out = &picture->rgba[(static_cast<size_t>(y) * picture->width + x) * 4];
        out[0] = static_cast<uint8_t>(straight((p >> 16) & 0xFF));
        out[1] = static_cast<uint8_t>(straight((p >> 8) & 0xFF));
        out[2] = static_cast<uint8_t>(straight(p & 0xFF));
        out[3] = static_cast<uint8_t>(a);
      }
    }
  }
  cairo_surface_destroy(surface);
  return ok;
}

// `rgba` must hold width * height * 4 bytes. The target folder must already exist, since cairo
// creates none; the result is then false.
bool writePicture(const Picture& picture, const std::string& path) {
  if (picture.width <= 0 || picture.height <= 0) return false;
  // An opaque picture is stored without its alpha channel, a quarter smaller.
  bool opaque = true;
  for (size_t i = 3; i < picture.rgba.size() && opaque; i += 4) opaque = picture.rgba[i] == 255;
  cairo_surface_t* surface =
      cairo_image_surface_create(opaque ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32, picture.width, picture.height);
  // Cairo asks for a flush before its pixels are touched directly and for mark_dirty afterwards,
  // so that it does not work from stale contents.
  cairo_surface_flush(surface);
  unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < picture.height; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * stride);
    for (int x = 0; x < picture.width; ++x) {
      const uint8_t* p = &picture.rgba[(static_cast<size_t>(y) * picture.width + x) * 4];
      const uint32_t a = p[3];
      // The inverse of the reading side: 128 at alpha 128 is stored as 64 and read back as 128. At
      // alpha 255 values pass unchanged.
      const auto pre = [a](uint32_t v) { return (v * a + 127) / 255; };
      row[x] = (a << 24) | (pre(p[0]) << 16) | (pre(p[1]) << 8) | pre(p[2]);
    }
  }
  cairo_surface_mark_dirty(surface);
  const bool ok = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  return ok;
}

// Multiplies across instead of dividing, which would lose the fraction. A 390x844 picture has
// 329160 pixels, so 65 may differ and 66 fail; below 5000 pixels not even one may.
bool Comparison::matches() const {
  const long pixels = static_cast<long>(difference.width) * difference.height;
  return sameSize && differentPixels * kPerMillion <= pixels * kAllowedDifferentPerMillion;
}

Comparison compare(const Picture& actual, const Picture& reference) {
  Comparison result;
  result.sameSize = actual.width == reference.width && actual.height == reference.height;
  // The loop below uses one index for both pictures, so unequal sizes stop here, with `difference`
  // left empty.
  if (!result.sameSize) return result;
  result.difference = reference;
  for (size_t i = 0; i < reference.rgba.size(); i += 4) {
    int worst = 0;
    for (size_t c = 0; c < 4; ++c) worst = std::max(worst, std::abs(actual.rgba[i + c] - reference.rgba[i + c]));
    uint8_t* d = &result.difference.rgba[i];
    // Alpha counts as a channel too. A difference of exactly 24 still matches, 25 does not.
    if (worst > kChannelTolerance) {
      ++result.differentPixels;
      d[0] = 255, d[1] = 0, d[2] = 0, d[3] = 255;
    } else {
      const int grey = (d[0] + d[1] + d[2]) / 3;
      // Pales the reference so that red stands out: black becomes 255 - 255 / 3 = 170, and white
      // stays 255.
      const int shown = 255 - (255 - grey) / kDifferenceGreyShare;
      d[0] = d[1] = d[2] = static_cast<uint8_t>(shown), d[3] = 255;
    }
  }
  return result;
}

testing::AssertionResult matchesReferenceAt(const uikit::UIImage& image, const std::string& referencePath,
                                            const std::string& outputPrefix, bool accept) {
  // Written at full resolution before anything can fail, so the drawing is there to look at
  // whatever the outcome.
  writePicture(pictureOf(image), outputPrefix + ".png");
  const Picture actual = reduced(image);
  if (accept) {
    std::filesystem::create_directories(std::filesystem::path(referencePath).parent_path());
    if (!writePicture(actual, referencePath)) return testing::AssertionFailure() << "cannot write " << referencePath;
    return testing::AssertionSuccess() << "stored " << referencePath;
  }
  Picture reference;
  if (!readPicture(referencePath, &reference)) {
    writePicture(actual, outputPrefix + "-reduced.png");
    return testing::AssertionFailure() << "no reference picture " << referencePath << "; look at " << outputPrefix
                                       << "-reduced.png and store it with " << kAcceptVariable << "=1";
  }
  const Comparison comparison = compare(actual, reference);
  if (comparison.matches()) return testing::AssertionSuccess();
  writePicture(actual, outputPrefix + "-reduced.png");
  // Checked before the difference picture is written, because there is none when the sizes differ.
  if (!comparison.sameSize) {
    return testing::AssertionFailure() << "picture is " << actual.width << "x" << actual.height << ", reference "
                                       << referencePath << " is " << reference.width << "x" << reference.height
                                       << "; see " << outputPrefix << "-reduced.png";
  }
  writePicture(comparison.difference, outputPrefix + "-diff.png");
  return testing::AssertionFailure() << comparison.differentPixels << " pixels differ from " << referencePath
                                     << "; see " << outputPrefix << "-reduced.png and " << outputPrefix
                                     << "-diff.png; if the change is meant, look at it and store it with "
                                     << kAcceptVariable << "=1";
}

testing::AssertionResult matchesReference(uikit::UIView& view, const std::string& name, double scale) {
  const uikit::UIImagePtr image = uikit::renderToImage(view, scale);
  // TempDir ends in a path separator, so the name is appended directly.
  return matchesReferenceAt(*image, std::string(TL_SCREEN_REFERENCES) + "/" + name + ".png",
                            testing::TempDir() + name, accepting());
}

testing::AssertionResult keyWindowMatchesReference(const std::string& name) {
  const auto window = uikit::UIApplication::sharedApplication().keyWindow();
  if (!window) return testing::AssertionFailure() << "no key window to draw for " << name;
  return matchesReference(*window, name);
}

testing::AssertionResult matchesReferenceWithout(uikit::UIView& view, const std::string& name,
                                                 const std::vector<uikit::UIViewPtr>& changing) {
  std::vector<bool> wasHidden;
  for (const auto& v : changing) {
    // A null entry still records a value, which keeps the indexes of both vectors in step for the
    // restore.
    wasHidden.push_back(v && v->isHidden());
    if (v) v->setHidden(true);
  }
  // The result is held back until the views have their earlier hidden state again, so a mismatch
  // restores them too.
  testing::AssertionResult result = matchesReference(view, name);
  for (size_t i = 0; i < changing.size(); ++i) {
    if (changing[i]) changing[i]->setHidden(wasHidden[i]);
  }
  return result;
}

// Walks the tree depth first, a parent before its subviews; a null root gives an empty list. A
// stopped spinner is left out, as its pixels hold still, but its subviews are searched all the
// same. The list has the form matchesReferenceWithout takes.
std::vector<uikit::UIViewPtr> spinnersIn(const uikit::UIViewPtr& root) {
  std::vector<uikit::UIViewPtr> found;
  if (!root) return found;
  if (const auto spinner = std::dynamic_pointer_cast<uikit::UIActivityIndicatorView>(root)) {
    if (spinner->isAnimating()) found.push_back(root);
  }
  for (const auto& child : root->subviews()) {
    for (auto& view : spinnersIn(child)) found.push_back(std::move(view));
  }
  return found;
}

}  // namespace screens
