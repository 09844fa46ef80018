#pragma once
// The toast of the picture subsystem: at location 2 over the view of the
// app delegate's root navigation controller (the window when there is none).
//
// Thread safety: main thread only.

#include <string>

namespace travel::RootNavToast {

constexpr int kLocation = 2;

void show(const std::string& message);

}  // namespace travel::RootNavToast
