/*
 * Shows a ranking of contributors, with the leading ones on a podium in the table header and the
 * rest as rows below. The header is built once with all its places and must exist before a reply
 * is handled, since each first page refills it and sets its height. A first page replaces both
 * podium and rows, while later pages only add rows. Tapping a podium picture or a row opens that
 * person's card.
 */
#include "Src/account/people/RichGuysDetailVC.h"

#include "Src/account/people/PeopleCommon.h"
#include "Src/ui/StringFun.h"
#include "platform/uikit/FieldIsolate.h"
#include "platform/uikit/UIScreen.h"

using foundation::Value;
using uikit::CGRectMake;

namespace {

constexpr double kContributionFontSize = 15;
constexpr double kLineHeight = 0.5;
// The podium's places: top, height, circle side; the first place stands
// centred with its texts below, the others with their texts to the right.
constexpr double kPlaceTops[] = {0, 135, 237};
// Each top is the sum of the heights before it: 135, then 135 + 102 = 237. Changing a height means
// moving the tops after it.
constexpr double kPlaceHeights[] = {135, 102, 112};
constexpr double kPlaceCircles[] = {80, 64, 64};
// The gap lies on both sides, so a circle of 80 holds a head of 68 and one of 64 holds a head of
// 52.
constexpr double kCircleToHead = 6;
constexpr double kSideInset = 30;
constexpr double kTextGap = 15;
constexpr double kTextHeight = 20;
// Row parts.
constexpr double kIndexWidth = 60;
constexpr double kRowCircle = 48;

// Built on first use and then shared by every label.
const uikit::UIColorPtr& contributionColor() {
  static const uikit::UIColorPtr color = uikit::UIColor::colorWithRed(255 / 255.0, 83 / 255.0, 83 / 255.0, 1);
  return color;
}

std::shared_ptr<uikit::UILabel> makeLabel(double size, double white) {
  auto label = std::make_shared<uikit::UILabel>();
  label->setFont(uikit::UIFont::systemFontOfSize(size));
  label->setTextColor(uikit::UIColor::colorWithWhite(white, 1));
  return label;
}

// Returns a plain square; the caller rounds it by setting the corner radius to half the side.
uikit::UIViewPtr makeCircle(double side) {
  auto circle = std::make_shared<uikit::UIView>(CGRectMake(0, 0, side, side));
  circle->setBackgroundColor(uikit::UIColor::colorWithRed(1, 0.85, 0.55, 1));
  return circle;
}

}  // namespace

// Clears the label for an empty value, so a reused row does not keep the previous person's figure.
// Otherwise the number is passed a second time on its own, as the part of the text that gets the
// font and colour.
void showContribution(uikit::UILabel& label, const std::string& contributionKM) {
  if (contributionKM.empty()) {
    label.setText("");
    return;
  }
  const auto text = StringFun::getAtrStringWithAllString(Value("贡献  " + uikit::isolatedField(contributionKM) + "  里程"),
                                                         Value(contributionKM),
                                                         uikit::UIFont::systemFontOfSize(kContributionFontSize),
                                                         contributionColor());
  if (text) label.setAttributedText(*text);
}

RichGuysDetailTVCell::RichGuysDetailTVCell()
    : uikit::UITableViewCell(uikit::UITableViewCellStyle::Default, kIdentifier),
      indexLabel(makeLabel(14, 0.45)),
      personBgView(makeCircle(kRowCircle)),
      personHeaderView(std::make_shared<PersonHeadView>(CGRectMake(0, 0, kRowCircle - 4, kRowCircle - 4))),
      nameLabel(makeLabel(15, 0.2)),
      kmLabel(makeLabel(12, 0.5)) {
  indexLabel->setTextAlignment(uikit::NSTextAlignment::Center);
  personBgView->layer()->setCornerRadius(kRowCircle / 2);
  // The order matters: the circle is added before the head picture, so the picture lies on top and
  // the circle shows as a ring around it.
  for (const uikit::UIViewPtr& view : std::vector<uikit::UIViewPtr>{indexLabel, personBgView, personHeaderView,
                                                                   nameLabel, kmLabel}) {
    contentView()->addSubview(view);
  }
}

// The index counts rows, not ranks, so the place is offset by the people on the podium. The user
// must not be null.
void RichGuysDetailTVCell::configureWithObj(const std::shared_ptr<OtherUserObj>& user, long index) {
  const long place = index + kFirstRowPlace;
  indexLabel->setText(index <= kLastPrefixedRowIndex ? "NO." + std::to_string(place) : std::to_string(place));
  // Without a tap block the picture takes no touches, so a tap on it reaches the row and selects
  // it.
  personHeaderView->setUpWithUserObj(user, nullptr);
  nameLabel->setText(user->username);
  showContribution(*kmLabel, user->contributionKM);
}

