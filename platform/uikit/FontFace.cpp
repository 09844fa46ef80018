#include "platform/uikit/FontFace.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

#include <cmath>

namespace uikit {
namespace {
// Advance used when no font file could be opened: half an em.
constexpr long kFallbackAdvanceUnits = 500;
}  // namespace

FontFace& FontFace::shared() {
  static FontFace* face = new FontFace(kDefaultFontPath);
  return *face;
}

FontFace::FontFace(const std::string& path) {
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) return;
  library_ = library;
  FT_Face face = nullptr;
  if (FT_New_Face(library, path.c_str(), 0, &face) != 0) return;
  face_ = face;
  unitsPerEm_ = face->units_per_EM;
  ascenderUnits_ = face->ascender;
  descenderUnits_ = std::abs(face->descender);
  lineGapUnits_ = std::max<long>(0, face->height - face->ascender + face->descender);
}

FontFace::~FontFace() {
  if (face_) FT_Done_Face(static_cast<FT_Face>(face_));
  if (library_) FT_Done_FreeType(static_cast<FT_Library>(library_));
}

long FontFace::advanceUnits(char32_t codePoint) {
  if (codePoint < 0x20 || codePoint == 0x7f) return 0;
  if (!face_) return kFallbackAdvanceUnits;
  auto it = advanceCache_.find(codePoint);
  if (it != advanceCache_.end()) return it->second;
  FT_Face face = static_cast<FT_Face>(face_);
  FT_Fixed units = 0;
  const FT_UInt glyph = FT_Get_Char_Index(face, codePoint);
  if (FT_Get_Advance(face, glyph, FT_LOAD_NO_SCALE, &units) != 0) units = kFallbackAdvanceUnits;
  advanceCache_.emplace(codePoint, units);
  return units;
}

double FontFace::advance(char32_t codePoint, double pointSize) {
  std::lock_guard<std::mutex> lock(mutex_);
  return advanceUnits(codePoint) * pointSize / unitsPerEm_;
}

}  // namespace uikit
