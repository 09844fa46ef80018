#pragma once
// The one typeface of the headless toolkit, read with FreeType from the CJK
// capable font that scripts/setup installs, so text measures the same on
// every machine. Metrics are unhinted design metrics scaled to the point size
// (one point is one pixel at 72 dpi), which keeps results independent of any
// rasteriser setting.
//
// Thread safety: all members may be called from any thread (one mutex).

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

namespace uikit {

class FontFace {
 public:
  static constexpr const char* kDefaultFontPath =
      "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf";

  // The shared face; a font that cannot be opened leaves a face that
  // measures every character with a fallback advance instead of failing.
  static FontFace& shared();

  FontFace(const FontFace&) = delete;
  FontFace& operator=(const FontFace&) = delete;

  // Horizontal advance of one Unicode code point at `pointSize`.
  double advance(char32_t codePoint, double pointSize);
  double ascender(double pointSize) const { return ascenderUnits_ * pointSize / unitsPerEm_; }
  // Positive distance below the baseline.
  double descender(double pointSize) const { return descenderUnits_ * pointSize / unitsPerEm_; }
  double leading(double pointSize) const { return lineGapUnits_ * pointSize / unitsPerEm_; }
  bool loaded() const { return face_ != nullptr; }

 private:
  explicit FontFace(const std::string& path);
  ~FontFace();

  // Advance in font units of a code point; 0 for control characters.
  long advanceUnits(char32_t codePoint);

  std::mutex mutex_;
  void* library_ = nullptr;  // FT_Library
  void* face_ = nullptr;     // FT_Face
  double unitsPerEm_ = 1000;
  double ascenderUnits_ = 880;
  double descenderUnits_ = 120;
  double lineGapUnits_ = 0;
  std::unordered_map<char32_t, long> advanceCache_;
};

}  // namespace uikit
