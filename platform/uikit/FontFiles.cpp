#include "platform/uikit/FontFiles.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ft2build.h>
#include FT_FREETYPE_H

namespace uikit {
namespace {

// The whole file at `path`, mapped read-only; empty when it cannot be.
FontFiles::Bytes mapFile(const std::string& path) {
  const int file = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (file < 0) return {};
  struct stat status {};
  FontFiles::Bytes bytes;
  if (fstat(file, &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0) {
    const auto size = static_cast<std::size_t>(status.st_size);
    void* mapped = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, file, 0);
    if (mapped != MAP_FAILED) bytes = {static_cast<const unsigned char*>(mapped), size};
  }
  close(file);
  return bytes;
}

}  // namespace

FontFiles& FontFiles::shared() {
  // Lives for the process: faces made from its bytes may be used to the end.
  static FontFiles* files = new FontFiles();
  return *files;
}

FontFiles::Bytes FontFiles::bytes(const std::string& path) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = mapped_.find(path);
  if (it == mapped_.end()) it = mapped_.emplace(path, mapFile(path)).first;
  return it->second;
}

void* newFontFace(void* library, const std::string& path) {
  const FontFiles::Bytes bytes = FontFiles::shared().bytes(path);
  FT_Face face = nullptr;
  if (!library || bytes.size == 0 ||
      FT_New_Memory_Face(static_cast<FT_Library>(library), bytes.data, static_cast<FT_Long>(bytes.size), 0, &face) != 0) {
    return nullptr;
  }
  return face;
}

}  // namespace uikit
