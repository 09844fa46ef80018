#pragma once
// The local world: what the local application server knows when the app
// runs outside tests. It reads one folder of plain JSON files at start
// (travellers.json, countries.json, lives.json, gifts.json, money.json,
// messages.json, carousel.json, adverts.json, badwords.json, pushes.json,
// site.json) and the pages under pages/ (site.json names the product's web
// site's pages and its bucket's by path), keeps the books that change while it runs (codes, log-in
// tokens, follows, bans, profiles, balances, mileage, orders) and, installed
// on an AppServer, answers every action the app calls:
// - log-in: "User"/"sendSmsCode" issues the traveller's fixed code from the
//   data (a random one for a number without one; "ak" must be the number's
//   double MD5), "User"/"loginNew" checks its MD5 once and answers the
//   traveller with a fresh access key; "User"/"pfLogin" logs in the
//   traveller whose WeChat, QQ or Weibo account the platform confirms
//   ("pf_access_token" asked of the platform's web API for "pf_id", the
//   WeChat union id matching "pf_union_id" when sent, "ak" the MD5 of
//   "pf_id" followed by "pf_type"), and refuses an account no traveller
//   has; "User"/"bindUnionid" records the WeChat union id "unionid" with
//   the caller (its "accesskey" required) once WeChat confirms that
//   "pf_access_token" of "pf_id" is of that union id;
//   GET kTextMessagesPath?mobile=M answers the last text message sent to M
//   (the phone's message box), 404 when none;
// - people: "User"/"hommePage", "User"/"search", "User"/"myFans",
//   "User"/"myFocus", "User"/"doFocus", "Forbidden"/"blackList",
//   "Forbidden"/"forbiddenRoomTalk", "User"/"editUserInfo",
//   "User"/"authUser", "Index"/"report", "Index"/"feedback",
//   "Index"/"badwords", "Index"/"iosAd";
// - lives: "Live"/"getList" (hot, with the carousel under "scoll" on the
//   first page, or newest), "Live"/"focusList", "Live"/"watchUser",
//   "Live"/"incomeList", "Live"/"addViewer", "Live"/"quitLive",
//   "Live"/"liveError", "Live"/"qiniuReport", "Live"/"praise",
//   "Live"/"liveStatus", "Live"/"createLive" (refused: broadcasting needs
//   the road's streaming server, which installs its own), "Live"/"closeLive";
//   "Index"/"getSysmsg" and "Index"/"haveNewSysmsg";
// - money: "Live"/"giftList", "Live"/"gifts", "Charge"/"getList",
//   "User"/"getMoney", "Live"/"addMoney" (store credit: the receipt must be
//   signed with the store's key and name the transaction and an offer; the
//   offer's own amount goes to the caller once per transaction, and only
//   when the caller is the buyer the credit names in "buyer_uid": a credit
//   naming nobody or someone else is refused; with "type" "1" a mileage
//   exchange at the data's
//   rates), "Charge"/"createOrder"
//   (credited when payOrder() is called, as the payment's notice would);
// - GET kAdvertPath (an advert by "adplace_id"), GET kAdvertClickPath, and
//   GET kPagePrefix + name for the pages (the web activity page, replays).
// The caller is the traveller named by "Luid"; an "accesskey" sent along
// must be the one its log-in was given. Data names pictures by file name;
// replies carry them as addresses of the picture server. A page names a
// picture as kPagePictureMark + "/" + its file name; the page is served with
// the picture server's origin in the mark's place.
//
// Thread safety: every public member may be called from any thread; the
// handlers run on the server's threads and share one mutex.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/Value.h"
#include "tests/peers/appserver/AppServer.h"
#include "tests/peers/pictures/PictureServer.h"
#include "tests/peers/social/PlatformWebPeer.h"
#include "tests/peers/webpages/WebPageServer.h"

namespace peers {

struct WorldTraveller {
  std::string id;
  std::string name;
  std::string mobile;
  std::string smsCode;  // the fixed code texted at log-in; empty: a random one
  // The messaging account the app logs in with.
  std::string messagingName;
  std::string messagingPassword;
  bool host = false;  // may broadcast from the start
  // The account at a social platform the traveller logs in with; its
  // platform is empty for none.
  PlatformAccount platformAccount;
};

class LocalWorld {
 public:
  static constexpr const char* kTextMessagesPath = "/textMessages";
  static constexpr const char* kAdvertPath = "/ad/show";
  static constexpr const char* kAdvertClickPath = "/ad/click";
  static constexpr const char* kPagePrefix = "/web/";
  // Stands for the picture server's origin in the pages.
  static constexpr const char* kPagePictureMark = "{pictures}";
  // The app's variable for the phone's text-message box.
  static constexpr const char* kTextMessagesVariable = "TL_TEXT_MESSAGES_URL";
  static constexpr const char* kTextMessagePrefix = "【旅行直播】您的验证码是 ";
  static constexpr const char* kExchangeType = "1";
  // The store credit's buyer, as the store kept it with the purchase.
  static constexpr const char* kBuyerKey = "buyer_uid";

