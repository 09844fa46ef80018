/*
 * Turns a face number and glyph index into something cairo can draw: a font face with an index, or
 * a ready picture for a bitmap colour glyph. A request goes from the face's file path to a
 * FreeType face, then either to the picture cache or to the cairo face cache. The caches fill
 * under one mutex and drop nothing, so the pointers handed out stay valid.
 */
#include "platform/uikit/GlyphFaces.h"

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstring>

#include "platform/uikit/FontFace.h"
#include "platform/uikit/FontFiles.h"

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
  void* face = newFontFace(library_, path);
  // A null face is stored too, so a file that failed to open is not tried again.
  ftFaces_.emplace(key, face);
  return face;
}

GlyphFaces::Glyph GlyphFaces::colourGlyph(void* handle, unsigned index) {
  // The key is the glyph index alone, which suffices while a single bitmap colour face is in use.
  auto it = colourGlyphs_.find(index);
  if (it != colourGlyphs_.end()) return it->second;
  Glyph glyph;
  auto* face = static_cast<FT_Face>(handle);
  // FreeType hands colour bitmaps over as premultiplied BGRA, which is
  // cairo's ARGB32 in memory on this (little-endian) machine.
  if (face->num_fixed_sizes > 0 && FT_Select_Size(face, 0) == 0 &&
      FT_Load_Glyph(face, index, FT_LOAD_COLOR) == 0 &&
      face->glyph->bitmap.pixel_mode == FT_PIXEL_MODE_BGRA && face->glyph->bitmap.width > 0) {
    const FT_Bitmap& bitmap = face->glyph->bitmap;
    cairo_surface_t* picture =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(bitmap.width), static_cast<int>(bitmap.rows));
    unsigned char* pixels = cairo_image_surface_get_data(picture);
    const int stride = cairo_image_surface_get_stride(picture);
    for (unsigned row = 0; row < bitmap.rows; ++row) {
      // Rows are copied singly because the two strides may differ; a row 10 pixels wide takes 40
      // bytes.
      std::memcpy(pixels + row * stride, bitmap.buffer + static_cast<long>(row) * bitmap.pitch, bitmap.width * 4);
    }
    cairo_surface_mark_dirty(picture);
    glyph.picture = picture;
    glyph.left = face->glyph->bitmap_left;
    glyph.top = face->glyph->bitmap_top;
    glyph.pixelsPerEm = face->size->metrics.y_ppem;
  }
  // A glyph that failed to load is remembered as empty.
  colourGlyphs_.emplace(index, glyph);
  return glyph;
}

GlyphFaces::Glyph GlyphFaces::glyphFor(int faceIndex, unsigned index, bool bold) {
  // Asked before locking, so this mutex is not held during the call into FontFace.
  const std::string path = FontFace::shared().path(faceIndex);
  std::lock_guard<std::mutex> lock(mutex_);
  // The regular face is tested first even for bold, so bold emoji share the regular pictures.
  auto* face = static_cast<FT_Face>(ftFace(path, false));
  if (face && FT_HAS_COLOR(face) && !FT_IS_SCALABLE(face)) return colourGlyph(face, index);
  face = static_cast<FT_Face>(ftFace(path, bold));
  if (!face) return {};
  const auto key = std::make_pair(path, bold);
  auto it = cairoFaces_.find(key);
  if (it == cairoFaces_.end()) {
    cairo_font_face_t* cairoFace = cairo_ft_font_face_create_for_ft_face(face, 0);
    if (bold) cairo_ft_font_face_set_synthesize(cairoFace, CAIRO_FT_SYNTHESIZE_BOLD);
    it = cairoFaces_.emplace(key, cairoFace).first;
  }
  return {it->second, index};
}

}  // namespace uikit
