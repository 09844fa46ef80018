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

// A zlib stream kept for the thread's next frame: setting one up allocates
// and clears hundreds of kilobytes, far more than a frame costs to pack.
// Reset after each use, it gives the same bytes as a fresh one.
class ThreadStream {
 public:
  explicit ThreadStream(bool deflating) : deflating_(deflating) {
    ready_ = (deflating ? deflateInit(&stream_, Z_DEFAULT_COMPRESSION) : inflateInit(&stream_)) == Z_OK;
  }
  ~ThreadStream() {
    if (!ready_) return;
    if (deflating_) {
      deflateEnd(&stream_);
    } else {
      inflateEnd(&stream_);
    }
  }
  ThreadStream(const ThreadStream&) = delete;
  ThreadStream& operator=(const ThreadStream&) = delete;
  z_stream* get() { return ready_ ? &stream_ : nullptr; }

 private:
  z_stream stream_{};
  bool deflating_;
  bool ready_ = false;
};

z_stream* threadDeflater() {
  thread_local ThreadStream deflater(true);
  return deflater.get();
}

z_stream* threadInflater() {
  thread_local ThreadStream inflater(false);
  return inflater.get();
}

}  // namespace

CompressionZlib::CompressionZlib()
    : CompressionZlib(static_cast<size_t>(VQTunables::current().maxFrameBytes)) {}

CompressionZlib::CompressionZlib(size_t maxInflatedBytes) : maxInflatedBytes_(maxInflatedBytes) {}

bool CompressionZlib::compress(std::string_view in, std::string& out) const {
  z_stream* zs = threadDeflater();
  if (zs == nullptr || in.empty()) return false;
  std::string stream(in.size(), '\0');
  zs->next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  zs->avail_in = static_cast<uInt>(in.size());
  zs->next_out = reinterpret_cast<Bytef*>(stream.data());
  zs->avail_out = static_cast<uInt>(stream.size());
  const int status = deflate(zs, Z_FINISH);
  const size_t produced = zs->total_out;
  deflateReset(zs);
  // Z_STREAM_END only when the whole stream fit in the input's length.
  if (status != Z_STREAM_END) return false;
  stream.resize(produced);
  out = std::move(stream);
  return true;
}

bool CompressionZlib::decompress(std::string_view in, std::string& out) const {
  z_stream* stream = threadInflater();
  if (stream == nullptr) return false;
  z_stream& zs = *stream;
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
  inflateReset(&zs);
  if (status != Z_STREAM_END) return false;
  inflated.resize(produced);
  out = std::move(inflated);
  return true;
}

}  // namespace velquo::protocol
