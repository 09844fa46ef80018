#include "platform/uikit/TextShaper.h"

#include <hb.h>
#include <unicode/uchar.h>

#include <algorithm>

#include "platform/uikit/BidiLevels.h"
#include "platform/uikit/FontFace.h"
#include "platform/uikit/FontFiles.h"
#include "platform/uikit/ScriptRuns.h"

namespace uikit {
namespace {

// Features a left-to-right run of a text face is shaped without (see the header).
constexpr hb_feature_t kPlainFeatures[] = {
    {HB_TAG('k', 'e', 'r', 'n'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END},
    {HB_TAG('l', 'i', 'g', 'a'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END},
    {HB_TAG('c', 'l', 'i', 'g'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END},
};
// The paragraph's code points with the UTF-16 index of each (and of its end).
struct CodePoints {
  std::vector<char32_t> points;
  std::vector<uint64_t> units;
};

CodePoints decode(const std::u16string& s) {
  CodePoints cps;
  for (uint64_t i = 0; i < s.size();) {
    const char16_t c = s[i];
    cps.units.push_back(i);
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      cps.points.push_back(0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (s[i + 1] - 0xDC00));
      i += 2;
    } else {
      cps.points.push_back(c);
      i += 1;
    }
  }
  cps.units.push_back(s.size());
  return cps;
}

bool isControl(char32_t cp) { return cp < 0x20 || cp == 0x7f; }

// Characters that belong to the character before them: marks, joiners,
// variation selectors, tags, skin tones.
bool followsItsBase(char32_t cp) {
  const auto c = static_cast<UChar32>(cp);
  return (U_GET_GC_MASK(c) & U_GC_M_MASK) != 0 || u_hasBinaryProperty(c, UCHAR_DEFAULT_IGNORABLE_CODE_POINT) ||
         u_hasBinaryProperty(c, UCHAR_EMOJI_MODIFIER);
}

// Whether the character at `i` is shaped with the one before it: it belongs
// to it and that one's face has it (or it never shows alone).
bool joinsItsBase(const std::vector<char32_t>& points, const std::vector<int>& faces, size_t i) {
  if (i == 0 || faces[i - 1] < 0 || !followsItsBase(points[i])) return false;
  return faces[i] < 0 || faces[i] == faces[i - 1] || FontFace::shared().covers(faces[i - 1], points[i]);
}

// The face of each code point: FontFace's choice in `family`, except that a
// character belonging to the one before it is shaped in that one's face.
std::vector<int> facesOf(const std::vector<char32_t>& points, FontFamily family) {
  std::vector<int> faces = FontFace::shared().facesFor(points, family);
  for (size_t i = 0; i < points.size(); ++i) {
    if (isControl(points[i])) {
      faces[i] = -1;
    } else if (joinsItsBase(points, faces, i)) {
      faces[i] = faces[i - 1];
    }
  }
  return faces;
}

// A run of one face, one level and one script, code points [start, stop).
struct Run {
  size_t start;
  size_t stop;
  int face;
  uint8_t level;
  int script;
};

// Sets the buffer's script and the language most likely written in it, so
// each script is shaped by its own rules.
void setScript(hb_buffer_t* buffer, int script) {
  hb_buffer_set_script(buffer, hb_script_from_string(scriptCode(script).c_str(), -1));
  const std::string language = likelyLanguage(script);
  if (!language.empty()) hb_buffer_set_language(buffer, hb_language_from_string(language.c_str(), -1));
}

// Code points the shaper could not draw: a cluster each, measured alone.
void appendUnshaped(const CodePoints& cps, const Run& run, FontFamily family, ShapedText& out) {
  for (size_t i = run.start; i < run.stop; ++i) {
    const char32_t next = i + 1 < cps.points.size() ? cps.points[i + 1] : 0;
    ShapedCluster cluster;
    cluster.index = cps.units[i];
    cluster.units = cps.units[i + 1] - cps.units[i];
    cluster.first = cps.points[i];
    cluster.advance = isControl(cps.points[i]) ? 0 : FontFace::shared().advance(cps.points[i], next, 1, family);
    cluster.level = run.level;
    cluster.glyph = static_cast<uint32_t>(out.glyphs.size());
    out.clusters.push_back(cluster);
  }
}

// The glyphs of one cluster, [from, to) of the shaped buffer, left to right.
struct GlyphGroup {
  uint32_t cluster;  // its first code point
  unsigned from;
  unsigned to;
};

std::vector<GlyphGroup> groupsOf(const hb_glyph_info_t* infos, unsigned count, bool rightToLeft) {
  std::vector<GlyphGroup> groups;
  for (unsigned g = 0; g < count; ++g) {
    if (groups.empty() || groups.back().cluster != infos[g].cluster) {
      groups.push_back({infos[g].cluster, g, g + 1});
    } else {
      groups.back().to = g + 1;
    }
  }
  // Logical order: a right-to-left buffer holds its clusters last first.
  if (rightToLeft) std::reverse(groups.begin(), groups.end());
  return groups;
}

// Appends the shaped buffer of `run` as clusters in logical order.
void appendShaped(hb_buffer_t* buffer, double unitsPerEm, const CodePoints& cps, const Run& run, ShapedText& out) {
  unsigned count = 0;
  const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
  const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
  const bool emoji = FontFace::shared().isEmojiFace(run.face);
  const std::vector<GlyphGroup> groups = groupsOf(infos, count, (run.level & 1) != 0);
  for (size_t k = 0; k < groups.size(); ++k) {
    const GlyphGroup& group = groups[k];
    const size_t stop = k + 1 < groups.size() ? groups[k + 1].cluster : run.stop;
    ShapedCluster cluster;
    cluster.index = cps.units[group.cluster];
    cluster.units = cps.units[stop] - cluster.index;
    cluster.first = cps.points[group.cluster];
    cluster.level = run.level;
    cluster.glyph = static_cast<uint32_t>(out.glyphs.size());
    double pen = 0;
    for (unsigned g = group.from; g < group.to; ++g) {
      const hb_glyph_position_t& p = positions[g];
      double advance = p.x_advance / unitsPerEm;
      if (emoji && p.x_advance != 0) advance = FontFace::shared().emojiAdvanceEm(infos[g].codepoint);
      out.glyphs.push_back({run.face, infos[g].codepoint, pen + p.x_offset / unitsPerEm, p.y_offset / unitsPerEm});
      pen += advance;
    }
    cluster.advance = pen;
    cluster.glyphCount = static_cast<uint32_t>(out.glyphs.size()) - cluster.glyph;
    out.clusters.push_back(cluster);
  }
}

}  // namespace

TextShaper& TextShaper::shared() {
  static TextShaper* shaper = new TextShaper();
  return *shaper;
}

TextShaper::~TextShaper() {
  for (auto& [face, font] : fonts_) hb_font_destroy(static_cast<hb_font_t*>(font));
}

void* TextShaper::fontOf(int face) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = fonts_.find(face);
  if (it != fonts_.end()) return it->second;
  const FontFiles::Bytes bytes = FontFiles::shared().bytes(FontFace::shared().path(face));
  hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(bytes.data), static_cast<unsigned>(bytes.size),
                                   HB_MEMORY_MODE_READONLY, nullptr, nullptr);
  hb_face_t* hbFace = hb_face_create(blob, 0);
  hb_font_t* font = hb_font_create(hbFace);
  // Positions in font units, turned into ems by the face's units per em.
  const auto upem = static_cast<int>(hb_face_get_upem(hbFace));
  hb_font_set_scale(font, upem, upem);
  hb_face_destroy(hbFace);
  hb_blob_destroy(blob);
  fonts_.emplace(face, font);
  return font;
}

ShapedText TextShaper::shapeParagraph(const std::u16string& paragraph, FontFamily family) {
  const CodePoints cps = decode(paragraph);
  ShapedText out;
  const BidiParagraph bidi = bidiParagraph(cps.points, BidiDirection::Natural);
  const std::vector<uint8_t>& levels = bidi.levels;
  out.rightToLeft = bidi.rightToLeft;
  const std::vector<int> faces = facesOf(cps.points, family);
  const std::vector<int> scripts = scriptsOf(cps.points);
  hb_buffer_t* buffer = hb_buffer_create();
  for (size_t start = 0; start < cps.points.size();) {
    size_t stop = start + 1;
    while (stop < cps.points.size() && faces[stop] == faces[start] && levels[stop] == levels[start] &&
           scripts[stop] == scripts[start]) {
      ++stop;
    }
    const Run run{start, stop, faces[start], levels[start], scripts[start]};
    if (run.face < 0) {
      appendUnshaped(cps, run, family, out);
    } else {
      auto* font = static_cast<hb_font_t*>(fontOf(run.face));
      hb_buffer_clear_contents(buffer);
      hb_buffer_add_codepoints(buffer, reinterpret_cast<const uint32_t*>(cps.points.data()),
                               static_cast<int>(cps.points.size()), static_cast<unsigned>(start),
                               static_cast<int>(stop - start));
      hb_buffer_set_direction(buffer, (run.level & 1) != 0 ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
      setScript(buffer, run.script);
      hb_buffer_guess_segment_properties(buffer);
      const bool plain = (run.level & 1) == 0 && !FontFace::shared().isEmojiFace(run.face);
      hb_shape(font, buffer, plain ? kPlainFeatures : nullptr, plain ? std::size(kPlainFeatures) : 0);
      int upem = 0;
      hb_font_get_scale(font, &upem, nullptr);
      appendShaped(buffer, upem > 0 ? upem : 1, cps, run, out);
    }
    start = stop;
  }
  hb_buffer_destroy(buffer);
  const std::vector<bool> breaks = lineBreaker_.opportunities(paragraph);
  for (ShapedCluster& cluster : out.clusters) cluster.breakBefore = breaks[cluster.index];
  return out;
}

uint64_t TextShaper::shapedEnd(const std::u16string& text, uint64_t begin, uint64_t end) {
  if (end - begin <= kMostShapedUnits) return end;
  uint64_t stop = begin + kMostShapedUnits;
  if (text[stop - 1] >= 0xD800 && text[stop - 1] <= 0xDBFF) --stop;
  return stop;
}

double TextShaper::advance(const std::u16string& text, FontFamily family) {
  double ems = 0;
  for (uint64_t begin = 0; begin < text.size();) {
    const uint64_t end = shapedEnd(text, begin, text.size());
    for (const ShapedCluster& cluster : shape(text, begin, end, family)->clusters) ems += cluster.advance;
    begin = end;
  }
  return ems;
}

std::shared_ptr<const ShapedText> TextShaper::shape(const std::u16string& text, uint64_t begin, uint64_t end,
                                                    FontFamily family) {
  std::u16string paragraph = text.substr(begin, shapedEnd(text, begin, end) - begin);
  auto& cache = cache_[static_cast<size_t>(family)];
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = cache.find(paragraph);
    if (it != cache.end()) return it->second;
  }
  auto shaped = std::make_shared<const ShapedText>(shapeParagraph(paragraph, family));
  std::lock_guard<std::mutex> lock(mutex_);
  if (cachedUnits_ + paragraph.size() > kMostCachedUnits) {
    for (auto& each : cache_) each.clear();
    cachedUnits_ = 0;
  }
  cachedUnits_ += paragraph.size();
  cache.emplace(std::move(paragraph), shaped);
  return shaped;
}

}  // namespace uikit
