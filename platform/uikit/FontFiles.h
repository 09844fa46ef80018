#pragma once
// The bytes of the font files the toolkit measures and draws with, each
// mapped into memory (read-only) once and kept for the life of the process.
// FreeType, HarfBuzz and cairo read every face from these bytes, so a font
// file is opened once, when first needed or ahead of need: a process that
// may open no file later (the web page process once confined) maps every
// file of the face chain first (FontFace::openEveryFace) and still draws
// every script. The pages of a mapping count in memory only once read.
//
// Thread safety: all members may be called from any thread (one mutex).

#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_map>

namespace uikit {

class FontFiles {
 public:
  struct Bytes {
    const unsigned char* data = nullptr;
    std::size_t size = 0;  // 0 when the file could not be read
  };

  static FontFiles& shared();

  FontFiles(const FontFiles&) = delete;
  FontFiles& operator=(const FontFiles&) = delete;

  // The bytes of the file at `path`, mapped when first asked for; empty
  // when it cannot be read (and on every later ask).
  Bytes bytes(const std::string& path);

 private:
  FontFiles() = default;
  ~FontFiles() = default;

  std::mutex mutex_;
  std::unordered_map<std::string, Bytes> mapped_;
};

// A FreeType face (FT_Face) of the first face of the file at `path`, read
// from its mapped bytes with `library` (FT_Library); null when it cannot be
// made. The caller owns it (FT_Done_Face).
void* newFontFace(void* library, const std::string& path);

}  // namespace uikit
