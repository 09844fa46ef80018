#pragma once
// Nibs as a registry of named loaders: a loader builds the nib's top-level
// views and connects the owner's outlets. A nib is registered for one owner
// type; loading it for another owner type loads nothing.
//
// Thread safety: main thread only.

#include <functional>
#include <string>
#include <typeindex>
#include <vector>

#include "platform/uikit/UIView.h"

namespace uikit {

class UINib {
 public:
  template <class Owner>
  using Loader = std::function<std::vector<UIViewPtr>(Owner& owner)>;

  template <class Owner>
  static void registerNib(const std::string& name, Loader<Owner> loader) {
    registerErased(name, typeid(Owner), [loader](void* owner) { return loader(*static_cast<Owner*>(owner)); });
  }

  // The nib's top-level views with the owner's outlets connected; empty for
  // an unknown nib or another owner type.
  template <class Owner>
  static std::vector<UIViewPtr> loadNibNamed(const std::string& name, Owner& owner) {
    return loadErased(name, typeid(Owner), &owner);
  }

  static bool hasNib(const std::string& name);

 private:
  using ErasedLoader = std::function<std::vector<UIViewPtr>(void*)>;
  static void registerErased(const std::string& name, std::type_index owner, ErasedLoader loader);
  static std::vector<UIViewPtr> loadErased(const std::string& name, std::type_index owner, void* instance);
};

}  // namespace uikit
