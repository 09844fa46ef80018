/*
 * Chooses a font face for each character and measures its advance in ems, with FreeType for glyphs
 * and ICU for character properties. The constructor opens the text faces, then emoji, then
 * monospace; positions in faces_ are the face numbers handed out, and numbers from faces_.size()
 * upwards stand for script files opened on first use. faceFor picks a number, ftFace turns it into
 * a FreeType face and advanceEm measures with it. Entry points such as facesFor and advance take
 * mutex_, which these helpers expect to be held already, since they share caches and faces.
 */
#include "platform/uikit/FontFace.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

#include <unicode/uchar.h>

#include <algorithm>
#include <cmath>

#include "platform/foundation/EnvironmentTrouble.h"
#include "platform/uikit/FontFiles.h"

namespace uikit {
namespace {
// Advance of a character no face can draw (and of all text without fonts).
constexpr double kFallbackAdvanceEm = 0.5;
// The variation selectors that ask for the character before them as a
// picture (emoji) or as text.
constexpr char32_t kEmojiSelector = 0xFE0F;
constexpr char32_t kTextSelector = 0xFE0E;
// Code points end below this; the advance cache keys a character shown as a
// picture apart from it shown as text.
constexpr char32_t kCodePointLimit = 0x110000;

bool asPicture(char32_t codePoint, char32_t next) {
  // A selector outranks the character's own default: U+2764 alone is text but becomes a picture
  // before U+FE0F, while U+1F600 is a picture unless U+FE0E follows.
  if (next == kEmojiSelector) return true;
  if (next == kTextSelector) return false;
  return u_hasBinaryProperty(static_cast<UChar32>(codePoint), UCHAR_EMOJI_PRESENTATION);
}

// The cache key of a character, apart for its two presentations and for
// each family.
char32_t cacheKey(char32_t codePoint, char32_t next, FontFamily family) {
  const char32_t presentation = asPicture(codePoint, next) ? kCodePointLimit : 0;
  const char32_t familyPart = family == FontFamily::Monospace ? 2 * kCodePointLimit : 0;
  // The offsets give four ranges that cannot overlap: U+2764 as a picture is 0x112764, and
  // monospaced text 'A' is 0x220041.
  return codePoint + presentation + familyPart;
}

// The face whose missing-glyph box (its glyph 0) draws a character no face
// has: the Latin one, the first of the chain.
constexpr int kMissingGlyphFace = 0;

bool isControl(char32_t codePoint) { return codePoint < 0x20 || codePoint == 0x7f; }

bool hasGlyph(void* face, char32_t codePoint) { return FT_Get_Char_Index(static_cast<FT_Face>(face), codePoint) != 0; }

// Advance in ems of a glyph of a face that has only bitmaps (the colour
// emoji face has one size): its advance at that size over the size's ems.
double bitmapAdvanceEm(FT_Face face, FT_UInt glyph) {
  // The order matters: the strike must be selected before its y_ppem can be read or a glyph loaded
  // at that size.
  if (face->num_fixed_sizes == 0 || FT_Select_Size(face, 0) != 0 || face->size->metrics.y_ppem == 0 ||
      FT_Load_Glyph(face, glyph, FT_LOAD_COLOR) != 0) {
    return kFallbackAdvanceEm;
  }
  // The advance is in 64ths of a pixel: 8704 is 136 pixels, which at 109 pixels per em gives about
  // 1.25 em.
  return face->glyph->advance.x / 64.0 / face->size->metrics.y_ppem;
}
}  // namespace

FontFace& FontFace::shared() {
  // Made on the first call and never deleted, so it stays usable by code that runs during exit.
  static FontFace* face = new FontFace({kLatinFontPath, kFallbackFontPath}, kEmojiFontPath, kMonospaceFontPath);
  return *face;
}

FontFace::FontFace(const std::vector<std::string>& textPaths, const std::string& emojiPath,
                   const std::string& monospacePath) {
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) return;
  library_ = library;
  for (const std::string& path : textPaths) {
    if (addTextFace(path) < 0) {
      foundation::EnvironmentTrouble::say(foundation::Trouble::TextNotDrawn, path, "it cannot be opened");
    }
  }
  // Taken before the emoji and monospace faces join the list, so true means that face 0 is a text
  // face and can supply the missing-glyph box.
  hasTextFace_ = !faces_.empty();
  if (void* emoji = newFontFace(library, emojiPath)) {
    emojiFace_ = static_cast<int>(faces_.size());
    faces_.push_back(emoji);
    paths_.push_back(emojiPath);
  }
  // If this is -1, monospace requests go through the ordinary chain.
  monospaceFace_ = addTextFace(monospacePath);
}

