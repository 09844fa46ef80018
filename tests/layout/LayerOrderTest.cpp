// The README lists the library folders from the top layer down; these tests
// hold the code to that list, so neither can drift from the other: every
// library folder is listed, its target is named after its path, and its
// includes and CMake links reach only itself and folders listed below it.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <ostream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/layout/SourceTree.h"

namespace layouttest {
namespace {

namespace fs = std::filesystem;

const fs::path kRoot = sourceRoot();
// The top folders that hold library folders.
const std::vector<std::string> kLibraryAreas = {"Src", "engine", "platform"};

// The text of the folder's tl_library(...) call; empty when it has none.
std::string libraryCall(const fs::path& folder) {
  const fs::path cmake = folder / "CMakeLists.txt";
  if (!fs::exists(cmake)) return {};
  const std::string text = readFile(cmake);
  const auto start = text.find("tl_library(");
  if (start == std::string::npos) return {};
  return text.substr(start, text.find(')', start) - start);
}

// Every folder (relative path) that builds a library.
std::set<std::string> libraryFolders() {
  std::set<std::string> folders;
  for (const auto& area : kLibraryAreas) {
    for (const auto& entry : fs::recursive_directory_iterator(kRoot / area)) {
      if (entry.is_directory() && !libraryCall(entry.path()).empty()) {
        folders.insert(fs::relative(entry.path(), kRoot).generic_string());
      }
    }
  }
  return folders;
}

// The folders the README's layout block names at the start of a line, top first.
std::vector<std::string> readmeLayers() {
  const std::string text = readFile(kRoot / "README.md");
  const auto section = text.find("## Layout");
  const auto open = text.find("```\n", section);
  const auto close = text.find("```\n", open + 4);
  std::istringstream block(text.substr(open + 4, close - open - 4));
  std::vector<std::string> layers;
  for (std::string line; std::getline(block, line);) {
    if (line.empty() || line[0] == ' ') continue;
    layers.push_back(line.substr(0, line.find(' ')));
  }
  return layers;
}

// "Src/live/room" -> "src_live_room".
std::string targetOf(const std::string& folder) {
  std::string name = folder;
  std::replace(name.begin(), name.end(), '/', '_');
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
  return name;
}

// True when a library's tl_library(...) text names `target` itself, as a
// dependency of its own rather than one passed on by another library.
bool linksDirectly(const std::string& call, const std::string& target) {
  // Built once: it is asked for every include that reaches another folder.
  static const std::regex word(R"([A-Za-z0-9_]+)");
  for (auto it = std::sregex_iterator(call.begin(), call.end(), word); it != std::sregex_iterator(); ++it) {
    if (it->str() == target) return true;
  }
  return false;
}

// The app sees the messaging engine only through its client interface.
bool reachesEngineThroughClient(const std::string& from, const std::string& to) {
  const bool fromApp = from.rfind("Src/", 0) == 0;
  const bool toEngine = to.rfind("engine/", 0) == 0;
  return !fromApp || !toEngine || to == "engine/client";
}

// Generated protobuf headers are the engine's wire detail: only its own
// sources include them, never a header that others include in turn.
bool mayIncludeHeader(const std::string& folder, const std::string& file, const std::string& path) {
  const std::string generated = ".pb.h";
  const bool isGenerated = path.size() >= generated.size() &&
                           path.compare(path.size() - generated.size(), generated.size(), generated) == 0;
  if (!isGenerated) return true;
  const bool isSource = file.size() > 4 && file.compare(file.size() - 4, 4, ".cpp") == 0;
  return folder.rfind("engine/", 0) == 0 && isSource;
}

// One include: the library folder and file it is in, and the repository
// path it reaches.
struct Include {
  std::string folder;
  std::string file;
  std::string path;
};

std::ostream& operator<<(std::ostream& out, const Include& include) {
  return out << include.folder << "/" << include.file << " includes " << include.path;
}

class LayerOrder : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto listed = readmeLayers();
    for (const auto& folder : listed) {
      if (folders_.count(folder) != 0) rank_[folder] = static_cast<int>(rank_.size());
    }
    for (const auto& folder : folders_) byTarget_[targetOf(folder)] = folder;
  }

  // The library folder a repository path lies in (the deepest one), or empty.
  std::string folderOf(const std::string& path) const {
    std::string best;
    for (const auto& folder : folders_) {
      if (path.rfind(folder + "/", 0) == 0 && folder.size() > best.size()) best = folder;
    }
    return best;
  }

