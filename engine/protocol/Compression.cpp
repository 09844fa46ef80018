#include "engine/protocol/Compression.h"

#include <zlib.h>

#include <vector>

#include "engine/runtime/VQTunables.h"

namespace velquo::protocol {

namespace {

// Inflating writes into the thread's chunk of this size and appends each
// chunk to the result, so a frame's result is allocated about once and
// never cleared or copied while it grows.
constexpr size_t kInflateChunkBytes = 64 * 1024;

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

char* threadInflateChunk() {
  thread_local std::vector<char> chunk(kInflateChunkBytes);
  return chunk.data();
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
  char* chunk = threadInflateChunk();
  std::string inflated;
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  zs.avail_in = static_cast<uInt>(in.size());
  int status = Z_OK;
  // Each Z_OK step made progress; Z_BUF_ERROR means none was possible (the
  // input ended early). Output past the limit fails the frame at once.
  while (status == Z_OK) {
    zs.next_out = reinterpret_cast<Bytef*>(chunk);
    zs.avail_out = static_cast<uInt>(kInflateChunkBytes);
    status = inflate(&zs, Z_NO_FLUSH);
    const size_t produced = kInflateChunkBytes - zs.avail_out;
    if (produced > maxInflatedBytes_ - inflated.size()) {
      status = Z_BUF_ERROR;
      break;
    }
    inflated.append(chunk, produced);
  }
  inflateReset(&zs);
  if (status != Z_STREAM_END) return false;
  out = std::move(inflated);
  return true;
}

}  // namespace velquo::protocol
