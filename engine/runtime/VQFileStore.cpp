/*
 * Reads whole files and replaces them through a temporary file, so that a reader of the path finds
 * the old or the new content, not a mixture.
 */
#include "engine/runtime/VQFileStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>

namespace velquo::VQFileStore {

bool read(const std::string& path, std::string& content) {
  content.clear();
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  content.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

bool writeAtomically(const std::string& path, const std::string& content) {
  // Kept in the target's directory because rename cannot cross file systems.
  std::string temp = path + ".XXXXXX";
  const int fd = mkstemp(temp.data());
  if (fd < 0) return false;
  size_t written = 0;
  while (written < content.size()) {
    const ssize_t n = ::write(fd, content.data() + written, content.size() - written);
    if (n <= 0) break;
    written += static_cast<size_t>(n);
  }
  // mkstemp creates the file for its owner only, hence fchmod; fsync must come before the rename.
  const bool complete = written == content.size() && ::fchmod(fd, 0644) == 0 && ::fsync(fd) == 0;
  const bool closed = ::close(fd) == 0;
  if (!complete || !closed || std::rename(temp.c_str(), path.c_str()) != 0) {
    std::remove(temp.c_str());
    return false;
  }
  return true;
}

}  // namespace velquo::VQFileStore
