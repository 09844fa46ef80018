#pragma once
// Cairo faces for drawing text, made from the font files FontFace measures
// with: for each character, the face FontFace picks for it, so a drawn glyph
// comes from the same file as its measured advance. Bold text uses cairo's
// synthetic emboldening of the same file, opened apart: cairo keeps one face
// per FreeType face, so sharing one would embolden the regular text too once
// anything bold had been drawn. Internal to the drawing code.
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
    void* face = nullptr;  // cairo_font_face_t, owned by GlyphFaces; null: nothing to draw
    unsigned long index = 0;
  };

  static GlyphFaces& shared();

  GlyphFaces(const GlyphFaces&) = delete;
  GlyphFaces& operator=(const GlyphFaces&) = delete;

  Glyph glyphFor(char32_t codePoint, bool bold);

 private:
  GlyphFaces();
  ~GlyphFaces();
  void* ftFace(const std::string& path, bool bold);  // FT_Face, opened once for each

  std::mutex mutex_;
  void* library_ = nullptr;                        // FT_Library
  std::map<std::pair<std::string, bool>, void*> ftFaces_;     // by file and boldness
  std::map<std::pair<std::string, bool>, void*> cairoFaces_;  // by file and boldness
};

}  // namespace uikit
