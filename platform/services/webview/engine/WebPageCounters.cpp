#include "platform/services/webview/engine/WebPageCounters.h"

#include <litehtml/el_before_after.h>
#include <litehtml/el_space.h>
#include <litehtml/el_text.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/services/webview/engine/WebPageHtmlElements.h"
#include "platform/services/webview/engine/WebPageLimits.h"

namespace services {
namespace {

using Limits = WebPageLimits;

// Each counter's values, outermost first.
using Counters = std::map<std::string, std::vector<long>>;

long clampedValue(long long value) {
  return static_cast<long>(std::clamp<long long>(value, -Limits::kMostCounterValue, Limits::kMostCounterValue));
}

// The counters a counter-reset or counter-increment value names, each
// with its value (`fallback` when none is written), at most
// kMostCountersPerElement of them.
std::vector<std::pair<std::string, long>> namedCounters(const char* value, long fallback) {
  std::vector<std::pair<std::string, long>> named;
  if (!value) return named;
  std::istringstream words(value);
  std::string word;
  while (words >> word) {
    char* end = nullptr;
    const long long number = std::strtoll(word.c_str(), &end, 10);
    if (end != word.c_str() && *end == '\0') {
      if (!named.empty()) named.back().second = clampedValue(number);
    } else if (word != "none") {
      if (named.size() == static_cast<std::size_t>(Limits::kMostCountersPerElement)) break;
      named.emplace_back(word, fallback);
    }
  }
  return named;
}

std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n\f");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t\r\n\f") - first + 1);
}

// Reads a content value from its start: quoted strings and functions.
class ContentReader {
 public:
  ContentReader(std::string content, const litehtml::element& owner, const Counters& counters)
      : content_(std::move(content)), owner_(owner), counters_(counters) {}

  // The text the content writes; none when it names what this does not
  // read, or no counter (litehtml's text stands then).
  std::optional<std::string> text() {
    std::string text;
    bool counted = false;
    while (skipSpaces()) {
      const char c = content_[at_];
      if (c == '"' || c == '\'') {
        text += quoted();
        continue;
      }
      const std::string name = identifier();
      if (name.empty() || at_ >= content_.size() || content_[at_] != '(') return std::nullopt;
      ++at_;
      const std::vector<std::string> arguments = argumentsToClose();
      if (name == "counter" || name == "counters") counted = true;
      const std::optional<std::string> written = function(name, arguments);
      if (!written) return std::nullopt;
      text += *written;
    }
    if (!counted) return std::nullopt;
    return text;
  }

 private:
  bool skipSpaces() {
    while (at_ < content_.size() && std::isspace(static_cast<unsigned char>(content_[at_]))) ++at_;
    return at_ < content_.size();
  }

  // The string at a quote, its escapes read; the reader goes past it.
  std::string quoted() {
    const char quote = content_[at_++];
    std::string text;
    while (at_ < content_.size() && content_[at_] != quote) {
      if (content_[at_] == '\\' && at_ + 1 < content_.size()) ++at_;
      text += content_[at_++];
    }
    ++at_;
    return text;
  }

  std::string identifier() {
    std::string name;
    while (at_ < content_.size() &&
           (std::isalnum(static_cast<unsigned char>(content_[at_])) || content_[at_] == '-' || content_[at_] == '_')) {
      name += static_cast<char>(std::tolower(static_cast<unsigned char>(content_[at_++])));
    }
    return name;
  }

  // The comma-separated arguments up to the closing parenthesis, quoted
  // ones unquoted; the reader goes past it.
  std::vector<std::string> argumentsToClose() {
    std::vector<std::string> arguments{""};
    while (skipSpaces() && content_[at_] != ')') {
      const char c = content_[at_];
      if (c == '"' || c == '\'') {
        arguments.back() += quoted();
      } else if (c == ',') {
        arguments.emplace_back();
        ++at_;
      } else {
        arguments.back() += content_[at_++];
      }
    }
    ++at_;
    for (std::string& argument : arguments) argument = trimmed(argument);
    return arguments;
  }

  std::optional<std::string> function(const std::string& name, const std::vector<std::string>& arguments) const {
    if (name == "attr") {
      const char* value = owner_.get_attr(arguments.front().c_str());
      return value ? value : "";
    }
    if (name == "counter" && arguments.size() <= 2) {
      return numbers(arguments.front(), std::nullopt, arguments.size() == 2 ? arguments[1] : "");
    }
    if (name == "counters" && (arguments.size() == 2 || arguments.size() == 3)) {
      return numbers(arguments.front(), arguments[1], arguments.size() == 3 ? arguments[2] : "");
    }
    return std::nullopt;
  }

