/*
 * Makes fonts from a name, size, bold flag and family, and takes their measurements from the
 * shared FontFace and TextShaper. Line metrics depend on the point size alone, while advances also
 * use the family.
 */
#include "platform/uikit/UIFont.h"

#include "platform/foundation/Unicode.h"
#include "platform/uikit/FontFace.h"
#include "platform/uikit/TextShaper.h"

namespace uikit {
namespace {
constexpr const char* kSystemFontName = ".SFUIText";
constexpr const char* kBoldSystemFontName = ".SFUIText-Semibold";
constexpr const char* kMonospacedFontName = ".SFUIMono";
constexpr const char* kBoldMonospacedFontName = ".SFUIMono-Semibold";
}  // namespace

UIFont::UIFont(std::string fontName, double pointSize, bool bold, FontFamily family)
    : fontName_(std::move(fontName)), pointSize_(pointSize), bold_(bold), family_(family) {}

std::shared_ptr<UIFont> UIFont::systemFontOfSize(double size) {
  return std::make_shared<UIFont>(kSystemFontName, size, false);
}
std::shared_ptr<UIFont> UIFont::boldSystemFontOfSize(double size) {
  return std::make_shared<UIFont>(kBoldSystemFontName, size, true);
}
// The name is kept as given; whatever it says, the font is marked not bold and belongs to the
// default System family.
std::shared_ptr<UIFont> UIFont::fontWithName(const std::string& name, double size) {
  return std::make_shared<UIFont>(name, size, false);
}
std::shared_ptr<UIFont> UIFont::monospacedSystemFontOfSize(double size, bool bold) {
  return std::make_shared<UIFont>(bold ? kBoldMonospacedFontName : kMonospacedFontName, size, bold,
                                  FontFamily::Monospace);
}

double UIFont::ascender() const { return FontFace::shared().ascender(pointSize_); }
double UIFont::descender() const { return FontFace::shared().descender(pointSize_); }
double UIFont::leading() const { return FontFace::shared().leading(pointSize_); }
// The descender is added because it is a positive distance: 15, 4 and 1 make a line of 20.
double UIFont::lineHeight() const { return ascender() + descender() + leading(); }
// Zero as the next code point means that nothing follows.
double UIFont::advance(char32_t codePoint) const { return advance(codePoint, 0); }
double UIFont::advance(char32_t codePoint, char32_t next) const {
  return FontFace::shared().advance(codePoint, next, pointSize_, family_);
}

double UIFont::advanceOfText(const std::string& text) const {
  // The shaper is given no point size, so its result is scaled here: 2.5 at 12 points becomes 30.
  return TextShaper::shared().advance(foundation::UTF16::fromUTF8(text), family_) * pointSize_;
}

}  // namespace uikit
