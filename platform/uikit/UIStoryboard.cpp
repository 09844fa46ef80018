/*
 * Keeps one shared two-level map, from storyboard name to screen identifier to factory, which
 * registration fills and the two lookups only read.
 */
#include "platform/uikit/UIStoryboard.h"

#include <map>

namespace uikit {
namespace {

using Registry = std::map<std::string, std::map<std::string, UIStoryboard::Factory>>;

// Built at the first call, so registrations made while other statics initialize find a live map.
Registry& registry() {
  static Registry screens;
  return screens;
}

}  // namespace

void UIStoryboard::registerViewController(const std::string& storyboard, const std::string& identifier,
                                          Factory factory) {
  registry()[storyboard][identifier] = std::move(factory);
}

std::shared_ptr<UIStoryboard> UIStoryboard::storyboardWithName(const std::string& name) {
  if (!registry().contains(name)) return nullptr;
  return std::make_shared<UIStoryboard>(name);
}

UIViewControllerPtr UIStoryboard::instantiateViewControllerWithIdentifier(const std::string& identifier) const {
  // Unlike operator[], find adds no empty storyboard for an unknown name.
  auto board = registry().find(name_);
  if (board == registry().end()) return nullptr;
  auto screen = board->second.find(identifier);
  return screen == board->second.end() ? nullptr : screen->second();
}

}  // namespace uikit