void RichGuysDetailTVCell::layoutSubviews() {
  uikit::UITableViewCell::layoutSubviews();
  const uikit::CGRect b = contentView()->bounds();
  indexLabel->setFrame(CGRectMake(0, 0, kIndexWidth, b.size.height));
  personBgView->setFrame(CGRectMake(kIndexWidth, (b.size.height - kRowCircle) / 2, kRowCircle, kRowCircle));
  const double head = personHeaderView->bounds().size.width;
  // The head is 48 - 4 = 44 wide, so an inset of 2 centres it in the circle. Its size is read back
  // from the view, which keeps it as constructed.
  personHeaderView->setFrame(CGRectMake(kIndexWidth + 2, (b.size.height - head) / 2, head, head));
  // Texts start at 60 + 48 + 15 = 123 and run to the right edge, the name ending at the row's
  // middle and the contribution starting there.
  const double textLeft = kIndexWidth + kRowCircle + kTextGap;
  nameLabel->setFrame(CGRectMake(textLeft, b.size.height / 2 - kTextHeight, b.size.width - textLeft, kTextHeight));
  kmLabel->setFrame(CGRectMake(textLeft, b.size.height / 2, b.size.width - textLeft, kTextHeight));
}

RichGuysDetailVC::RichGuysDetailVC() : PeopleListScreen(RichGuysDetailTVCell::kRowHeight, kEmptyText) {}

void RichGuysDetailVC::viewDidLoad() {
  PeopleListScreen::viewDidLoad();
  titleLabel->setText("贡献榜");
  myTableView->registerClass([](const std::string&) { return std::make_shared<RichGuysDetailTVCell>(); },
                             RichGuysDetailTVCell::kIdentifier);
  // Has to come before the request below, because handling the reply uses the header and its
  // places without a null check.
  setUpHeaderView();
  // The uid is passed as a function, so it is read when that function is called and not fixed
  // here.
  setPaging({"Live", "incomeList", kPageLimit, [this] { return liverUid; }});
  getDataAndIsNeedPlayWaitView(true);
}

void RichGuysDetailVC::setUpHeaderView() {
  const double width = uikit::UIScreen::mainScreen().bounds().size.width;
  headerView = std::make_shared<uikit::UIView>(CGRectMake(0, 0, width, kHeaderHeights[kPodiumPlaces]));
  headerView->setBackgroundColor(uikit::UIColor::whiteColor());
  // Unfilled places are never hidden, so clipping is what keeps those beyond the header's lower
  // edge from drawing over the rows.
  headerView->setClipsToBounds(true);
  for (std::size_t i = 0; i < kPodiumPlaces; ++i) {
    Place& place = places[i];
    const double top = kPlaceTops[i];
    const double circle = kPlaceCircles[i];
    const double head = circle - 2 * kCircleToHead;
    place.bgView = makeCircle(circle);
    place.headView = std::make_shared<PersonHeadView>(CGRectMake(0, 0, head, head));
    place.nameLabel = makeLabel(i == 0 ? 17 : 15, 0.2);
    place.kmLabel = makeLabel(12, 0.5);
    place.line = std::make_shared<uikit::UIView>();
    place.line->setBackgroundColor(uikit::UIColor::colorWithWhite(0.85, 1));
    if (i == 0) {
      const double left = (width - circle) / 2;
      // For the first place the circle spans 8 to 88, the name starts at 90 and the contribution
      // at 110, ending at 130, just above the line at 134.5.
      place.bgView->setFrame(CGRectMake(left, top + 8, circle, circle));
      place.nameLabel->setFrame(CGRectMake(0, top + 8 + circle + 2, width, kTextHeight));
      place.kmLabel->setFrame(CGRectMake(0, top + 8 + circle + 2 + kTextHeight, width, kTextHeight));
      place.nameLabel->setTextAlignment(uikit::NSTextAlignment::Center);
      place.kmLabel->setTextAlignment(uikit::NSTextAlignment::Center);
    } else {
      // Circle and texts share the place's vertical middle. For the second place the circle starts
      // at 135 + (102 - 64) / 2 = 154, the texts start at x = 30 + 64 + 15 = 109, and they meet at
      // y = 186.
      const double circleTop = top + (kPlaceHeights[i] - circle) / 2;
      place.bgView->setFrame(CGRectMake(kSideInset, circleTop, circle, circle));
      const double textLeft = kSideInset + circle + kTextGap;
      const double middle = top + kPlaceHeights[i] / 2;
      place.nameLabel->setFrame(CGRectMake(textLeft, middle - kTextHeight, width - textLeft, kTextHeight));
      place.kmLabel->setFrame(CGRectMake(textLeft, middle, width - textLeft, kTextHeight));
    }
    const uikit::CGRect bg = place.bgView->frame();
    place.headView->setFrame(CGRectMake(bg.origin.x + kCircleToHead, bg.origin.y + kCircleToHead, head, head));
    // The circles are round and the lines half a point high.
    place.bgView->layer()->setCornerRadius(circle / 2);
    place.line->setFrame(CGRectMake(0, top + kPlaceHeights[i] - kLineHeight, width, kLineHeight));
    for (const uikit::UIViewPtr& view :
         std::vector<uikit::UIViewPtr>{place.bgView, place.headView, place.nameLabel, place.kmLabel, place.line}) {
      headerView->addSubview(view);
    }
  }
}

