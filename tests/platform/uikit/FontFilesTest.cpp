// Font files are read into memory once and shared by every face made of them.
#include "platform/uikit/FontFiles.h"

#include <gtest/gtest.h>

#include "platform/uikit/FontFace.h"

namespace uikit {
namespace {

TEST(FontFilesTest, AFileIsMappedOnceAndOneThatCannotBeReadIsEmpty) {
  const FontFiles::Bytes first = FontFiles::shared().bytes(FontFace::kLatinFontPath);
  ASSERT_GT(first.size, 0u);
  const FontFiles::Bytes again = FontFiles::shared().bytes(FontFace::kLatinFontPath);
  EXPECT_EQ(again.data, first.data);
  EXPECT_EQ(again.size, first.size);
  for (const char* unreadable : {"/no/such/font.ttf", "/tmp"}) {
    EXPECT_EQ(FontFiles::shared().bytes(unreadable).size, 0u) << unreadable;
    EXPECT_EQ(newFontFace(nullptr, unreadable), nullptr) << unreadable;
  }
}

}  // namespace
}  // namespace uikit
