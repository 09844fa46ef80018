#include "engine/protocol/Compression.h"

#include <zlib.h>

#include <algorithm>

#include "engine/runtime/VQTunables.h"

namespace velquo::protocol {

namespace {

// First guess of the inflated size, as a multiple of the compressed size;
// the buffer then doubles up to the limit.
constexpr size_t kInitialInflateFactor = 3;
constexpr size_t kMinInflateBytes = 64;

}  // namespace

CompressionZlib::CompressionZlib()
    : CompressionZlib(static_cast<size_t>(VQTunables::current().maxFrameBytes)) {}

CompressionZlib::CompressionZlib(size_t maxInflatedBytes) : maxInflatedBytes_(maxInflatedBytes) {}

bool CompressionZlib::compress(std::string_view in, std::string& out) const {
  std::string stream(in.size(), '\0');
  uLongf streamLength = stream.size();
  if (::compress(reinterpret_cast<Bytef*>(stream.data()), &streamLength,
                 reinterpret_cast<const Bytef*>(in.data()), in.size()) != Z_OK)
    return false;
  stream.resize(streamLength);
  out = std::move(stream);
  return true;
}

bool CompressionZlib::decompress(std::string_view in, std::string& out) const {
  z_stream zs{};
  if (inflateInit(&zs) != Z_OK) return false;
  std::string inflated(std::min(in.size() * kInitialInflateFactor, maxInflatedBytes_), '\0');
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  zs.avail_in = static_cast<uInt>(in.size());
  int status = Z_OK;
  // Each Z_OK step made progress; Z_BUF_ERROR means none was possible: the
  // input ended early, or the output reached the limit with more to come.
  while (status == Z_OK) {
    if (zs.total_out == inflated.size() && inflated.size() < maxInflatedBytes_)
      inflated.resize(std::min(std::max<size_t>(inflated.size() * 2, kMinInflateBytes),
                               maxInflatedBytes_));
    zs.next_out = reinterpret_cast<Bytef*>(inflated.data() + zs.total_out);
    zs.avail_out = static_cast<uInt>(inflated.size() - zs.total_out);
    status = inflate(&zs, Z_NO_FLUSH);
  }
  size_t produced = zs.total_out;
  inflateEnd(&zs);
  if (status != Z_STREAM_END) return false;
  inflated.resize(produced);
  out = std::move(inflated);
  return true;
}

}  // namespace velquo::protocol
