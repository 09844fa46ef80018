/*
 * Answers whether a path lies under one of two root folders, by resolving both sides and comparing
 * them; a side that cannot be resolved counts as outside.
 */
#include "Src/ui/AppFolders.h"

#include <algorithm>
#include <filesystem>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileManager.h"

namespace {

// The tail of the path need not exist. An error becomes an empty path, which both callers refuse.
std::filesystem::path resolved(const std::string& path) {
  std::error_code error;
  auto result = std::filesystem::weakly_canonical(std::filesystem::path(path), error);
  return error ? std::filesystem::path() : result;
}

bool isInside(const std::filesystem::path& path, const std::string& folder) {
  if (folder.empty()) return false;
  const auto root = resolved(folder);
  if (root.empty()) return false;
  // Whole components are compared, so /data/home2 is not inside /data/home.
  auto [rootEnd, pathAt] = std::mismatch(root.begin(), root.end(), path.begin(), path.end());
  return rootEnd == root.end();
}

}  // namespace

std::optional<std::string> AppFolders::resolvedPathInside(const std::string& path) {
  if (path.empty() || path.front() != '/') return std::nullopt;
  const auto candidate = resolved(path);
  if (candidate.empty()) return std::nullopt;
  if (isInside(candidate, foundation::FileManager::homeDirectory()) ||
      isInside(candidate, foundation::Bundle::resourcePath())) {
    return candidate.string();
  }
  return std::nullopt;
}
