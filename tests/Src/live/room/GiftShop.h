#pragma once
// The gift shop of the local application server for room tests: "Live" /
// "giftList" answers the catalogue and the buyer's balance, "Live" /
// "gifts" charges the balance and answers the signed gift detail (the
// server answers a repeated "purchase_id" itself, without charging again);
// a balance below the price answers flag 2; "User" / "getMoney" answers the
// balance. Every balance goes with its number (BalanceVersion), one higher
// at each change. Each sale is handed to the announcer, when one is set, as
// the server's administrators announce it in the room. Sales' answers can be
// held (holdSales): the sale is made, its answer waits until released.
//
// Thread safety: the handlers run on the server's threads; every member
// takes the shop's mutex.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "Src/core/data/BalanceVersion.h"
#include "Src/live/session/LiveSessionSettings.h"
#include "Src/live/session/VelqMacroFile.h"
#include "tests/peers/appserver/AppServer.h"

namespace roomtest {

struct ShopGift {
  std::string id;
  int type;  // 0 small, other values big
  std::string name;
  std::int64_t price;
  bool combo;
  std::string picture;
};

class GiftShop {
 public:
  // Called on the server's thread with the sold gift's detail.
  using Announcer = std::function<void(const foundation::Value& detail)>;

  GiftShop(peers::AppServer& server, std::vector<ShopGift> gifts, std::int64_t balance)
      : gifts_(std::move(gifts)), balance_(balance) {
    server.setHandler("Live", "giftList", [this](const peers::AppRequest&) { return catalogue(); });
    server.setHandler("Live", "gifts", [this](const peers::AppRequest& request) { return held(buy(request)); });
    server.setHandler("User", "getMoney", [this](const peers::AppRequest&) {
      std::lock_guard lock(mutex_);
      foundation::Value payload = foundation::Value::makeDictionary();
      tellBalance(payload);
      return peers::AppReply::envelope(1, "", payload);
    });
  }
  ~GiftShop() { releaseSales(); }
  GiftShop(const GiftShop&) = delete;
  GiftShop& operator=(const GiftShop&) = delete;

  std::int64_t balance() const {
    std::lock_guard lock(mutex_);
    return balance_;
  }
  void setBalance(std::int64_t balance) {
    std::lock_guard lock(mutex_);
    balance_ = balance;
    ++balanceVersion_;
  }
  void holdSales() {
    std::lock_guard lock(mutex_);
    holding_ = true;
  }
  void releaseSales() {
    {
      std::lock_guard lock(mutex_);
      holding_ = false;
    }
    released_.notify_all();
  }
  int charges() const {
    std::lock_guard lock(mutex_);
    return charges_;
  }
  void setAnnouncer(Announcer announcer) {
    std::lock_guard lock(mutex_);
    announcer_ = std::move(announcer);
  }

 private:
  peers::AppReply catalogue() {
    std::lock_guard lock(mutex_);
    foundation::Value list = foundation::Value::makeArray();
    for (const ShopGift& gift : gifts_) {
      foundation::Value entry = foundation::Value::makeDictionary();
      entry.setObject(gift.id, "id");
      entry.setObject(gift.type, "type");
      entry.setObject(gift.name, "name");
      entry.setObject(gift.picture, "pic");
      entry.setObject(gift.combo ? 1 : 0, "is_combo");
      entry.setObject(gift.price, "price");
      list.addObject(entry);
    }
    foundation::Value payload = foundation::Value::makeDictionary();
    payload.setObject(list, "list");
    tellBalance(payload);
    return peers::AppReply::envelope(1, "", payload);
  }

  peers::AppReply buy(const peers::AppRequest& request) {
    std::lock_guard lock(mutex_);
    const ShopGift* gift = nullptr;
    for (const ShopGift& candidate : gifts_) {
      if (candidate.id == request.param("gift_id")) gift = &candidate;
    }
    if (!gift) return peers::AppReply::envelope(0, "礼物不存在");
    if (balance_ < gift->price) return peers::AppReply::envelope(2, "余额不足");
    balance_ -= gift->price;
    ++balanceVersion_;
    ++charges_;
    foundation::Value detail = foundation::Value::makeDictionary();
    detail.setObject(gift->type, "type");
    detail.setObject(gift->id, "gift_id");
    // One sender's sends of one gift share the combo key.
    detail.setObject(request.param("accesskey") + "_" + gift->id, "messageId");
    detail.setObject(std::to_string(gift->price), "price");
    detail.setObject(gift->name, "name");
    detail.setObject(gift->picture, "pic");
    detail.setObject("送了一个" + gift->name, "viewer_text");
    detail.setObject("送给你一个" + gift->name, "liver_text");
    tellBalance(detail);
    detail.setObject(
        VelqMacroFile::giftCheckValueWithDetail(detail, LiveSessionSettings::fromEnvironment().giftCheckText), "temp");
    if (announcer_) announcer_(detail);
    return peers::AppReply::envelope(1, "", detail);
  }

  void tellBalance(foundation::Value& payload) const {
    payload.setObject(std::to_string(balance_), "money");
    payload.setObject(balanceVersion_, BalanceVersion::kKey);
  }

  // Waits, on the server's thread, while sales are held.
  peers::AppReply held(peers::AppReply reply) {
    std::unique_lock lock(mutex_);
    released_.wait(lock, [this] { return !holding_; });
    return reply;
  }

  mutable std::mutex mutex_;
  std::condition_variable released_;
  bool holding_ = false;
  std::vector<ShopGift> gifts_;
  std::int64_t balance_;
  std::int64_t balanceVersion_ = 0;
  int charges_ = 0;
  Announcer announcer_;
};

}  // namespace roomtest
