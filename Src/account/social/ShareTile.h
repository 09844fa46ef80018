#pragma once
// ShareTile: how a share platform shows wherever the app offers it: its
// picture on a round plate, its title in small type centred below. The
// share panel's cells and the share buttons of other screens (the broadcast
// preview, the end-of-live card) lay out the same way, so a title never
// lies over its picture.
//
// Thread safety: main thread only.

#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/UIButton.h"

namespace sharetile {

// A tile: the plate is as wide as the tile, the title below it.
inline constexpr uikit::CGSize kSize{50, 75};
inline constexpr double kTitleHeight = 20;
inline constexpr double kTitleFontSize = 12;

// Styles a picture and a title as a tile shows them.
void style(uikit::UIImageView& picture, uikit::UILabel& title);
// Places the picture and the title inside `bounds`: the plate at the top,
// as wide as the bounds, the title along the bottom.
void layOut(uikit::UIImageView& picture, uikit::UILabel& title, const uikit::CGRect& bounds);

}  // namespace sharetile

// A share platform as a button: the tile's picture and title; its tag is
// the platform's share index. The title colour suits the screen behind it.
class ShareTileButton : public uikit::UIButton {
 public:
  // A button of the tile's size at `origin`.
  static std::shared_ptr<ShareTileButton> make(const uikit::CGPoint& origin, const std::string& pictureName,
                                               const std::string& title, long shareIndex,
                                               const uikit::UIColorPtr& titleColor);
  // The share panel's five platforms as buttons, in its order, in a row
  // centred across `width` with `gap` between the tiles, their tops at `top`.
  static std::vector<std::shared_ptr<ShareTileButton>> platformRow(double width, double top, double gap,
                                                                   const uikit::UIColorPtr& titleColor);
  void layoutSubviews() override;
};
