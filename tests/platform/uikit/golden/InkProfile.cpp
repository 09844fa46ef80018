/*
 * Reduces a drawing to how much ink falls in each column, so that two drawings of text can be
 * compared without matching pixel by pixel. A text is drawn through a label, its pixels are summed
 * per column, and the inked span is spread over a fixed number of bins. The correlation then
 * scores two such profiles, and no state is kept between calls.
 */
#include "tests/platform/uikit/golden/InkProfile.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <memory>

#include "platform/uikit/UIColor.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/ViewRenderer.h"

namespace screens {
namespace {

// Adds the red, green and blue distances and leaves out the alpha in the low byte, so black on
// white gives 3 * 255 = 765.
double inkOf(std::uint32_t rgba, std::uint32_t background) {
  double ink = 0;
  for (const int shift : {24, 16, 8}) {
    ink += std::abs(static_cast<int>((rgba >> shift) & 0xff) - static_cast<int>((background >> shift) & 0xff));
  }
  return ink;
}

double component(std::uint32_t rgba, int shift) { return static_cast<double>((rgba >> shift) & 0xff) / 255.0; }

}  // namespace

std::vector<double> textProfile(const uikit::NSAttributedString& text, const uikit::CGSize& size,
                                std::uint32_t background) {
  auto label = std::make_shared<uikit::UILabel>(uikit::CGRectMake(0, 0, size.width, size.height));
  label->setBackgroundColor(
      uikit::UIColor::colorWithRed(component(background, 24), component(background, 16), component(background, 8), 1));
  label->setNumberOfLines(0);
  label->setAttributedText(text);
  return columnProfile(*uikit::renderToImage(*label, 1), background);
}

std::vector<double> columnProfile(const uikit::UIImage& image, std::uint32_t background) {
  return columnProfile(image, 0, image.pixelHeight(), background);
}

std::vector<double> columnProfile(const uikit::UIImage& image, int top, int bottom, std::uint32_t background) {
  std::vector<double> ink(static_cast<std::size_t>(image.pixelWidth()), 0);
  for (int y = std::max(top, 0); y < std::min(bottom, image.pixelHeight()); ++y) {
    for (int x = 0; x < image.pixelWidth(); ++x)
      ink[static_cast<std::size_t>(x)] += inkOf(image.pixelAt(x, y), background);
  }
  // On a blank image `first` is the end and `last` the beginning, so the loop below never runs and
  // the profile stays all zeros.
  const auto first = std::find_if(ink.begin(), ink.end(), [](double v) { return v > 0; });
  const auto last = std::find_if(ink.rbegin(), ink.rend(), [](double v) { return v > 0; }).base();
  std::vector<double> profile(kProfileColumns, 0);
  const auto width = static_cast<double>(last - first);
  for (auto column = first; column < last; ++column) {
    // Of 200 inked columns, the one at offset 100 lands in bin 100 / 200 * 96 = 48.
    const auto bin = static_cast<std::size_t>(static_cast<double>(column - first) / width * kProfileColumns);
    profile[std::min(bin, profile.size() - 1)] += *column;
  }
  return profile;
}

// `b` must be at least as long as `a`, whose size drives both loops.
double correlation(const std::vector<double>& a, const std::vector<double>& b) {
  const auto n = static_cast<double>(a.size());
  double meanA = 0;
  double meanB = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    meanA += a[i] / n;
    meanB += b[i] / n;
  }
  double ab = 0;
  double aa = 0;
  double bb = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    ab += (a[i] - meanA) * (b[i] - meanB);
    aa += (a[i] - meanA) * (a[i] - meanA);
    bb += (b[i] - meanB) * (b[i] - meanB);
  }
  return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0;
}

}  // namespace screens