  // The innermost value of the counter, or with a separator all of them;
  // 0 for a counter not seen, as browsers write it.
  std::string numbers(const std::string& name, const std::optional<std::string>& separator,
                      const std::string& style) const {
    const auto type = static_cast<litehtml::list_style_type>(
        litehtml::value_index(style.empty() ? "decimal" : style, list_style_type_strings,
                              litehtml::list_style_type_decimal));
    const auto found = counters_.find(name);
    if (found == counters_.end() || found->second.empty()) return listNumberText(0, type);
    if (!separator) return listNumberText(found->second.back(), type);
    std::string text;
    for (const long value : found->second) {
      if (!text.empty()) text += *separator;
      text += listNumberText(value, type);
    }
    return text;
  }

  std::string content_;
  const litehtml::element& owner_;
  const Counters& counters_;
  std::size_t at_ = 0;
};

// Replaces what `box` holds with `text`, in the words and spaces the
// page's text is laid out in.
void writeText(const litehtml::element::ptr& box, const std::string& text) {
  while (box->get_children_count() > 0) box->removeChild(box->get_child(0));
  const auto document = box->get_document();
  const auto append = [&](const litehtml::element::ptr& child) {
    box->appendChild(child);
    child->parse_styles();
  };
  document->container()->split_text(
      text.c_str(), [&](const char* word) { append(std::make_shared<litehtml::el_text>(word, document)); },
      [&](const char* space) { append(std::make_shared<litehtml::el_space>(space, document)); });
}

bool isGeneratedBox(const litehtml::element& element) {
  return dynamic_cast<const litehtml::el_before_after_base*>(&element) != nullptr;
}

// An element being walked: the child to go to next, and the counters its
// children started (which end with it).
struct Level {
  litehtml::element::ptr element;
  int next = 0;
  std::set<std::string> started;
};

class CounterWalk {
 public:
  void walk(const litehtml::element::ptr& root) {
    std::vector<Level> levels;
    Level top;
    enter(root, top);
    if (root->get_display() != litehtml::display_none) levels.push_back({root, 0, {}});
    while (!levels.empty()) {
      Level& level = levels.back();
      if (level.next >= static_cast<int>(level.element->get_children_count())) {
        for (const std::string& name : level.started) counters_[name].pop_back();
        levels.pop_back();
        continue;
      }
      const litehtml::element::ptr child = level.element->get_child(level.next++);
      if (child->get_display() == litehtml::display_none) continue;
      enter(child, level);
      levels.push_back({child, 0, {}});
    }
    for (const std::string& name : top.started) counters_[name].pop_back();
  }

 private:
  // Counts `element`'s resets and increments, the counters it starts
  // ending with `parent`, and writes its content when it is generated.
  void enter(const litehtml::element::ptr& element, Level& parent) {
    for (const auto& [name, value] : namedCounters(element->get_style_property("counter-reset", false), 0)) {
      start(name, value, parent);
    }
    for (const auto& [name, value] : namedCounters(element->get_style_property("counter-increment", false), 1)) {
      std::vector<long>& values = counters_[name];
      if (values.empty()) start(name, 0, parent);
      values.back() = clampedValue(static_cast<long long>(values.back()) + value);
    }
    if (!isGeneratedBox(*element)) return;
    const char* content = element->get_style_property("content", false);
    const litehtml::element::ptr owner = element->parent();
    if (!content || !owner) return;
    const auto text = ContentReader(content, *owner, counters_).text();
    if (!text || text->size() > Limits::kMostGeneratedBytes - written_) return;
    written_ += text->size();
    writeText(element, *text);
  }

  // A counter a preceding sibling started is set again, not nested (as
  // browsers count); past kMostCounterNesting the innermost one is set.
  void start(const std::string& name, long value, Level& parent) {
    std::vector<long>& values = counters_[name];
    if (parent.started.count(name) == 0 && values.size() < static_cast<std::size_t>(Limits::kMostCounterNesting)) {
      values.push_back(value);
      parent.started.insert(name);
    } else {
      values.back() = value;
    }
  }

  Counters counters_;
  std::size_t written_ = 0;
};

}  // namespace

void WebPageCounters::write(const litehtml::element::ptr& root) {
  if (root) CounterWalk().walk(root);
}

}  // namespace services