  // The seeded world in the source tree, and its pictures as the build
  // renders them.
  static std::string defaultFolder();
  static std::string defaultPictureFolder();

  // Loads the world in `folder`; null with `error` naming the file and the
  // fault when a file is missing or not what it should be. Pictures are
  // addressed below `pictureOrigin`; receipts are checked with `receiptKey`.
  static std::unique_ptr<LocalWorld> load(const std::string& folder, const std::string& pictureOrigin,
                                          const std::string& receiptKey, std::string& error);

  LocalWorld(const LocalWorld&) = delete;
  LocalWorld& operator=(const LocalWorld&) = delete;

  // Answers the app's actions on `server`, which serves the world's pages
  // too; may be called before the server starts.
  void install(AppServer& server);
  // Puts the world's pages on `server` under kPagePrefix, and the product's
  // web site's pages (its root "/", the settings' "关于我们") at their paths:
  // that server stands for the site too.
  void addPagesTo(WebPageServer& server) const;
  // The pages the product keeps on the bucket host of its stored pictures
  // (the agreements and the safety notice the app opens), by path ("/common/...").
  const std::map<std::string, std::string>& bucketPages() const;
  // Addresses the pages below `origin` ("https://127.0.0.1:PORT") instead of
  // the application server's origin. Call before the server starts.
  void setPageOrigin(std::string origin);
  // The address of a page of the world ("activity.html").
  std::string pageURL(const std::string& name) const;

  // The lives really broadcasting now (list dictionaries, newest first), as
  // the viewer `viewerUid` sees them (their host's "user" tells whether the
  // viewer follows); they come before the seeded ones in the live lists.
  using LiveSource = std::function<foundation::Value(const std::string& viewerUid)>;
  void setBroadcastingLives(LiveSource source);
  // Hears each gift sold: the host's uid, the giver's uid and name and the
  // signed detail the giver was answered. The service's administrators
  // announce it in the host's room: apps show only their announcements.
  using SaleListener = std::function<void(const std::string& hostUid, const std::string& giverUid,
                                          const std::string& giverName, const foundation::Value& detail)>;
  void setSaleListener(SaleListener listener);
  // Hears each talk ban made or lifted in a host's room: the host's uid, the
  // viewer's uid and name, and whether the viewer may talk now. The
  // service's administrators tell the room, so the viewer's app knows.
  using BanListener =
      std::function<void(const std::string& hostUid, const std::string& uid, const std::string& name, bool mayTalk)>;
  void setBanListener(BanListener listener);
  // Whether the host `hostUid` has banned `uid` from talking in her room.
  bool banned(const std::string& hostUid, const std::string& uid) const;

  // Where the world asks the platforms about their accounts: their web APIs
  // at `origin` over HTTPS (its certificate trusted from `caFile`), the app
  // known to QQ as `qqAppId`. Call before the server starts.
  struct PlatformWebAPI {
    std::string origin;
    std::string caFile;
    std::string qqAppId;
  };
  void setPlatformWebAPI(PlatformWebAPI api);
  // The platform accounts of the travellers, for the platforms to know.
  std::vector<PlatformAccount> platformAccounts() const;
  // Whether the traveller has bound a WeChat union id.
  bool boundWeChat(const std::string& uid) const;

