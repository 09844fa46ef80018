#include "platform/uikit/FontFace.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

#include <algorithm>
#include <cmath>

namespace uikit {
namespace {
// Advance of a character no face can draw (and of all text without fonts).
constexpr double kFallbackAdvanceEm = 0.5;
}  // namespace

FontFace& FontFace::shared() {
  static FontFace* face = new FontFace({kLatinFontPath, kFallbackFontPath});
  return *face;
}

FontFace::FontFace(const std::vector<std::string>& paths) {
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) return;
  library_ = library;
  for (const std::string& path : paths) {
    FT_Face face = nullptr;
    if (FT_New_Face(library, path.c_str(), 0, &face) != 0) continue;
    const double em = face->units_per_EM;
    const double ascender = face->ascender / em;
    const double descender = std::abs(face->descender) / em;
    const double leading = std::max<double>(0, face->height - face->ascender + face->descender) / em;
    if (faces_.empty()) {
      ascenderEm_ = ascender;
      descenderEm_ = descender;
      leadingEm_ = leading;
    } else {
      ascenderEm_ = std::max(ascenderEm_, ascender);
      descenderEm_ = std::max(descenderEm_, descender);
      leadingEm_ = std::max(leadingEm_, leading);
    }
    faces_.push_back(face);
    paths_.push_back(path);
  }
}

FontFace::~FontFace() {
  for (void* face : faces_) FT_Done_Face(static_cast<FT_Face>(face));
  if (library_) FT_Done_FreeType(static_cast<FT_Library>(library_));
}

double FontFace::advanceEm(char32_t codePoint) {
  if (codePoint < 0x20 || codePoint == 0x7f) return 0;
  auto it = advanceCache_.find(codePoint);
  if (it != advanceCache_.end()) return it->second;
  double em = kFallbackAdvanceEm;
  for (void* handle : faces_) {
    FT_Face face = static_cast<FT_Face>(handle);
    const FT_UInt glyph = FT_Get_Char_Index(face, codePoint);
    FT_Fixed units = 0;
    if (glyph != 0 && FT_Get_Advance(face, glyph, FT_LOAD_NO_SCALE, &units) == 0) {
      em = static_cast<double>(units) / face->units_per_EM;
      break;
    }
  }
  advanceCache_.emplace(codePoint, em);
  return em;
}

double FontFace::advance(char32_t codePoint, double pointSize) {
  std::lock_guard<std::mutex> lock(mutex_);
  return advanceEm(codePoint) * pointSize;
}

std::string FontFace::fontPathFor(char32_t codePoint) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (size_t i = 0; i < faces_.size(); ++i) {
    if (FT_Get_Char_Index(static_cast<FT_Face>(faces_[i]), codePoint) != 0) return paths_[i];
  }
  return {};
}

}  // namespace uikit
