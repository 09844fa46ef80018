#pragma once
// Golden screen pictures: a test draws a screen, and the picture, reduced to
// one pixel per point, must match the reference picture stored in
// tests/screens/<name>.png within a small per-pixel tolerance.
//
// The drawn picture is always written to the test's temporary folder as
// <name>.png for a person to look at. On a mismatch the reduced picture and a
// picture of the difference (the reference greyed, differing pixels red) are
// written beside it. Run a test with TL_ACCEPT_SCREENS=1 to store its current
// pictures as the references, after looking at them.
//
// Thread safety: the test's main thread only.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIView.h"

namespace screens {

// Largest difference of any channel (0-255) at which two pixels still match.
inline constexpr int kChannelTolerance = 24;
// Pixels per million that may differ beyond the tolerance (edges of glyphs
// rasterised by another library build).
inline constexpr int kAllowedDifferentPerMillion = 200;
// Environment variable that turns comparisons into storing references.
inline constexpr const char* kAcceptVariable = "TL_ACCEPT_SCREENS";

// A straight-alpha RGBA picture, rows top to bottom.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;
};

// The image averaged down to one pixel per point (whole-number scales).
Picture reduced(const uikit::UIImage& image);
bool readPicture(const std::string& path, Picture* picture);
bool writePicture(const Picture& picture, const std::string& path);

struct Comparison {
  bool sameSize = false;
  long differentPixels = 0;
  Picture difference;  // the reference greyed with differing pixels in red
  bool matches() const;
};
Comparison compare(const Picture& actual, const Picture& reference);

// Compares `image` with the reference at `referencePath`, writing the
// pictures for a person under `outputPrefix` (".png", "-reduced.png",
// "-diff.png"); with `accept`, stores the reduced image as the reference.
testing::AssertionResult matchesReferenceAt(const uikit::UIImage& image, const std::string& referencePath,
                                            const std::string& outputPrefix, bool accept);

// Draws `view` at `scale` (0: the main screen's) and compares it with the
// reference named `name`; a window is drawn with the alerts on screen.
testing::AssertionResult matchesReference(uikit::UIView& view, const std::string& name, double scale = 0);
// The key window of the running app.
testing::AssertionResult keyWindowMatchesReference(const std::string& name);
// As matchesReference, with `changing` drawn hidden: views whose pixels
// differ on every run (live video, a spinner turning with time the test does
// not hold still).
testing::AssertionResult matchesReferenceWithout(uikit::UIView& view, const std::string& name,
                                                 const std::vector<uikit::UIViewPtr>& changing);
// The activity indicators animating under `root`.
std::vector<uikit::UIViewPtr> spinnersIn(const uikit::UIViewPtr& root);

}  // namespace screens
