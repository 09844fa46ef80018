#include "platform/uikit/ScriptRuns.h"

#include <unicode/uchar.h>
#include <unicode/uloc.h>
#include <unicode/uscript.h>

#include <cstddef>
#include <utility>

namespace uikit {
namespace {

// Open brackets a closing one is matched against, innermost first; an
// older one is forgotten, so pairing costs bounded time per character.
constexpr std::size_t kMostOpenBrackets = 64;

bool hasOwnScript(int script) {
  return script != USCRIPT_COMMON && script != USCRIPT_INHERITED && script != USCRIPT_UNKNOWN &&
         script != USCRIPT_INVALID_CODE;
}

// Walks a paragraph once, giving each character its script.
class Itemiser {
 public:
  explicit Itemiser(const std::vector<char32_t>& points) : points_(points), scripts_(points.size(), USCRIPT_COMMON) {}

  std::vector<int> run() {
    for (std::size_t i = 0; i < points_.size(); ++i) {
      UErrorCode status = U_ZERO_ERROR;
      const int script = uscript_getScript(static_cast<UChar32>(points_[i]), &status);
      if (U_SUCCESS(status) && hasOwnScript(script)) {
        own(i, script);
      } else {
        joining(i);
      }
    }
    return std::move(scripts_);
  }

 private:
  // A character of its own script: the ones before it still waiting for one take it.
  void own(std::size_t i, int script) {
    if (!hasOwnScript(current_)) {
      for (std::size_t j = waiting_; j < i; ++j) scripts_[j] = script;
    }
    waiting_ = i + 1;
    current_ = script;
    scripts_[i] = script;
  }

  // A character that joins its neighbours; a bracket pairs.
  void joining(std::size_t i) {
    const auto c = static_cast<UChar32>(points_[i]);
    const auto bracket = static_cast<UBidiPairedBracketType>(u_getIntPropertyValue(c, UCHAR_BIDI_PAIRED_BRACKET_TYPE));
    if (bracket == U_BPT_OPEN) {
      if (open_.size() == kMostOpenBrackets) open_.erase(open_.begin());
      open_.push_back({static_cast<char32_t>(u_getBidiPairedBracket(c)), i});
    } else if (bracket == U_BPT_CLOSE) {
      for (std::size_t k = open_.size(); k-- > 0;) {
        if (open_[k].first != points_[i]) continue;
        current_ = scripts_[open_[k].second];
        open_.resize(k);
        break;
      }
    }
    if (hasOwnScript(current_)) {
      scripts_[i] = current_;
      waiting_ = i + 1;
    }
  }

  const std::vector<char32_t>& points_;
  std::vector<int> scripts_;
  int current_ = USCRIPT_COMMON;  // the script characters join now; Common while none is known
  std::size_t waiting_ = 0;       // the first character still waiting for a script
  std::vector<std::pair<char32_t, std::size_t>> open_;  // open brackets: the closer awaited, where it opened
};

}  // namespace

std::vector<int> scriptsOf(const std::vector<char32_t>& points) { return Itemiser(points).run(); }

std::string scriptCode(int script) {
  const char* code = uscript_getShortName(static_cast<UScriptCode>(script));
  return code ? code : "Zyyy";
}

std::string likelyLanguage(int script) {
  if (!hasOwnScript(script)) return "";
  const std::string tag = "und_" + scriptCode(script);
  char likely[ULOC_FULLNAME_CAPACITY] = {};
  char language[ULOC_LANG_CAPACITY] = {};
  UErrorCode status = U_ZERO_ERROR;
  uloc_addLikelySubtags(tag.c_str(), likely, sizeof likely, &status);
  uloc_getLanguage(likely, language, sizeof language, &status);
  return U_SUCCESS(status) && std::string(language) != "und" ? language : "";
}

}  // namespace uikit
