#pragma once
// The toolkit's typeface, read with FreeType from the fonts that
// scripts/setup installs, so text measures the same on every machine: a
// Latin face first, the CJK fallback face after it (the fallback has no
// Latin letters) and a colour emoji face; after these, the script faces
// (ScriptFaces.h) for the scripts those three lack (Thai, Devanagari and the
// rest). Each character takes the first face that has a glyph for it, except
// that an emoji shown as a picture takes the emoji face first (the Latin face
// draws some emoji as outlines): by default, or asked for by the variation
// selector U+FE0F after it (U+FE0E asks for text). A character no face has
// takes the Latin face, which draws it as its missing-glyph box. Characters
// that never show (variation selectors, joiners) take no face and no room.
// Metrics are unhinted design metrics scaled to the point size (one point is
// one pixel at 72 dpi); an emoji's advance is its bitmap's at the face's one
// size, scaled the same way. Line metrics are the largest of the Latin and
// CJK faces, so every line keeps the same height whatever script it holds;
// emoji fit within it.
// The monospaced family (FontFamily::Monospace) is the same chain led by a
// monospaced Latin face: a character that face lacks takes the chain's face
// for it, as in the system family. Its line metrics count in the largest.
//
// Thread safety: all members may be called from any thread (one mutex).

#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/uikit/FontFamily.h"
#include "platform/uikit/ScriptFaces.h"

namespace uikit {

class FontFace {
 public:
  static constexpr const char* kLatinFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  static constexpr const char* kFallbackFontPath = "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf";
  static constexpr const char* kEmojiFontPath = "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf";
  static constexpr const char* kMonospaceFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

  // The shared face chain; fonts that cannot be opened are skipped (a text
  // face missing is said: foundation::EnvironmentTrouble), and without any,
  // every character measures half an em.
  static FontFace& shared();

  FontFace(const FontFace&) = delete;
  FontFace& operator=(const FontFace&) = delete;

  // Horizontal advance of one Unicode code point at `pointSize`, followed
  // by `next` (0 at the end of the text), in `family`.
  double advance(char32_t codePoint, char32_t next, double pointSize, FontFamily family = FontFamily::System);
  double ascender(double pointSize) const { return ascenderEm_ * pointSize; }
  // Positive distance below the baseline.
  double descender(double pointSize) const { return descenderEm_ * pointSize; }
  double leading(double pointSize) const { return leadingEm_ * pointSize; }
  // The face that draws each code point of `codePoints` (followed by the
  // next one) in `family`, as an index into the chain; -1 for characters
  // that never show.
  std::vector<int> facesFor(const std::vector<char32_t>& codePoints, FontFamily family = FontFamily::System);
  // Whether face `face` has a glyph for `codePoint`.
  bool covers(int face, char32_t codePoint);
  // The font file of a face of the chain.
  std::string path(int face);
  // Reads every file of the chain into memory now (FontFiles), so no face
  // measured or drawn later opens a file: for a process that will soon be
  // allowed to open none.
  void openEveryFace();
  bool isEmojiFace(int face) const { return face >= 0 && face == emojiFace_; }
  // Advance in ems of a glyph of the emoji face, from its bitmap (the
  // face's own metrics round differently).
  double emojiAdvanceEm(unsigned glyph);

 private:
  FontFace(const std::vector<std::string>& textPaths, const std::string& emojiPath, const std::string& monospacePath);
  ~FontFace();

  // Opens the text face at `path` into the chain and counts its line
  // metrics; its index, or -1 when it cannot be opened.
  int addTextFace(const std::string& path);
  // Advance in ems; 0 for control characters and characters that never show.
  double advanceEm(char32_t codePoint, char32_t next, FontFamily family);
  // The face that draws `codePoint` followed by `next` in `family`, as an
  // index into the chain; -1 for characters that never show.
  int faceFor(char32_t codePoint, char32_t next, FontFamily family);
  // The face in the system family's order, -1 when none has it.
  int chainFaceFor(char32_t codePoint, char32_t next);
  // The FreeType face of a face of the chain, opened when first asked for;
  // null when it cannot be opened.
  void* ftFace(int face);

  std::mutex mutex_;
  void* library_ = nullptr;   // FT_Library
  std::vector<void*> faces_;  // FT_Face of the Latin, CJK, emoji and monospaced faces
  std::vector<std::string> paths_;  // the file of each of faces_
  int emojiFace_ = -1;              // index of the emoji face; -1 when it cannot be opened
  int monospaceFace_ = -1;          // index of the monospaced face; -1 when it cannot be opened
  bool hasTextFace_ = false;        // whether the Latin or the CJK face opened
  ScriptFaces scriptFaces_;         // the chain's faces from faces_.size() on
  std::unordered_map<int, void*> scriptFtFaces_;  // FT_Face of the script faces opened, by face
  double ascenderEm_ = 0.9;
  double descenderEm_ = 0.25;
  double leadingEm_ = 0;
  std::unordered_map<char32_t, double> advanceCache_;  // by code point, presentation and family
  std::unordered_map<char32_t, int> faceCache_;        // by code point, presentation and family
  std::unordered_map<unsigned, double> emojiAdvanceCache_;  // by glyph
};

}  // namespace uikit