  const std::vector<WorldTraveller>& travellers() const { return travellers_; }
  // The remote notifications the service sends its travellers (payloads).
  const foundation::Value& pushes() const { return pushes_; }
  const WorldTraveller* traveller(const std::string& uid) const;
  // The server's user dictionary of a traveller as `viewerUid` sees it
  // (follow and ban relations); null for no traveller.
  foundation::Value userDic(const std::string& uid, const std::string& viewerUid = "") const;
  // The seeded running lives: their hosts, and each as a viewer entering it
  // is answered: the host as `viewerUid` sees them, whether the host banned
  // the viewer from talking ("is_black"), the server's time in milliseconds
  // ("now") and the host's mileage ("income"); null for a host with no
  // running seeded live.
  std::vector<std::string> runningHosts() const;
  // The server's time now in milliseconds since 1970, as a live's "now".
  static std::int64_t nowMilliseconds();
  // A country as lives carry it ("code", "name", "pic", "timezone"); an
  // empty dictionary for a code the world does not know.
  foundation::Value countryDic(const std::string& code) const;
  // The code of the country a traveller's profile names as home; "" when
  // the world does not know it.
  std::string homeCountryCode(const std::string& uid) const;
  foundation::Value runningLive(const std::string& hostUid, const std::string& viewerUid = "") const;
  // The caller of a request: "Luid" names a traveller and any "accesskey"
  // sent is the one its log-in was given; null otherwise.
  const WorldTraveller* caller(const AppRequest& request) const;

  // The last code texted to the number, or "".
  std::string codeSentTo(const std::string& mobile) const;
  // Takes the code texted to "mobile" when the request's "code" is its MD5.
  bool takeCode(const AppRequest& request);
  bool mayBroadcast(const std::string& uid) const;

  long long balance(const std::string& uid) const;
  long long mileage(const std::string& uid) const;
  // Mileage the traveller's lives received in gifts since the world started.
  long long giftIncome(const std::string& uid) const;
  // The payment notice of the WeChat order with this prepay id: credits its
  // buyer once; false when no such order is open.
  bool payOrder(const std::string& prepayId);
  // The open WeChat orders of the traveller, by prepay id, oldest first.
  std::vector<std::string> openOrdersOf(const std::string& uid) const;
  // How the app is told to recharge ("order_type": 2 the store, else WeChat
  // orders); the service may switch it while it runs.
  void setOrderType(int type);
  // The offers' store products and prices, as the store lists them.
  std::vector<std::pair<std::string, std::string>> storeProducts() const;
  // Store transactions credited so far.
  int storeCredits() const;
  // The picture names the data refers to.
  std::set<std::string> pictureNames() const;
  // Puts every picture the data refers to from `folder` (PNG files of those
  // names) on `server`; false with `error` naming a missing one.
  bool addPicturesTo(PictureServer& server, const std::string& folder, std::string& error) const;

 private:
  struct Gift {
    std::string id;
    int type = 0;
    std::string name;
    long long price = 0;
    bool combo = false;
    std::string picture;
  };
  struct Offer {
    std::string productId;
    long long money = 0;
    std::string price;
    std::string refusal;  // non-empty: paying for it fails with this message
  };
  struct Books {
    long long balance = 0;
    long long mileage = 0;
    long long giftIncome = 0;
    // The number of the balance, one higher at each change: the order in
    // which the world gave its balances (BalanceVersion).
    long long balanceVersion = 0;

    void changeBalance(long long by) {
      balance += by;
      ++balanceVersion;
    }
    // The balance and its number, as every answer that carries it says them.
    void tellBalance(foundation::Value& payload) const;
  };

  LocalWorld() = default;
  bool read(const std::string& folder, std::string& error);
  bool readSitePages(const foundation::Value& site, const std::string& folder, std::string& error);
  bool readTravellers(const foundation::Value& list, std::string& error);
  bool readMoney(const foundation::Value& money, std::string& error);

  // Installers, one per part of the world.
  void installLogin(AppServer& server);
  void installPeople(AppServer& server);
  void installLives(AppServer& server);
  void installMoney(AppServer& server);
  void installPages(AppServer& server);

  AppReply sendCode(const AppRequest& request);
  AppReply login(const AppRequest& request);
  AppReply platformLogin(const AppRequest& request);
  AppReply bindWeChat(const AppRequest& request);
  // The traveller logged in: a fresh access key and the own user dictionary.
  AppReply welcome(const WorldTraveller& traveller);
  // The account the platform of `type` (1 QQ, 2 Weibo, 3 WeChat) says the
  // access token is of, asked of its web API for the user `id`.
  std::optional<PlatformAccount> confirmedByPlatform(const std::string& type, const std::string& id,
                                                     const std::string& token) const;
  AppReply homePage(const AppRequest& request);
  AppReply search(const AppRequest& request);
  AppReply people(const AppRequest& request, bool fans);
  AppReply doFocus(const AppRequest& request);
  AppReply blackList(const AppRequest& request);
  AppReply ban(const AppRequest& request);
  AppReply editUserInfo(const AppRequest& request);
  AppReply authorise(const AppRequest& request);
  AppReply liveList(const AppRequest& request);
  AppReply focusList(const AppRequest& request);
  AppReply viewers(const AppRequest& request);
  AppReply contributors(const AppRequest& request);
  AppReply addViewer(const AppRequest& request);
  AppReply systemMessages(const AppRequest& request);
  AppReply hasNewSystemMessages(const AppRequest& request);
  AppReply giftList(const AppRequest& request);
  AppReply sendGift(const AppRequest& request);
  AppReply chargeList(const AppRequest& request);
  AppReply getMoney(const AppRequest& request);
  AppReply addMoney(const AppRequest& request);
  AppReply storeCredit(const AppRequest& request, const WorldTraveller& buyer);
  AppReply exchange(const AppRequest& request, const WorldTraveller& buyer);
  AppReply createOrder(const AppRequest& request);
  AppReply advert(const AppRequest& request);
  AppReply textMessages(const AppRequest& request) const;
  AppReply page(const AppRequest& request) const;