// Splits the first page: five contributors give three podium places and two rows, while two give
// two places and no rows. Taking the minimum keeps the iterators in range for a short or empty
// list.
void RichGuysDetailVC::handleDataWithRequest(const Value& reply) {
  auto contributors = OtherUserObj::convertToOtherUserObjArrayWithDictArray(reply["list"]);
  const std::size_t podium = std::min(contributors.size(), kPodiumPlaces);
  headerDataArray.assign(contributors.begin(), contributors.begin() + static_cast<long>(podium));
  dataArray.assign(contributors.begin() + static_cast<long>(podium), contributors.end());
  reloadHeaderView();
  reloadList();
}

// Later pages leave the podium alone, so rows keep their places as the list grows.
void RichGuysDetailVC::appendPage(const Value& reply) {
  for (auto& user : OtherUserObj::convertToOtherUserObjArrayWithDictArray(reply["list"])) {
    dataArray.push_back(std::move(user));
  }
  reloadList();
}

void RichGuysDetailVC::reloadHeaderView() {
  const std::size_t filled = headerDataArray.size();
  if (filled > 0) configureTheFirst(headerDataArray[0]);
  if (filled > 1) configureTheSecond(headerDataArray[1]);
  if (filled > 2) configureTheThird(headerDataArray[2]);
  uikit::CGRect frame = headerView->frame();
  // The heights are indexed by the number of filled places, from 0 up to the full podium, so that
  // table needs one entry more than there are places.
  frame.size.height = kHeaderHeights[filled];
  headerView->setFrame(frame);
  // Assigned again although it is the same view, because a table view takes up a changed header
  // height only when the header is set.
  myTableView->setTableHeaderView(headerView);
}

void RichGuysDetailVC::configureTheFirst(const std::shared_ptr<OtherUserObj>& user) { configurePlace(0, user); }
void RichGuysDetailVC::configureTheSecond(const std::shared_ptr<OtherUserObj>& user) { configurePlace(1, user); }
void RichGuysDetailVC::configureTheThird(const std::shared_ptr<OtherUserObj>& user) { configurePlace(2, user); }

// Unlike a row, a place has no selection to rely on, so its picture gets its own tap that opens
// the card.
void RichGuysDetailVC::configurePlace(std::size_t index, const std::shared_ptr<OtherUserObj>& user) {
  Place& place = places[index];
  place.headView->setUpWithUserObjAndTapToGoToPersonPage(user);
  place.nameLabel->setText(user->username);
  showContribution(*place.kmLabel, user->contributionKM);
}

long RichGuysDetailVC::tableViewNumberOfRowsInSection(uikit::UITableView&, long) {
  return static_cast<long>(dataArray.size());
}

uikit::UITableViewCellPtr RichGuysDetailVC::tableViewCellForRowAtIndexPath(uikit::UITableView& table,
                                                                           const uikit::NSIndexPath& path) {
  auto cell = table.dequeueReusableCellWithIdentifierForIndexPath(RichGuysDetailTVCell::kIdentifier, path);
  if (auto row = std::dynamic_pointer_cast<RichGuysDetailTVCell>(cell)) {
    // The row index maps straight onto the array, which already excludes the podium; an index out
    // of range throws here.
    row->configureWithObj(dataArray.at(static_cast<std::size_t>(path.row)), path.row);
  }
  return cell;
}

double RichGuysDetailVC::tableViewHeightForRowAtIndexPath(uikit::UITableView&, const uikit::NSIndexPath&) {
  return RichGuysDetailTVCell::kRowHeight;
}

void RichGuysDetailVC::tableViewDidSelectRowAtIndexPath(uikit::UITableView& table, const uikit::NSIndexPath& path) {
  // Deselects before the range check, so the highlight goes away even when no card opens.
  table.deselectRowAtIndexPath(path, true);
  // The negative test comes first, since casting a negative row to an unsigned type would give a
  // huge number.
  if (path.row < 0 || static_cast<std::size_t>(path.row) >= dataArray.size()) return;
  travel::people::showPersonCard(dataArray[static_cast<std::size_t>(path.row)]->uid);
}
