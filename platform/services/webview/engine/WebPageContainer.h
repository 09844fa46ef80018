#pragma once
// WebPageContainer: what litehtml asks of the platform while it lays out
// and draws one page. Text takes the toolkit's typeface (through UIFont), its
// monospaced family where the font-family list names a monospaced family first: a
// word measures as the toolkit shapes and draws it, so what litehtml
// measures is what is drawn; italics are drawn slanted. Lines break where
// the toolkit's text may (LineBreaker.h), so closing punctuation never
// starts one. A word is drawn
// in the direction its own letters give, or, where its line orders it
// otherwise (WebPageLineOrder), in the runs and directions its line gives
// it, each run's characters all in its direction. Drawing goes to a
// CGContext (cairo), handed to litehtml as its drawing handle. The page's
// pictures are asked of whoever fetches them (http and https only), at most
// WebPageLimits::kMostPictures of them, and arrive decoded, up to
// WebPageLimits::kMostPictureBytes of bitmaps; a picture that fails or is
// left out keeps its box empty. Style
// sheets the page links to are not fetched; its own <style> rules apply.
// Pictures, background tiles and geometry stay within WebPageLimits. The
// elements litehtml builds come from WebPageHtmlElements (the kinds the
// HTML standard draws by more than a style sheet says, table spans kept
// within their limit) and WebPageMargins (blocks whose margins collapse).
//
// Thread safety: one thread (the page engine's).

#include <litehtml.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/uikit/Geometry.h"
#include "platform/uikit/LineBreaker.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIImage.h"

namespace uikit {
class CGContext;
}

namespace services {

struct WebPageGradient;

// A run of a word's letters that show in one direction: bytes [begin, end)
// of the word, drawn `x` points right of the word's left edge, every
// character in that direction (the last one leftmost when right to left,
// as the algorithm shows an override's run).
struct WebPageWordRun {
  std::size_t begin = 0;
  std::size_t end = 0;
  double x = 0;
  bool rightToLeft = false;
};

// A word of a line that runs right to left somewhere, as its line orders it.
struct WebPageOrderedWord {
  std::string text;
  std::vector<WebPageWordRun> runs;
};

// The ordered words of a page, by where litehtml draws each (its top left
// in the page) and its text: a word of direction controls alone, which has
// no width, may stand where the next word does.
using WebPageOrderedWords = std::map<std::tuple<int, int, std::string>, WebPageOrderedWord>;

class WebPageContainer final : public litehtml::document_container {
 public:
  // CSS pixels per point of type: 96 to 72.
  static constexpr double kPixelsPerPoint = 96.0 / 72.0;
  static constexpr int kDefaultFontSize = 16;
  // Text in a smaller font takes no room and shows nothing, as a browser
  // shows a size of 0 (litehtml keeps sizes in whole pixels and takes 0
  // for its default, so a page's 0 reaches here as 1).
  static constexpr int kLeastShownFontSize = 2;
  // The typeface's x-height in ems (DejaVu Sans).
  static constexpr double kXHeightEm = 0.55;

  // Asked once for each picture the page shows (its resolved address).
  using PictureRequest = std::function<void(const std::string& url)>;

  WebPageContainer(std::string baseURL, PictureRequest requestPicture);
  ~WebPageContainer();
  WebPageContainer(const WebPageContainer&) = delete;
  WebPageContainer& operator=(const WebPageContainer&) = delete;

  // The room the page is laid out in (the view's size).
  void setViewport(uikit::CGSize size) { viewport_ = size; }
  // Where the view is scrolled to while the page draws: litehtml draws
  // each fixed box at the top left of the client rectangle, which lies
  // there then and at the page's top left while the page is laid out.
  void setScrollOffset(uikit::CGPoint offset) { scrollOffset_ = offset; }
  // `reference` resolved against the page's address (or its <base>).
  std::string resolve(const std::string& reference) const;
  // The address a link's href names from the page (resolveWebLink).
  std::string resolveLink(const std::string& href) const;
  // A picture asked for has come; true when the page shows it (so lays out
  // anew), false when it was not asked for, came already or is past the
  // pictures' memory.
  bool pictureArrived(const std::string& url, const uikit::UIImagePtr& image);
  // The words of the page as laid out last that are drawn in their lines'
  // order (WebPageLineOrder); every other word is drawn as the toolkit
  // orders it alone.
  void setOrderedWords(WebPageOrderedWords words) { orderedWords_ = std::move(words); }
  // Counts the page's layouts: what an element measured in one holds
  // until the next begins (WebPageFlex).
  void beginLayoutPass() { ++layoutPass_; }
  int layoutPass() const { return layoutPass_; }