int FontFace::addTextFace(const std::string& path) {
  auto* face = static_cast<FT_Face>(newFontFace(library_, path));
  if (!face) return -1;
  const double em = face->units_per_EM;
  const double ascender = face->ascender / em;
  const double descender = std::abs(face->descender) / em;
  // FreeType's descender is negative below the baseline, so adding it subtracts the depth: height
  // 2500, ascender 1900 and descender -500 leave 100 units, or 0.05 em at 2000 units per em.
  const double leading = std::max<double>(0, face->height - face->ascender + face->descender) / em;
  if (faces_.empty()) {
    ascenderEm_ = ascender;
    descenderEm_ = descender;
    leadingEm_ = leading;
  } else {
    // The line metrics cover the tallest of the text and monospace faces; the emoji face is added
    // without passing here and does not affect them.
    ascenderEm_ = std::max(ascenderEm_, ascender);
    descenderEm_ = std::max(descenderEm_, descender);
    leadingEm_ = std::max(leadingEm_, leading);
  }
  faces_.push_back(face);
  paths_.push_back(path);
  return static_cast<int>(faces_.size()) - 1;
}

FontFace::~FontFace() {
  // Faces go before the library, because FT_Done_FreeType also destroys any faces it still owns.
  for (void* face : faces_) FT_Done_Face(static_cast<FT_Face>(face));
  for (auto& [index, face] : scriptFtFaces_) {
    if (face) FT_Done_Face(static_cast<FT_Face>(face));
  }
  if (library_) FT_Done_FreeType(static_cast<FT_Library>(library_));
}

int FontFace::chainFaceFor(char32_t codePoint, char32_t next) {
  if (emojiFace_ >= 0 && asPicture(codePoint, next) && hasGlyph(faces_[emojiFace_], codePoint)) return emojiFace_;
  for (size_t i = 0; i < faces_.size(); ++i) {
    // The monospace face is skipped so that ordinary text never falls back to it; the emoji face
    // still takes part, after the text faces.
    if (static_cast<int>(i) != monospaceFace_ && hasGlyph(faces_[i], codePoint)) return static_cast<int>(i);
  }
  const int file = scriptFaces_.fileFor(library_, codePoint);
  // Script file 0 gets the number just past faces_, so faces_ must not grow once numbers have been
  // cached or handed out.
  return file >= 0 ? static_cast<int>(faces_.size()) + file : -1;
}

int FontFace::faceFor(char32_t codePoint, char32_t next, FontFamily family) {
  const char32_t key = cacheKey(codePoint, next, family);
  auto it = faceCache_.find(key);
  if (it != faceCache_.end()) return it->second;
  int found = -1;
  if (!isControl(codePoint) && !u_hasBinaryProperty(static_cast<UChar32>(codePoint), UCHAR_DEFAULT_IGNORABLE_CODE_POINT)) {
    const bool monospaced = family == FontFamily::Monospace && monospaceFace_ >= 0;
    if (monospaced && !asPicture(codePoint, next) && hasGlyph(faces_[monospaceFace_], codePoint)) {
      found = monospaceFace_;
    } else {
      found = chainFaceFor(codePoint, next);
    }
    // Only visible characters reach this fallback; controls and default-ignorable characters keep
    // -1 and so draw no box.
    if (found < 0 && hasTextFace_) found = monospaced ? monospaceFace_ : kMissingGlyphFace;
  }
  faceCache_.emplace(key, found);
  return found;
}

