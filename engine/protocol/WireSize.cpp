/*
 * Computes the serialised size of a length-delimited field by arithmetic alone, so neither the
 * field nor its content is needed.
 */
#include "engine/protocol/WireSize.h"

#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/wire_format_lite.h>

namespace velquo::protocol {

size_t delimitedFieldBytes(int fieldNumber, size_t contentBytes) {
  using google::protobuf::internal::WireFormatLite;
  const uint32_t tag = WireFormatLite::MakeTag(fieldNumber, WireFormatLite::WIRETYPE_LENGTH_DELIMITED);
  // Field 1 with 300 content bytes takes 1 + 2 + 300 = 303 bytes.
  return google::protobuf::io::CodedOutputStream::VarintSize32(tag) + WireFormatLite::LengthDelimitedSize(contentBytes);
}

}  // namespace velquo::protocol
