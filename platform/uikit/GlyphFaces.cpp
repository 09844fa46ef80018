#include "platform/uikit/GlyphFaces.h"

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include "platform/uikit/FontFace.h"

namespace uikit {

GlyphFaces& GlyphFaces::shared() {
  // Lives for the process: cairo may keep scaled fonts of these faces cached.
  static GlyphFaces* faces = new GlyphFaces();
  return *faces;
}

GlyphFaces::GlyphFaces() {
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) == 0) library_ = library;
}

GlyphFaces::~GlyphFaces() = default;

void* GlyphFaces::ftFace(const std::string& path, bool bold) {
  const auto key = std::make_pair(path, bold);
  auto it = ftFaces_.find(key);
  if (it != ftFaces_.end()) return it->second;
  FT_Face face = nullptr;
  if (library_ && FT_New_Face(static_cast<FT_Library>(library_), path.c_str(), 0, &face) != 0) face = nullptr;
  ftFaces_.emplace(key, face);
  return face;
}

GlyphFaces::Glyph GlyphFaces::glyphFor(char32_t codePoint, bool bold) {
  const std::string path = FontFace::shared().fontPathFor(codePoint);
  if (path.empty()) return {};
  std::lock_guard<std::mutex> lock(mutex_);
  auto* face = static_cast<FT_Face>(ftFace(path, bold));
  if (!face) return {};
  const auto key = std::make_pair(path, bold);
  auto it = cairoFaces_.find(key);
  if (it == cairoFaces_.end()) {
    cairo_font_face_t* cairoFace = cairo_ft_font_face_create_for_ft_face(face, 0);
    if (bold) cairo_ft_font_face_set_synthesize(cairoFace, CAIRO_FT_SYNTHESIZE_BOLD);
    it = cairoFaces_.emplace(key, cairoFace).first;
  }
  return {it->second, FT_Get_Char_Index(face, codePoint)};
}

}  // namespace uikit