void* FontFace::ftFace(int face) {
  if (face < static_cast<int>(faces_.size())) return faces_[static_cast<size_t>(face)];
  auto it = scriptFtFaces_.find(face);
  if (it != scriptFtFaces_.end()) return it->second;
  void* opened = newFontFace(library_, scriptFaces_.files()[static_cast<size_t>(face) - faces_.size()]);
  // A failed open is stored as null too, so the file is not tried again; covers then answers false
  // and advanceEm keeps the half-em fallback.
  scriptFtFaces_.emplace(face, opened);
  return opened;
}

bool FontFace::covers(int face, char32_t codePoint) {
  std::lock_guard<std::mutex> lock(mutex_);
  void* opened = face >= 0 ? ftFace(face) : nullptr;
  return opened && hasGlyph(opened, codePoint);
}

void FontFace::openEveryFace() {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const std::string& file : paths_) FontFiles::shared().bytes(file);
  for (const std::string& file : scriptFaces_.files()) FontFiles::shared().bytes(file);
}

std::string FontFace::path(int face) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (face < static_cast<int>(faces_.size())) return paths_[static_cast<size_t>(face)];
  return scriptFaces_.files()[static_cast<size_t>(face) - faces_.size()];
}

std::vector<int> FontFace::facesFor(const std::vector<char32_t>& codePoints, FontFamily family) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<int> faces(codePoints.size());
  for (size_t i = 0; i < codePoints.size(); ++i) {
    // Each character is judged with its successor, and 0 after the last means no selector. A
    // selector itself is default-ignorable and gets -1.
    faces[i] = faceFor(codePoints[i], i + 1 < codePoints.size() ? codePoints[i + 1] : 0, family);
  }
  return faces;
}

double FontFace::emojiAdvanceEm(unsigned glyph) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Keyed by glyph index rather than code point, hence a cache separate from advanceCache_.
  auto it = emojiAdvanceCache_.find(glyph);
  if (it != emojiAdvanceCache_.end()) return it->second;
  const double em = emojiFace_ < 0 ? kFallbackAdvanceEm : bitmapAdvanceEm(static_cast<FT_Face>(faces_[emojiFace_]), glyph);
  emojiAdvanceCache_.emplace(glyph, em);
  return em;
}

double FontFace::advanceEm(char32_t codePoint, char32_t next, FontFamily family) {
  if (isControl(codePoint)) return 0;
  const char32_t key = cacheKey(codePoint, next, family);
  auto it = advanceCache_.find(key);
  if (it != advanceCache_.end()) return it->second;
  double em = kFallbackAdvanceEm;
  const int index = faceFor(codePoint, next, family);
  if (index < 0) {
    // Without a face, an ignorable character such as a joiner takes no width, while a visible one
    // keeps the half em.
    if (u_hasBinaryProperty(static_cast<UChar32>(codePoint), UCHAR_DEFAULT_IGNORABLE_CODE_POINT)) em = 0;
  } else if (FT_Face face = static_cast<FT_Face>(ftFace(index))) {
    // For a character no face has, this is glyph 0, so the width measured is that of the
    // missing-glyph box.
    const FT_UInt glyph = FT_Get_Char_Index(face, codePoint);
    FT_Fixed units = 0;
    if (!FT_IS_SCALABLE(face)) {
      em = bitmapAdvanceEm(face, glyph);
    } else if (FT_Get_Advance(face, glyph, FT_LOAD_NO_SCALE, &units) == 0) {
      // FT_LOAD_NO_SCALE gives font units, independent of any selected size: 1024 of 2048 units is
      // 0.5 em, which advance turns into 8.5 at 17 points.
      em = static_cast<double>(units) / face->units_per_EM;
    }
  }
  advanceCache_.emplace(key, em);
  return em;
}

double FontFace::advance(char32_t codePoint, char32_t next, double pointSize, FontFamily family) {
  std::lock_guard<std::mutex> lock(mutex_);
  return advanceEm(codePoint, next, family) * pointSize;
}

}  // namespace uikit
