#pragma once
// Sizes of protobuf wire fields, so a message can be measured from the sizes
// of its parts, exactly as it would serialise, without being built whole.
//
// Thread safety: pure functions.

#include <cstddef>

namespace velquo::protocol {

// Bytes of one length-delimited field (text, bytes or a submessage, also one
// element of a repeated one) whose content takes `contentBytes`: its tag, its
// length and the content.
size_t delimitedFieldBytes(int fieldNumber, size_t contentBytes);

}  // namespace velquo::protocol
