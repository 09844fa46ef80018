/*
 * Lists font files in a fixed order of preference and finds the first that has a given character.
 * The constructor only collects paths; the first fileFor call with a library reads each file's
 * character map into sorted ranges, and later calls search those. An index into the ranges is also
 * an index into the files.
 */
#include "platform/uikit/ScriptFaces.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <tuple>

#include "platform/uikit/FontFiles.h"

namespace uikit {
namespace {

constexpr const char* kRegularSuffix = "-Regular.ttf";

// Sans-serif files first, then serif ones, then the rest (Kufi, Naskh,
// Looped and other designs of a script).
int designRank(const std::string& name) {
  if (name.rfind("NotoSans", 0) == 0) return 0;
  if (name.rfind("NotoSerif", 0) == 0) return 1;
  return 2;
}

bool isRegular(const std::string& name) {
  const std::string suffix = kRegularSuffix;
  return name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

ScriptFaces::ScriptFaces(const std::string& folder, const std::string& collection) {
  std::error_code error;
  std::vector<std::string> names;
  // With an error code, a folder that cannot be opened gives no entries instead of an exception.
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    const std::string name = entry.path().filename().string();
    if (isRegular(name)) names.push_back(name);
  }
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    // Directory order is unspecified, so the name settles ties within a rank.
    return std::make_tuple(designRank(a), a) < std::make_tuple(designRank(b), b);
  });
  for (const std::string& name : names) files_.push_back(folder + "/" + name);
  if (std::filesystem::is_regular_file(collection, error)) files_.push_back(collection);
}

void ScriptFaces::readCoverage(void* library) {
  // Set before reading, so the maps are read once even if some files fail to open.
  coverageRead_ = true;
  coverage_.resize(files_.size());
  for (size_t i = 0; i < files_.size(); ++i) {
    auto* face = static_cast<FT_Face>(newFontFace(library, files_[i]));
    // A file that does not open keeps its empty list, which holds the later indexes in step with
    // files_.
    if (!face) continue;
    std::vector<Range>& ranges = coverage_[i];
    FT_UInt glyph = 0;
    for (FT_ULong c = FT_Get_First_Char(face, &glyph); glyph != 0; c = FT_Get_Next_Char(face, c, &glyph)) {
      const auto codePoint = static_cast<char32_t>(c);
      // FreeType gives the characters in ascending order, so extending the last range is enough:
      // 0x41, 0x42, 0x43 and 0x61 become 0x41–0x43 and 0x61–0x61.
      if (!ranges.empty() && ranges.back().last + 1 == codePoint) {
        ranges.back().last = codePoint;
      } else {
        ranges.push_back({codePoint, codePoint});
      }
    }
    FT_Done_Face(face);
  }
}

int ScriptFaces::fileFor(void* library, char32_t codePoint) {
  // Without a library nothing is read and the answer is -1; a later call that has one can still
  // read the maps.
  if (!coverageRead_ && library) readCoverage(library);
  for (size_t i = 0; i < coverage_.size(); ++i) {
    const std::vector<Range>& ranges = coverage_[i];
    // Finds the first range starting after the character, so only the range before it can hold it.
    // With 0x41–0x5A and 0x61–0x7A, 0x5B leads back to the first, which ends too early.
    auto it = std::upper_bound(ranges.begin(), ranges.end(), codePoint,
                               [](char32_t c, const Range& range) { return c < range.first; });
    if (it != ranges.begin() && std::prev(it)->last >= codePoint) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace uikit
