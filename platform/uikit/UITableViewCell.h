/*
 * Declares the row view, which creates its content view, two labels and image view as members and
 * hands out const references to their pointers, so callers can alter these views but not swap
 * them. The accessory view alone starts out null and is replaced through a setter. Selection
 * style, accessory type and separator inset are merely stored by their setters, with no layout
 * asked for here. Selection, highlight and reuse go through virtual methods, so a subclass can add
 * its own look to them.
 */
#pragma once
// A table row's view: a content view holding the text label, detail label
// and image view of its style, selected and highlighted states, an
// accessory, its separator inset and the identifier under which the table
// reuses it.
//
// Thread safety: main thread only.

#include <string>

#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"

namespace uikit {

enum class UITableViewCellStyle { Default = 0, Value1 = 1, Value2 = 2, Subtitle = 3 };
// Zero means None, so a zero-initialised value is not the Default style, which is 3.
enum class UITableViewCellSelectionStyle { None = 0, Blue = 1, Gray = 2, Default = 3 };
enum class UITableViewCellAccessoryType { None = 0, DisclosureIndicator = 1, DetailDisclosureButton = 2, Checkmark = 3 };

class UITableViewCell : public UIView {
 public:
  static constexpr double kDefaultHeight = 44;
  static constexpr double kTextInset = 15;

  UITableViewCell() : UITableViewCell(UITableViewCellStyle::Default, "") {}
  explicit UITableViewCell(const CGRect& frame);
  UITableViewCell(UITableViewCellStyle style, const std::string& reuseIdentifier);

  const std::string& reuseIdentifier() const { return reuseIdentifier_; }
  UITableViewCellStyle style() const { return style_; }
  const UIViewPtr& contentView() const { return contentView_; }
  const std::shared_ptr<UILabel>& textLabel() const { return textLabel_; }
  const std::shared_ptr<UILabel>& detailTextLabel() const { return detailTextLabel_; }
  const std::shared_ptr<UIImageView>& imageView() const { return imageView_; }

  bool isSelected() const { return selected_; }
  // As with any virtual method, the default for animated comes from the static type of the
  // caller's pointer, so an override should repeat the same default.
  virtual void setSelected(bool selected, bool animated = false);
  bool isHighlighted() const { return highlighted_; }
  virtual void setHighlighted(bool highlighted, bool animated = false);
  UITableViewCellSelectionStyle selectionStyle() const { return selectionStyle_; }
  void setSelectionStyle(UITableViewCellSelectionStyle style) { selectionStyle_ = style; }
  UITableViewCellAccessoryType accessoryType() const { return accessoryType_; }
  void setAccessoryType(UITableViewCellAccessoryType type) { accessoryType_ = type; }
  const UIViewPtr& accessoryView() const { return accessoryView_; }
  void setAccessoryView(UIViewPtr view);
  UIEdgeInsets separatorInset() const { return separatorInset_; }
  void setSeparatorInset(const UIEdgeInsets& inset) { separatorInset_ = inset; }

  // Called before the table hands the cell out again: clears the states.
  virtual void prepareForReuse();
  void layoutSubviews() override;
  // Needs no null check, because textLabel_ is made by its member initialiser for every style and
  // has no setter here.
  std::string describedText() const override { return textLabel_->describedText(); }

 private:
  void setUp();

  UITableViewCellStyle style_ = UITableViewCellStyle::Default;
  std::string reuseIdentifier_;
  UIViewPtr contentView_ = std::make_shared<UIView>();
  std::shared_ptr<UILabel> textLabel_ = std::make_shared<UILabel>();
  std::shared_ptr<UILabel> detailTextLabel_ = std::make_shared<UILabel>();
  std::shared_ptr<UIImageView> imageView_ = std::make_shared<UIImageView>();
  UIViewPtr accessoryView_;
  bool selected_ = false;
  bool highlighted_ = false;
  UITableViewCellSelectionStyle selectionStyle_ = UITableViewCellSelectionStyle::Default;
  UITableViewCellAccessoryType accessoryType_ = UITableViewCellAccessoryType::None;
  // The left inset equals kTextInset, but as a separate literal: changing the constant does not
  // move the separator.
  UIEdgeInsets separatorInset_{0, 15, 0, 0};
};

using UITableViewCellPtr = std::shared_ptr<UITableViewCell>;

}  // namespace uikit
