#include "tools/demo/monkey/ScreenSeen.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace monkey {
namespace {

constexpr std::string_view kOk = "ok ";
constexpr std::string_view kFail = "fail ";
constexpr std::string_view kSeparator = " | ";
constexpr std::string_view kAlertMark = " [alert ";

bool isNameCharacter(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }

// The length of the screen's name at the start of `text` when it starts
// with "<class>:" (or the mark of no screen), else 0.
std::size_t screenNameAt(std::string_view text) {
  if (text.rfind(ScreenSeen::kNoScreen, 0) == 0 &&
      text.substr(std::string_view(ScreenSeen::kNoScreen).size(), 1) == ":") {
    return std::string_view(ScreenSeen::kNoScreen).size();
  }
  if (text.empty() || std::isdigit(static_cast<unsigned char>(text.front())) != 0) return 0;
  const auto end = std::find_if_not(text.begin(), text.end(), isNameCharacter);
  if (end == text.begin() || end == text.end() || *end != ':') return 0;
  return static_cast<std::size_t>(end - text.begin());
}

// Where the screen's description starts in a refusal: after the first
// separator followed by a screen's name (the why may hold separators too).
std::size_t descriptionOfRefusal(std::string_view answer) {
  for (std::size_t at = answer.find(kSeparator); at != std::string_view::npos; at = answer.find(kSeparator, at + 1)) {
    if (screenNameAt(answer.substr(at + kSeparator.size())) > 0) return at + kSeparator.size();
  }
  return std::string_view::npos;
}

std::vector<std::string> textsOf(std::string_view list) {
  std::vector<std::string> texts;
  // Each text is " <text> |".
  while (list.size() > 2 && list.front() == ' ') {
    const std::size_t end = list.find(kSeparator, 1);
    if (end == std::string_view::npos) {
      const std::size_t last = list.rfind(" |");
      if (last > 0 && last != std::string_view::npos) texts.emplace_back(list.substr(1, last - 1));
      break;
    }
    texts.emplace_back(list.substr(1, end - 1));
    list.remove_prefix(end + 2);
  }
  return texts;
}

// The "<button>" titles of the last alert in `alerts`, read from its end
// ("... <a> <b>]"), since its title and message may hold a "<" too.
std::vector<std::string> buttonsOf(std::string_view alerts) {
  std::vector<std::string> buttons;
  std::string_view rest = alerts.substr(alerts.rfind(kAlertMark));
  if (rest.empty() || rest.back() != ']') return buttons;
  rest.remove_suffix(1);
  while (!rest.empty() && rest.back() == '>') {
    const std::size_t open = rest.rfind('<');
    if (open == std::string_view::npos) break;
    buttons.emplace(buttons.begin(), rest.substr(open + 1, rest.size() - open - 2));
    rest = rest.substr(0, open);
    if (rest.size() < 2 || rest.substr(rest.size() - 2) != "> ") break;
    rest.remove_suffix(1);
  }
  return buttons;
}

}  // namespace

ScreenSeen ScreenSeen::fromAnswer(const std::string& answer) {
  ScreenSeen seen;
  std::string_view text = answer;
  std::size_t start = std::string_view::npos;
  if (text.rfind(kOk, 0) == 0) {
    start = kOk.size();
  } else if (text.rfind(kFail, 0) == 0) {
    seen.refused = true;
    start = descriptionOfRefusal(text);
  }
  if (start == std::string_view::npos) return seen;
  text.remove_prefix(start);
  const std::size_t nameSize = screenNameAt(text);
  if (nameSize == 0) return seen;
  seen.name = std::string(text.substr(0, nameSize));
  text.remove_prefix(nameSize + 1);
  const std::size_t alerts = text.find(kAlertMark);
  seen.texts = textsOf(text.substr(0, alerts));
  if (alerts != std::string_view::npos) seen.alertButtons = buttonsOf(text.substr(alerts));
  return seen;
}

bool ScreenSeen::hasText(const std::string& text) const {
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

}  // namespace monkey
