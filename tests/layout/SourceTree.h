#pragma once
// Reading the repository's own sources, as the compiler sees them, for the
// tests that hold the tree to its rules.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace layouttest {

// The repository and the build tree: the two roots every target's includes
// are looked up from.
const std::filesystem::path& sourceRoot();
const std::filesystem::path& buildRoot();

std::string readFile(const std::filesystem::path& path);

// Every header and source file (.h, .cpp) under `folder` of the repository,
// subfolders included, as repository paths.
std::vector<std::string> sourceFiles(const std::string& folder);

// One #include line: what it spells and whether it is the quoted form.
struct IncludeLine {
  std::string spelled;
  bool quoted = false;
};
std::optional<IncludeLine> parseInclude(const std::string& line);

// The repository path an include in `fromFolder` reaches, as the compiler
// finds it: a quoted name beside the including file first, then either form
// from the include roots; "." and ".." steps are folded away, so every
// spelling of one file gives one path.
std::string resolveInclude(const std::string& fromFolder, const IncludeLine& include);

}  // namespace layouttest
