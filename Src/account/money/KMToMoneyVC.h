#pragma once
// KMToMoneyVC: exchanges received mileage into balance at four fixed
// offers. A tapped offer asks the server ("Live"/"addMoney" with type "1"),
// which checks the pair against its own rates and answers the mileage left;
// the label then shows exactly that answer. Taps are ignored while an
// exchange runs, so a double tap sends one request. Each exchange carries an
// id ("purchase_id") made at its tap; until the server confirms it, a new
// tap on the same offer by the same user is a retry and sends the same id,
// so an exchange whose reply was lost is applied once however often it is
// tapped again. The unconfirmed exchange is kept in the user defaults, so
// leaving the screen and coming back keeps it too.
//
// Thread safety: main thread only.

#include <memory>
#include <string>

#include "Src/ui/BaseViewController.h"
#include "platform/foundation/Value.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableView.h"

class KMToMoneyVC : public BaseViewController,
                    public uikit::UITableViewDataSource,
                    public uikit::UITableViewDelegate {
 public:
  static constexpr const char* kInterfaceFile = "KMToMoneyVC";
  static constexpr const char* kExchangeType = "1";
  static constexpr const char* kExchangeIdKey = "purchase_id";
  // The user defaults key of the exchange sent and not yet confirmed: its
  // user's "uid", the offer's "money" and "cost", and its "id".
  static constexpr const char* kPendingExchangeKey = "KMToMoneyPendingExchange";
  static constexpr double kHeaderHeight = 120;

  static void registerInterfaceFile();
  // The four offers: "price" (shown), "money" (balance gained), "cost"
  // (mileage spent).
  static foundation::Value exchangeOffers();

  void viewDidLoad() override;
  void setMyKm(const std::string& km) { myKm = km; }
  void goBack();

  long tableViewNumberOfRowsInSection(uikit::UITableView&, long) override;
  uikit::UITableViewCellPtr tableViewCellForRowAtIndexPath(uikit::UITableView& table,
                                                           const uikit::NSIndexPath& path) override;
  void tableViewDidSelectRowAtIndexPath(uikit::UITableView& table, const uikit::NSIndexPath& path) override;

  std::string myKm;
  uikit::UIViewPtr navTopContentView;
  std::shared_ptr<uikit::UITableView> myTableView;
  std::shared_ptr<uikit::UILabel> myAccountLabel;
  foundation::Value dataArray = foundation::Value::makeArray();
  bool isInBuying = false;

 private:
  void buildViews();
  // The id for an exchange of `offer`: the unconfirmed one's when it is the
  // same user's of the same offer, else a new one, kept as unconfirmed.
  static std::string exchangeIdFor(const foundation::Value& offer);
  // The server confirmed the exchange with this id.
  static void confirmExchange(const std::string& id);
};
