#pragma once
// RootStack: the account screens' ways onto the app's root navigation
// stack: pushing a screen made from its interface file's name, and the toast
// at location 2 over the stack's view.
//
// Thread safety: main thread only.

#include <cstdint>
#include <string>

#include "platform/uikit/UIViewController.h"

namespace travel::rootstack {

inline constexpr std::int32_t kToastLocation = 2;

// Pushes `screen` on the root navigation stack, animated; false when there
// is no screen or no stack.
bool push(const uikit::UIViewControllerPtr& screen);
// The screen registered under `interfaceFile`, pushed; null when none is
// registered.
uikit::UIViewControllerPtr pushInterfaceFile(const std::string& interfaceFile);
// The toast over the root navigation controller's view.
void toast(const std::string& message);
// The toast over `view`.
void toastOver(const uikit::UIViewPtr& view, const std::string& message);

}  // namespace travel::rootstack
