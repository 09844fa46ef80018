/*
 * Maps each nib name to a type-erased loader and the owner type it was registered for; registering
 * a name again replaces its loader.
 */
#include "platform/uikit/UINib.h"

#include <map>

namespace uikit {
namespace {

struct Entry {
  std::type_index owner;
  std::function<std::vector<UIViewPtr>(void*)> loader;
};

std::map<std::string, Entry>& nibs() {
  static std::map<std::string, Entry> registry;
  return registry;
}

}  // namespace

void UINib::registerErased(const std::string& name, std::type_index owner, ErasedLoader loader) {
  nibs().insert_or_assign(name, Entry{owner, std::move(loader)});
}

std::vector<UIViewPtr> UINib::loadErased(const std::string& name, std::type_index owner, void* instance) {
  auto it = nibs().find(name);
  // The types must match before the call, because the loader casts the void pointer back
  // unchecked.
  if (it == nibs().end() || it->second.owner != owner) return {};
  return it->second.loader(instance);
}

bool UINib::hasNib(const std::string& name) { return nibs().contains(name); }

}  // namespace uikit
