#pragma once
// Segments of equal width with titles; a tap selects the segment under it
// and fires UIControlEventValueChanged (a momentary control shows no
// selection afterwards). setSelectedSegmentIndex changes it quietly. It
// draws a rounded tinted outline with lines between the segments, the
// selected segment filled with the tint and titled in white, the others
// titled in the tint.
//
// Thread safety: main thread only.

#include <string>
#include <vector>

#include "platform/uikit/UIControl.h"

namespace uikit {

inline constexpr long UISegmentedControlNoSegment = -1;

class UISegmentedControl : public UIControl {
 public:
  explicit UISegmentedControl(const std::vector<std::string>& items);

  long numberOfSegments() const { return static_cast<long>(titles_.size()); }
  long selectedSegmentIndex() const { return selected_; }
  void setSelectedSegmentIndex(long index);
  std::string titleForSegmentAtIndex(long index) const;
  void setTitle(const std::string& title, long segment);
  void insertSegmentWithTitle(const std::string& title, long segment, bool animated);
  void removeSegmentAtIndex(long segment, bool animated);
  void removeAllSegments();
  bool isMomentary() const { return momentary_; }
  void setMomentary(bool momentary) { momentary_ = momentary; }

  void handleTapAtPoint(CGPoint point) override;
  void drawRect(const CGRect& rect) override;
  std::string describedText() const override { return titleForSegmentAtIndex(selected_); }

 private:
  std::vector<std::string> titles_;
  long selected_ = UISegmentedControlNoSegment;
  bool momentary_ = false;
};

}  // namespace uikit