  // Every include, in either form, of the library folders' own headers and
  // sources, read once for all the checks (the tree does not change while
  // they run).
  const std::vector<Include>& everyInclude() const {
    static const std::vector<Include> found = scanIncludes();
    return found;
  }

  std::vector<Include> scanIncludes() const {
    std::vector<Include> found;
    for (const auto& area : kLibraryAreas) {
      for (const auto& file : sourceFiles(area)) {
        const std::string folder = folderOf(file);
        if (folder.empty()) continue;
        const auto lines = includesOf(file);
        found.insert(found.end(), lines.begin(), lines.end());
      }
    }
    return found;
  }

  // The includes of one repository file, each resolved as the compiler does.
  std::vector<Include> includesOf(const std::string& file) const {
    std::vector<Include> found;
    std::istringstream text(readFile(kRoot / file));
    for (std::string line; std::getline(text, line);) {
      if (const auto include = parseInclude(line)) found.push_back(resolved(file, *include));
    }
    return found;
  }

  Include resolved(const std::string& file, const IncludeLine& include) const {
    const fs::path path(file);
    return {folderOf(file), path.filename().string(), resolveInclude(path.parent_path().generic_string(), include)};
  }

  // True when `from` reaching `to` keeps to the order: itself, a folder
  // listed below it, or a path in no library folder.
  bool reachesDown(const std::string& from, const std::string& to) const {
    if (to.empty() || to == from || rank_.count(to) == 0 || rank_.count(from) == 0) return true;
    return rank_.at(to) > rank_.at(from);
  }

  const std::set<std::string> folders_ = libraryFolders();
  std::map<std::string, int> rank_;  // position in the README, top first
  std::map<std::string, std::string> byTarget_;
};

TEST_F(LayerOrder, ReadmeListsEveryLibraryFolderOnce) {
  ASSERT_FALSE(folders_.empty());
  const auto listed = readmeLayers();
  for (const auto& folder : folders_) {
    EXPECT_EQ(std::count(listed.begin(), listed.end(), folder), 1) << folder << " in the README's layout";
  }
  for (const auto& entry : listed) {
    const bool inLibraryArea =
        std::any_of(kLibraryAreas.begin(), kLibraryAreas.end(),
                    [&entry](const std::string& area) { return entry.rfind(area + "/", 0) == 0; });
    if (inLibraryArea) {
      EXPECT_EQ(folders_.count(entry), 1u) << entry << " is listed but builds no library";
    }
  }
}

TEST_F(LayerOrder, EveryLibraryIsNamedAfterItsFolder) {
  const std::regex call(R"(tl_library\(\s*([A-Za-z0-9_]+))");
  for (const auto& folder : folders_) {
    std::smatch match;
    const std::string text = libraryCall(kRoot / folder);
    ASSERT_TRUE(std::regex_search(text, match, call)) << folder;
    EXPECT_EQ(match[1].str(), targetOf(folder)) << folder;
  }
}

TEST_F(LayerOrder, IncludesReachOnlyFoldersListedBelow) {
  const auto includes = everyInclude();
  ASSERT_FALSE(includes.empty());
  for (const auto& include : includes) {
    EXPECT_TRUE(reachesDown(include.folder, folderOf(include.path))) << include;
  }
}

TEST_F(LayerOrder, AppReachesTheEngineOnlyThroughItsClient) {
  for (const auto& include : everyInclude()) {
    EXPECT_TRUE(reachesEngineThroughClient(include.folder, folderOf(include.path))) << include;
  }
}

TEST_F(LayerOrder, GeneratedSchemaHeadersStayInEngineSources) {
  for (const auto& include : everyInclude()) {
    EXPECT_TRUE(mayIncludeHeader(include.folder, include.file, include.path)) << include;
  }
}

TEST_F(LayerOrder, EveryIncludedFolderIsLinkedDirectly) {
  for (const auto& include : everyInclude()) {
    const std::string to = folderOf(include.path);
    if (to.empty() || to == include.folder) continue;
    EXPECT_TRUE(linksDirectly(libraryCall(kRoot / include.folder), targetOf(to)))
        << include << ", but " << include.folder << " does not link " << targetOf(to) << " itself";
  }
}

