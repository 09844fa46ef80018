#pragma once
// MyAccountVC: the balance screen. It shows the balance and the recharge
// offers the server lists ("Charge"/"getList") and buys a tapped offer along
// the road the server chose for the list: a store purchase (order_type 2),
// credited on the server with the store's transaction id and receipt and
// finished in the store's queue only after the server confirmed it; or a
// server-made order ("Charge"/"createOrder") paid through WeChat, after
// which the balance is asked again ("User"/"getMoney"), also once the screen
// has gone. Each balance learnt from a credit or a refresh goes to the one
// place that holds it (UserManager::balanceChanged), and the screen shows
// every balance posted from there, wherever it was learnt. Taps
// are ignored while a purchase runs (isInBuying). The balance is refreshed
// each time the app becomes active, for as long as the screen exists.
//
// Thread safety: main thread only.

#include <cstdint>
#include <memory>

#include "Src/ui/BaseViewController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Value.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableView.h"

class MyAccountVC : public BaseViewController,
                    public uikit::UITableViewDataSource,
                    public uikit::UITableViewDelegate {
 public:
  static constexpr const char* kInterfaceFile = "MyAccountVC";
  static constexpr const char* kRechargedMessage = "充值成功";
  static constexpr const char* kRechargeFailedMessage = "充值失败";
  static constexpr std::int32_t kStoreRechargeType = 2;
  static constexpr double kFailedListLeaveDelay = 0.7;
  static constexpr double kHeaderHeight = 120;
  static constexpr double kFooterHeight = 60;

  static void registerInterfaceFile();
  ~MyAccountVC() override;

  void viewDidLoad() override;
  void getDataAndIsNeedPlayWaitView(bool isNeedPlayWaitView);
  void getNowMoney();
  void goBack();

  long tableViewNumberOfRowsInSection(uikit::UITableView&, long) override;
  uikit::UITableViewCellPtr tableViewCellForRowAtIndexPath(uikit::UITableView& table,
                                                           const uikit::NSIndexPath& path) override;
  void tableViewDidSelectRowAtIndexPath(uikit::UITableView& table, const uikit::NSIndexPath& path) override;

  uikit::UIViewPtr navTopContentView;
  std::shared_ptr<uikit::UITableView> myTableView;
  std::shared_ptr<uikit::UILabel> myAccountLabel;
  uikit::UIViewPtr headerView;
  uikit::UIViewPtr footerView;
  foundation::Value dataArray = foundation::Value::makeArray();
  std::int32_t rechargeType = 0;
  bool isInBuying = false;

 private:
  void buildViews();
  void buyInStore(const foundation::Value& offer);
  void orderWithWeChat(long row);
  // Shows a balance the server answered and tells the rest of the app.

  std::shared_ptr<foundation::NotificationCenter::ObserverToken> activeObserver_;
  std::shared_ptr<foundation::NotificationCenter::ObserverToken> moneyObserver_;
};
