#pragma once
// A field a stranger wrote (a nickname, a message, a figure the server
// sends) placed in a line beside other text is a bidirectional isolate of
// its own: U+2068 FIRST STRONG ISOLATE before it, U+2069 POP DIRECTIONAL
// ISOLATE after it. The field runs in the direction its own first strong
// letter gives; nothing in it (an override, an embedding, a right-to-left
// letter) reaches the text around it, and the line's direction comes from
// the text outside the isolates, as chat clients keep a name from turning
// its row around.
//
// The field is made safe to isolate first, so the isolate ends where the
// field ends whatever the field holds:
// - an isolate closer with nothing open in the field would close the
//   field's own isolate early: it is left out (alone it does nothing);
// - an isolate the field opens and never closes would take the field's
//   closer: it is closed at the field's end;
// - an isolate cannot span paragraphs: each paragraph of the field (its
//   paragraph separators kept between them) is isolated alone.
// Embeddings and overrides the field leaves open end at its isolate's
// closer, as the algorithm ends them (rule X6a). The isolates draw
// nothing, so a field isolated twice draws as a field isolated once.
//
// A field is isolated where a line is composed from it: a line composed for
// display, or one the app composes and sends for others to read (so every
// reader sees the line as meant). A field stored or sent alone keeps what
// came.
//
// Thread safety: plain functions of their arguments.

#include <string>
#include <string_view>

namespace uikit {

inline constexpr char32_t kFirstStrongIsolate = U'\u2068';
inline constexpr char32_t kPopDirectionalIsolate = U'\u2069';

// The field, made safe, in an isolate of its own; nothing for an empty field.
std::string isolatedField(std::string_view field);

// The text without the isolates and isolate closers (U+2066-U+2069) that
// keep its fields apart: what a person reads, for finding a view by its text.
std::string withoutIsolates(std::string_view text);

}  // namespace uikit