TEST_F(LayerOrder, LinksReachOnlyFoldersListedBelow) {
  const std::regex word(R"([A-Za-z0-9_]+)");
  for (const auto& folder : folders_) {
    const std::string call = libraryCall(kRoot / folder);
    for (auto it = std::sregex_iterator(call.begin(), call.end(), word); it != std::sregex_iterator(); ++it) {
      const auto target = byTarget_.find(it->str());
      if (target != byTarget_.end()) {
        EXPECT_TRUE(reachesDown(folder, target->second)) << folder << " links " << it->str();
      }
    }
  }
}

// The checks themselves: a reach upwards is caught, one downwards is not.
TEST_F(LayerOrder, CatchesAReachUpwards) {
  ASSERT_TRUE(rank_.count("Src/ui") && rank_.count("Src/core/data"));
  EXPECT_GT(rank_.at("Src/core/data"), rank_.at("Src/ui"));
  EXPECT_EQ(folderOf("Src/core/data/Models.h"), "Src/core/data");
  EXPECT_EQ(folderOf("Src/core/Models.h"), "Src/core");
  EXPECT_FALSE(reachesDown("Src/core/data", "Src/ui"));
  EXPECT_TRUE(reachesDown("Src/ui", "Src/core/data"));
  EXPECT_TRUE(reachesDown("Src/ui", "Src/ui"));
}

TEST_F(LayerOrder, CatchesAnEngineInternalAGeneratedHeaderAndAMissingLink) {
  EXPECT_FALSE(reachesEngineThroughClient("Src/live/room", "engine/store"));
  EXPECT_FALSE(reachesEngineThroughClient("Src/core", "engine/protocol"));
  EXPECT_TRUE(reachesEngineThroughClient("Src/core", "engine/client"));
  EXPECT_TRUE(reachesEngineThroughClient("engine/client", "engine/store"));

  const std::string schema = "engine/protocol/generated/msync.pb.h";
  EXPECT_FALSE(mayIncludeHeader("Src/live/session", "VelqMyObj.cpp", schema));
  EXPECT_FALSE(mayIncludeHeader("engine/store", "VQMessageStore.h", schema));
  EXPECT_TRUE(mayIncludeHeader("engine/store", "VQMessageStore.cpp", schema));
  EXPECT_TRUE(mayIncludeHeader("Src/live/session", "VelqMyObj.cpp", "engine/client/VQClient.h"));

  const std::string call = "tl_library(src_live_screens DEPS src_live_room PRIVATE_DEPS engine_client";
  EXPECT_TRUE(linksDirectly(call, "engine_client"));
  EXPECT_TRUE(linksDirectly(call, "src_live_room"));
  EXPECT_FALSE(linksDirectly(call, "src_live_session"));
  EXPECT_FALSE(linksDirectly(call, "engine_core"));
}

// Every way the compiler would find an engine internal from an app source is
// read as that internal: the angle form, steps up out of the folder, steps
// down and back, and the generated schema headers.
TEST_F(LayerOrder, CatchesEverySpellingOfAnEngineInternal) {
  const std::string file = "Src/live/room/ChatRow.cpp";
  const std::vector<std::string> lines = {
      "#include <engine/store/VQDatabase.h>",
      "#include \"../../../engine/store/VQDatabase.h\"",
      "#include \"engine/client/../store/VQDatabase.h\"",
      "  #  include   <engine/store/VQDatabase.h>  // spaced",
  };
  for (const auto& line : lines) {
    const auto include = parseInclude(line);
    ASSERT_TRUE(include) << line;
    const Include found = resolved(file, *include);
    EXPECT_EQ(found.path, "engine/store/VQDatabase.h") << line;
    EXPECT_FALSE(reachesEngineThroughClient(found.folder, folderOf(found.path))) << line;
  }
  const auto schema = parseInclude("#include <engine/protocol/generated/msync.pb.h>");
  ASSERT_TRUE(schema);
  const Include generated = resolved(file, *schema);
  EXPECT_FALSE(mayIncludeHeader(generated.folder, generated.file, generated.path));
  EXPECT_FALSE(reachesEngineThroughClient(generated.folder, folderOf(generated.path)));

  const auto beside = parseInclude("#include \"ChatToolbar.h\"");
  ASSERT_TRUE(beside);
  EXPECT_EQ(resolved(file, *beside).path, "Src/live/room/ChatToolbar.h");
  EXPECT_FALSE(parseInclude("// #include is how a file is read in"));
}

}  // namespace
}  // namespace layouttest
