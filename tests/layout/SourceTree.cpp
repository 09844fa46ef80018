#include "tests/layout/SourceTree.h"

#include <fstream>
#include <regex>
#include <sstream>

namespace layouttest {

namespace fs = std::filesystem;

const fs::path& sourceRoot() {
  static const fs::path root = TL_SOURCE_DIR;
  return root;
}

const fs::path& buildRoot() {
  static const fs::path root = TL_BINARY_DIR;
  return root;
}

std::string readFile(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> sourceFiles(const std::string& folder) {
  std::vector<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(sourceRoot() / folder)) {
    const auto extension = entry.path().extension();
    if (entry.is_regular_file() && (extension == ".h" || extension == ".cpp")) {
      files.push_back(fs::relative(entry.path(), sourceRoot()).generic_string());
    }
  }
  return files;
}

std::optional<IncludeLine> parseInclude(const std::string& line) {
  // Most lines are not directives: those the expression below cannot match
  // (the first character past the leading spaces not '#') are answered without
  // it, as the expression costs far more than a look at that character.
  const std::size_t first = line.find_first_not_of(" \t\n\v\f\r");
  if (first == std::string::npos || line[first] != '#') return std::nullopt;
  static const std::regex include(R"(^\s*#\s*include\s*(["<])([^">]+)[">])");
  std::smatch match;
  if (!std::regex_search(line, match, include)) return std::nullopt;
  return IncludeLine{match[2].str(), match[1].str() == "\""};
}

std::string resolveInclude(const std::string& fromFolder, const IncludeLine& include) {
  if (include.quoted) {
    const fs::path beside = (fs::path(fromFolder) / include.spelled).lexically_normal();
    if (fs::exists(sourceRoot() / beside) || fs::exists(buildRoot() / beside)) return beside.generic_string();
  }
  return fs::path(include.spelled).lexically_normal().generic_string();
}

}  // namespace layouttest
