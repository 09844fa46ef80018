#pragma once
// The faces for the scripts the toolkit's main faces lack (Thai, Devanagari,
// Ethiopic, Korean and the rest): every regular-weight file of the Noto
// families that scripts/setup installs, sans-serif designs first, then
// serif ones, then the rest, each group by name, so a character several
// files have takes the same file on every machine; last the first face of
// the Noto CJK collection, for the Hangul the CJK face lacks (its Han
// characters come after that face's, so Chinese keeps its look). Which file has which characters is
// read once, when a character first needs it (reading every file's
// character map takes a moment), and kept as ranges of code points;
// FontFace opens the files themselves as they are used (from their bytes in
// memory, FontFiles.h).
//
// Thread safety: none; FontFace calls it under its mutex.

#include <string>
#include <vector>

namespace uikit {

class ScriptFaces {
 public:
  static constexpr const char* kNotoFontFolder = "/usr/share/fonts/truetype/noto";
  static constexpr const char* kNotoCJKCollection = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";

  // The files of `folder`, then `collection`; none that cannot be read.
  explicit ScriptFaces(const std::string& folder = kNotoFontFolder, const std::string& collection = kNotoCJKCollection);

  ScriptFaces(const ScriptFaces&) = delete;
  ScriptFaces& operator=(const ScriptFaces&) = delete;

  // The first file with a glyph for `codePoint` in its first face, as an index into files();
  // -1 for none. `library` (FT_Library) reads the character maps.
  int fileFor(void* library, char32_t codePoint);
  const std::vector<std::string>& files() const { return files_; }

 private:
  struct Range {
    char32_t first;
    char32_t last;
  };
  void readCoverage(void* library);

  std::vector<std::string> files_;
  std::vector<std::vector<Range>> coverage_;  // of each file, ascending; read on first need
  bool coverageRead_ = false;
};

}  // namespace uikit
