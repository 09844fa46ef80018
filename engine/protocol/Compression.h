#pragma once
// Payload compression of frames. CompressionZlib makes zlib streams (RFC 1950)
// with a zlib stream of the calling thread's own, reset after each frame, so
// one instance serves the sending threads and the receive thread at once
// without a lock.

#include <cstddef>
#include <string>
#include <string_view>

namespace velquo::protocol {

class CompressionBase {
 public:
  virtual ~CompressionBase() = default;
  virtual bool init() = 0;
  // True: `out` holds the compressed `in`. False leaves `out` alone.
  virtual bool compress(std::string_view in, std::string& out) const = 0;
  // True: `out` holds the inflated `in`. False leaves `out` alone.
  virtual bool decompress(std::string_view in, std::string& out) const = 0;
  virtual void cleanup() = 0;
};

class CompressionZlib : public CompressionBase {
 public:
  // The inflation limit is the current tunables' frame limit.
  CompressionZlib();
  // Inflating fails once the output would pass `maxInflatedBytes`, so a small
  // hostile stream cannot make it allocate without bound.
  explicit CompressionZlib(size_t maxInflatedBytes);

  bool init() override { return true; }
  // Succeeds only when the stream is not longer than the input, so an empty
  // input never compresses.
  bool compress(std::string_view in, std::string& out) const override;
  bool decompress(std::string_view in, std::string& out) const override;
  void cleanup() override {}

 private:
  size_t maxInflatedBytes_;
};

}  // namespace velquo::protocol
