#pragma once
// KMToMoneyVC: exchanges received mileage into balance at four fixed
// offers. A tapped offer asks the server ("Live"/"addMoney" with type "1"),
// which checks the pair against its own rates and answers the mileage left;
// the label then shows exactly that answer. Taps are ignored while an
// exchange runs, so a double tap sends one request. Each tap's request
// carries an id of its own ("purchase_id"), so a request the transport
// sends again is applied once by the server.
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
  static constexpr const char* kPurchaseIdKey = "purchase_id";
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
  std::string newExchangeId();

  int exchangeCount_ = 0;
};
