#pragma once
// MSync: the envelope of every frame, wrapping one wire pb::MSync. The
// builders make the frames the client sends (SYNC, UNREAD, PROVISION and the
// login); the constructor from bytes reads a received frame body, and owns no
// message when the bytes do not parse. serializeFrame() writes the frame:
// a 4-byte big-endian length, then the envelope, its payload zlib-compressed
// when asked and worthwhile.
//
// Thread safety: not shared between threads.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/protocol/BaseNode.h"
#include "engine/protocol/Compression.h"
#include "engine/protocol/JID.h"
#include "engine/protocol/Meta.h"
#include "engine/protocol/Provision.h"
#include "engine/protocol/Sync.h"

namespace velquo::pb {
class MSync;
enum MSync_Command : int;
}  // namespace velquo::pb

namespace velquo::protocol {

// Bytes of the length prefix in front of each frame body.
inline constexpr size_t kFrameHeaderBytes = 4;

class MSync : public BaseNode {
 public:
  // Builders: version MSYNC_V1, the command, the serialised payload and
  // compress_algorimth = compressType (present, also when 0).
  MSync(const SyncUL& sync, int compressType);
  MSync(const UnreadUL& unread, int compressType);
  MSync(const Provision& provision, int compressType);
  // The login frame: a PROVISION frame with the user's JID and auth text.
  MSync(const Provision& provision, const JID& guid, const std::string& auth, int compressType);
  // A received frame body.
  explicit MSync(std::string_view frameBody);
  MSync(MSync&& other);
  MSync& operator=(MSync&& other);
  ~MSync() override;

  bool hasMessage() const;
  // The command; a value outside the enumeration is read back as its number;
  // -1 without a message or a command.
  int command() const;
  // compress_algorimth; 0 when absent or without a message.
  uint32_t compressAlgorithm() const;
  // The payload bytes; empty without a message.
  const std::string& payload() const;

  // True when the SYNC frame uploading `meta` fits the frame limit
  // (VQTunables::maxFrameBytes) however it goes out: uncompressed, or
  // compressed (its payload no longer, the compression mark added). The peer
  // ends a connection that brings a longer frame, or a payload that inflates
  // past the limit, so an item that does not fit can never be sent.
  // Measured without building the frame.
  static bool uploadFits(const Meta& meta);
  // The same for an item of `itemBytes` serialised bytes, measured without
  // building it (Message::itemBytes).
  static bool uploadFits(size_t itemBytes);

  // Compresses the payload when a compressor is given and the envelope asks
  // for it (made absent when it is not compressed), then returns the frame.
  // Changes the message in place. Empty without a message.
  std::string serializeFrame(const CompressionBase* compressor);

  // The envelope's debug text with `payloadText` as its payload; the auth
  // text is masked. Empty without a message.
  std::string debugText(const std::string& payloadText) const;

  // Moves the payload out, leaving the envelope's other fields (all that
  // debugText needs besides the payload's own text); empty without a message.
  std::string takePayload();

  const pb::MSync* pb() const;

 private:
  MSync(pb::MSync_Command command, std::string payload, int compressType);

  // Null when the frame body did not parse. Held by pointer so this header
  // needs only the declaration of the wire type; a frame moves, never copies.
  std::unique_ptr<pb::MSync> pb_;
};

}  // namespace velquo::protocol
