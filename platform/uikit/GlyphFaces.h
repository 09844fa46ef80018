#pragma once
// Cairo faces for drawing text, made from the font files FontFace measures
// with: a shaped glyph (TextShaper.h) is drawn from the face it was shaped
// with, so a drawn glyph comes from the same file as its measured advance. Bold text uses cairo's
// synthetic emboldening of the same file, opened apart: cairo keeps one face
// per FreeType face, so sharing one would embolden the regular text too once
// anything bold had been drawn. A colour glyph of a bitmap face (emoji) is
// handed over as its picture at the face's one size, for the drawing code to
// scale to the font size. Internal to the drawing code.
//
// Thread safety: all members may be called from any thread (one mutex).

#include <map>
#include <mutex>
#include <string>
#include <utility>

namespace uikit {

class GlyphFaces {
 public:
  struct Glyph {
    void* face = nullptr;  // cairo_font_face_t, owned by GlyphFaces; null: no outline glyph
    unsigned long index = 0;
    // A colour glyph: its picture (cairo_surface_t, premultiplied ARGB,
    // owned by GlyphFaces), where it lies from the pen (left, and up from
    // the baseline) and the pixels per em it was made at.
    void* picture = nullptr;
    double left = 0;
    double top = 0;
    double pixelsPerEm = 0;
  };

  static GlyphFaces& shared();

  GlyphFaces(const GlyphFaces&) = delete;
  GlyphFaces& operator=(const GlyphFaces&) = delete;

  // Glyph `index` of FontFace's face `face`; neither face nor picture when
  // the face cannot be opened.
  Glyph glyphFor(int face, unsigned index, bool bold);

 private:
  GlyphFaces();
  ~GlyphFaces();
  void* ftFace(const std::string& path, bool bold);  // FT_Face, opened once for each
  Glyph colourGlyph(void* face, unsigned index);

  std::mutex mutex_;
  void* library_ = nullptr;                        // FT_Library
  std::map<std::pair<std::string, bool>, void*> ftFaces_;     // by file and boldness
  std::map<std::pair<std::string, bool>, void*> cairoFaces_;  // by file and boldness
  std::map<unsigned, Glyph> colourGlyphs_;                    // by glyph of the emoji face
};

}  // namespace uikit
