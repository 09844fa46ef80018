#pragma once
// A readable print of a view tree: one line per view, indented by depth,
// with its class, frame, tag, text and look, e.g.
//   UIWindow (0, 0, 375, 667)
//     PopNewView (97.5, 80, 180, 27) alpha=0.8
//       UILabel (10, 5, 160, 17) "Saved"
//
// Thread safety: main thread only.

#include <string>
#include <typeinfo>

#include "platform/uikit/UIView.h"

namespace uikit {

// The class name of a view without its namespace.
std::string className(const UIView& view);
std::string className(const std::type_info& type);
std::string describe(const UIView& view);

}  // namespace uikit