  // `value` as litehtml's integer pixels, clamped to WebPageLimits::kMostPixels.
  static int pixelsOf(double value);
  static litehtml::uint_ptr handleOf(uikit::CGContext& context) {
    return reinterpret_cast<litehtml::uint_ptr>(&context);
  }

  // litehtml::document_container
  litehtml::uint_ptr create_font(const litehtml::tchar_t* faceName, int size, int weight, litehtml::font_style italic,
                                 unsigned int decoration, litehtml::font_metrics* fm) override;
  void delete_font(litehtml::uint_ptr hFont) override;
  int text_width(const litehtml::tchar_t* text, litehtml::uint_ptr hFont) override;
  void draw_text(litehtml::uint_ptr hdc, const litehtml::tchar_t* text, litehtml::uint_ptr hFont,
                 litehtml::web_color color, const litehtml::position& pos) override;
  int pt_to_px(int pt) const override;
  int get_default_font_size() const override { return kDefaultFontSize; }
  const litehtml::tchar_t* get_default_font_name() const override { return "sans-serif"; }
  void draw_list_marker(litehtml::uint_ptr hdc, const litehtml::list_marker& marker) override;
  void load_image(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl, bool redraw_on_ready) override;
  void get_image_size(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl, litehtml::size& sz) override;
  void draw_background(litehtml::uint_ptr hdc, const litehtml::background_paint& bg) override;
  void draw_borders(litehtml::uint_ptr hdc, const litehtml::borders& borders, const litehtml::position& draw_pos,
                    bool root) override;
  void set_caption(const litehtml::tchar_t*) override {}
  void set_base_url(const litehtml::tchar_t* base_url) override;
  void link(const std::shared_ptr<litehtml::document>&, const litehtml::element::ptr&) override {}
  void on_anchor_click(const litehtml::tchar_t*, const litehtml::element::ptr&) override {}
  void set_cursor(const litehtml::tchar_t*) override {}
  void transform_text(litehtml::tstring& text, litehtml::text_transform tt) override;
  void import_css(litehtml::tstring&, const litehtml::tstring&, litehtml::tstring&) override {}
  void set_clip(const litehtml::position& pos, const litehtml::border_radiuses& bdr_radius, bool valid_x,
                bool valid_y) override;
  void del_clip() override;
  void get_client_rect(litehtml::position& client) const override;
  std::shared_ptr<litehtml::element> create_element(const litehtml::tchar_t* tag_name, const litehtml::string_map&,
                                                    const std::shared_ptr<litehtml::document>& doc) override;
  void get_media_features(litehtml::media_features& media) const override;
  void get_language(litehtml::tstring& language, litehtml::tstring& culture) const override;
  // The text's words and spaces as WebPageWords cuts them.
  void split_text(const char* text, const std::function<void(const litehtml::tchar_t*)>& on_word,
                  const std::function<void(const litehtml::tchar_t*)>& on_space) override;

 private:
  struct Font {
    uikit::UIFontPtr font;
    unsigned decoration = 0;
    bool italic = false;  // drawn slanted
    bool sized = true;  // false below kLeastShownFontSize
  };
  struct Picture {
    uikit::UIImagePtr image;
  };

  const Font* fontOf(litehtml::uint_ptr handle) const;
  // Draws `text` with its top left at `origin`, in the direction its
  // letters give.
  // Fills `area` with `gradient`, its line laid across `box`.
  static void drawGradient(uikit::CGContext& context, const WebPageGradient& gradient, const uikit::CGRect& box,
                           const uikit::CGRect& area);
  static void drawRun(uikit::CGContext& context, const Font& font, litehtml::web_color color, const std::string& text,
                      uikit::CGPoint origin, double height);
  const Picture* pictureAt(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl) const;
  // Starts drawing on the handle's context inside the clips set so far;
  // each begin is matched by an end.
  uikit::CGContext& begin(litehtml::uint_ptr hdc);
  static void end(uikit::CGContext& context);

  std::string baseURL_;
  PictureRequest requestPicture_;
  uikit::CGSize viewport_{};
  uikit::CGPoint scrollOffset_{};
  std::map<litehtml::uint_ptr, Font> fonts_;
  litehtml::uint_ptr nextFont_ = 1;
  std::map<std::string, Picture> pictures_;  // by address
  std::int64_t pictureBytes_ = 0;
  std::vector<litehtml::position> clips_;
  WebPageOrderedWords orderedWords_;
  uikit::LineBreaker lineBreaker_;
  int layoutPass_ = 0;
};

}  // namespace services
