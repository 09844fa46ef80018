#pragma once
// The toolkit's two type families: its system face chain, and the same
// chain led by a monospaced face (FontFace.h), for code and other text whose
// characters line up in columns.

#include <cstddef>

namespace uikit {

enum class FontFamily { System, Monospace };
inline constexpr std::size_t kFontFamilyCount = 2;

}  // namespace uikit