  // Call with the lock held.
  foundation::Value userDicLocked(const WorldTraveller& traveller, const std::string& viewerUid) const;
  // A live as the viewer `viewerUid` sees it: its host's "user" says whether
  // the viewer follows, and "is_black" whether the host banned the viewer
  // from talking in it, as the real server answers.
  foundation::Value liveDicLocked(const foundation::Value& live, const std::string& viewerUid) const;
  foundation::Value countryDicLocked(const std::string& code) const;
  foundation::Value usersLocked(const std::vector<std::string>& uids, const std::string& viewerUid) const;
  bool follows(const std::string& follower, const std::string& followed) const;
  std::string pictureURL(const std::string& name) const;
  // The page with its pictures addressed on the picture server; notes their names.
  std::string withPictureAddresses(std::string page);
  // Where a tappable entry of the data (a banner, a system message) leads:
  // the address of its "page", else its "host"'s uid.
  foundation::Value targetOf(const foundation::Value& entry) const;

  std::string pictureOrigin_;
  std::string receiptKey_;
  const AppServer* server_ = nullptr;  // the server installed on, whose origin serves the pages
  std::string pageOrigin_;              // empty: the application server's

  // Read once, never changed.
  std::vector<WorldTraveller> travellers_;
  std::map<std::string, foundation::Value> countries_;  // by code
  foundation::Value lives_ = foundation::Value::makeArray();
  std::vector<Gift> gifts_;
  std::vector<Offer> offers_;
  std::map<long long, long long> exchangeRates_;  // mileage cost -> balance gained
  foundation::Value messages_ = foundation::Value::makeArray();
  foundation::Value carousel_ = foundation::Value::makeArray();
  foundation::Value adverts_ = foundation::Value::makeDictionary();  // by place
  foundation::Value badWords_ = foundation::Value::makeArray();
  foundation::Value pushes_ = foundation::Value::makeArray();
  std::map<std::string, std::string> pages_;  // by name
  // The product's web site's pages and its bucket's, by path (site.json).
  std::map<std::string, std::string> sitePages_;
  std::map<std::string, std::string> bucketPages_;
  std::set<std::string> pagePictures_;        // the pictures the pages show
  std::map<std::string, std::vector<std::string>> visitedCountries_;  // by traveller
  std::set<std::string> refusesFollowers_;  // travellers who refuse new followers

  mutable std::mutex mutex_;
  int orderType_ = 0;
  LiveSource broadcasting_;
  SaleListener saleListener_;
  BanListener banListener_;
  std::map<std::string, foundation::Value> profiles_;  // by traveller, editable fields
  std::map<std::string, Books> books_;                 // by traveller
  std::set<std::pair<std::string, std::string>> follows_;  // (follower, followed)
  std::set<std::pair<std::string, std::string>> bans_;     // (host, banned)
  std::set<std::string> hosts_;
  std::map<std::string, std::string> codes_;       // mobile -> code
  std::map<std::string, std::string> accessKeys_;  // traveller -> key of its last log-in
  std::set<std::string> unreadMessages_;           // travellers with unread system messages
  std::map<std::string, int> advertFetches_;       // by place
  std::set<std::string> creditedTransactions_;
  std::map<std::string, std::string> weChatBindings_;  // traveller -> union id
  PlatformWebAPI platformWebAPI_;
  struct Order {
    std::string buyer;
    long long money = 0;
    int number = 0;  // orders are numbered as they are made
  };
  std::map<std::string, Order> openOrders_;  // by prepay id
  int nextOrder_ = 1;
  int storeCredits_ = 0;
};

}  // namespace peers
