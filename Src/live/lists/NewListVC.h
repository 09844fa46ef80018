#pragma once
// NewListVC: the home's "最新" column, the newest lives ("hot" 0).
//
// Thread safety: main thread only.

#include "Src/live/lists/LiveListVC.h"

class NewListVC : public LiveListVC {
 public:
  static constexpr std::int32_t kHotParameter = 0;
  NewListVC() : LiveListVC(kHotParameter) {}
};
