// The tour's steps: a traveller of the local world goes through every
// screen a person can reach, by the titles on screen, and where a step
// changes something the world's books are checked as well as the screen.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tools/demo/tour/Tour.h"
#include "tools/demo/tour/TourAccountSteps.h"

namespace tour {
namespace {

using Step = Tour::Step;

// Who tours: a viewer of the world with money, mileage, fans and follows.
constexpr const char* kTravellerId = "2001";
constexpr const char* kTravellerMobile = "13800000001";
constexpr const char* kLiveTitle = "威尼斯的清晨";

// Screens and texts of the app.
constexpr const char* kHomeScreen = "HomeViewController";
constexpr const char* kLoginScreen = "LoginCoverVC";
constexpr const char* kMeTab = "我的";
constexpr const char* kLiveTab = "直播";
constexpr const char* kNewColumn = "最新";
constexpr const char* kFollowColumn = "关注";
constexpr const char* kHotColumn = "全球";
constexpr const char* kMessages = "消息";
constexpr const char* kMessagesScreen = "SysMsgVC";
constexpr const char* kLiveMessage = "你关注的 Sofia 正在直播：威尼斯的清晨";
constexpr const char* kSearch = "搜索";
constexpr const char* kSearchScreen = "SearchVC";
constexpr const char* kSearchField = "输入护照号或者昵称";
constexpr const char* kSearchedName = "Omar";
constexpr const char* kSearchedSignature = "尼罗河边的导游";
constexpr const char* kFanName = "Erik";
// A finger pulling the top of the list down far enough to refresh it.
constexpr const char* kPullDown = "drag 187 250 187 450 0.5";
constexpr const char* kTravellerName = "Mia";
constexpr const char* kCountriesRow = "漫拓的国家";
constexpr const char* kRankingRow = "收益里程贡献榜";
constexpr const char* kFollowsRow = "我的关注";
constexpr const char* kFollowedName = "Sofia";
constexpr const char* kFollowedId = "1004";
constexpr const char* kFollowedPassport = "护照号: 1004";
constexpr const char* kFollowing = "已关注";
constexpr const char* kFollow = "+ 关注";
constexpr const char* kFansRow = "我的粉丝";
constexpr const char* kBalance = "余额";
constexpr const char* kSettingsRow = "设置";
constexpr const char* kBlackListRow = "黑名单";
constexpr const char* kFeedbackRow = "帮助和反馈";
constexpr const char* kLogoutRow = "退出登录";
constexpr const char* kConfirm = "确定";
constexpr const char* kViewerRoomScreen = "PlayLiveVC";
constexpr const char* kPlaying = "播放中...";
constexpr const char* kLeaveRoom = "✕";
constexpr const char* kGiftButton = "礼";
constexpr const char* kSendGift = "发送";
// The gift's row as every viewer sees it, the sender too (after the giver's
// name), and its banner.
constexpr const char* kOwnGiftRowText = ":送了一个玫瑰";
constexpr const char* kOwnGiftBanner = "送了玫瑰";
// The world's WeChat traveller, whose account the phone's WeChat app holds.
constexpr const char* kWeChatTravellerId = "3001";
constexpr const char* kWeChatTravellerName = "Wei";
constexpr const char* kWeChatButton = "微信";
constexpr const char* kWeChatConfirms = "answer wechat login ok";
constexpr const char* kReceivedMileage = "收到的里程";
constexpr const char* kBindScreen = "BindWeChatVC";
constexpr const char* kBindButton = "绑定微信";
constexpr const char* kBound = "已绑定微信";
constexpr const char* kLaunchAdvertScreen = "LaunchADView";
// The launch advert's countdown shows 4, 3, 2, 1, 0, a second each.
constexpr const char* kCountdownShown = "3";
constexpr const char* kAdvertPoint = "tap-at 187 333";
// A point of the video above the gift panel: a tap there closes the panel.
constexpr const char* kAboveThePanel = "tap-at 187 200";
constexpr const char* kPageScreen = "ActivityViewController";
// The app's URL scheme opening the world's activity page (type 2: a page).
constexpr const char* kPageName = "activity.html";
constexpr const char* kPageURLStart = "zavevozazerizezer://?2={pages}";
// Where the profile tab shows her head picture, where the picture viewer
// shows it, and the viewer's page count, gone once it has closed.
constexpr const char* kHeadPicture = "187 67";
constexpr const char* kViewerMiddle = "187 333";
constexpr const char* kViewerScreen = "PicViewController";
constexpr const char* kViewerCount = "/ 1";
// The page screen's back button.
constexpr const char* kBackButton = "<";
// The app's pages on the product's site and its bucket, each opened by a
// row or button of the app, and a link each page of the world shows once it
// is drawn (data/pages).
struct SitePage {
  const char* opener;
  const char* link;
};
constexpr SitePage kSettingsPages[] = {
    {"关于我们", "联系旅行直播"}, {"安全提示", "谨防电信诈骗"}, {"用户协议", "一、使用规则"}};
constexpr SitePage kLoginAgreement = {"《用户协议》", "一、使用规则"};
// What a list with nobody in it shows once it has loaded.
constexpr const char* kEmptyList = "这里空荡荡的";
// A system message the world keeps for her alone (messages.json).
constexpr const char* kOwnMessage = "~你已获得新手里程";

// Whether the world's books have the traveller following the host as wanted.
std::string followsHost(Tour& tour, bool wanted) {
  const bool follows = tour.peers().world().userDic(kFollowedId, kTravellerId)["is_focus"].intValue() == 1;
  return follows == wanted ? std::string() : std::string(wanted ? "no follow" : "still a follow") + " in the books";
}

std::string balanceShown(Tour& tour) {
  const std::string balance = std::to_string(tour.peers().world().balance(kTravellerId));
  return tour.show().find(" " + balance + " |") != std::string::npos
             ? std::string()
             : "the screen does not show the balance of the books, " + balance;
}

// How often the app has asked the world for `action` of `module`, counted
// by one step and compared by a later one: a check that answers "" and
// notes the count, and one that holds once the world was asked again.
struct AskedAgain {
  AskedAgain(std::string askedModule, std::string askedAction)
      : module(std::move(askedModule)), action(std::move(askedAction)), before(std::make_shared<std::size_t>(0)) {}
  std::size_t asked(Tour& tour) const { return tour.peers().appServer().requestsTo(module, action).size(); }
  std::function<std::string(Tour&)> note() const {
    return [self = *this](Tour& tour) {
      *self.before = self.asked(tour);
      return std::string();
    };
  }
  std::function<std::string(Tour&)> again() const {
    return [self = *this](Tour& tour) {
      return self.asked(tour) > *self.before ? std::string() : "the world was not asked for " + self.action + " again";
    };
  }
  std::string module;
  std::string action;
  std::shared_ptr<std::size_t> before;
};

// The world's page server handed out the activity page.
std::string pageServed(Tour& tour) {
  for (const auto& request : tour.peers().pageServer().requests()) {
    if (request.path.size() >= std::string(kPageName).size() &&
        request.path.compare(request.path.size() - std::string(kPageName).size(), std::string::npos, kPageName) == 0) {
      return std::string();
    }
  }
  return std::string("the page server was not asked for ") + kPageName;
}

// The card asked the world for the host's home page and shows her fans as the books count them.
std::string cardShowsHomePage(Tour& tour) {
  bool asked = false;
  for (const auto& request : tour.peers().appServer().requestsTo("User", "hommePage")) {
    asked = asked || request.param("uid") == kFollowedId;
  }
  if (!asked) return "the home page was not asked for";
  const std::string fans = tour.peers().world().userDic(kFollowedId)["fans_num"].stringValue();
  return tour.show().find("| " + fans + " |") != std::string::npos ? std::string()
                                                                   : "the card does not show her " + fans + " fans";
}


// The host of the live on screen received a gift in the books.
std::string hostReceivedAGift(Tour& tour) {
  return tour.peers().world().giftIncome(kFollowedId) > 0 ? std::string() : "the host received no gift";
}

}  // namespace

void addWeChatLoginAndBinding(std::vector<Step>& steps) {
  steps.push_back(act("opens the login screen from the profile tab", std::string("tap ") + kMeTab));
  steps.push_back(act("sees the login screen", std::string("screen ") + kLoginScreen));
  steps.push_back(act("logs in by WeChat", std::string("tap ") + kWeChatButton));
  steps.push_back(act("confirms the log-in in WeChat", kWeChatConfirms));
  steps.push_back(act("is back home", std::string("screen ") + kHomeScreen));
  steps.push_back(act("opens the own profile tab", std::string("tap ") + kMeTab));
  steps.push_back(act("is the WeChat traveller", std::string("wait ") + kWeChatTravellerName));
  steps.push_back(act("opens the mileage received", std::string("tap ") + kReceivedMileage));
  steps.push_back(act("sees the WeChat binding", std::string("screen ") + kBindScreen));
  steps.push_back(act("binds WeChat", std::string("tap ") + kBindButton));
  steps.push_back(checked("confirms it in WeChat: the world binds the union id", kWeChatConfirms, [](Tour& tour) {
    return tour.peers().world().boundWeChat(kWeChatTravellerId) ? std::string() : "no binding in the books";
  }));
  steps.push_back(act("sees the binding done", std::string("wait ") + kBound));
  steps.push_back(act("goes back to the profile tab", "back"));
}

void addOwnGift(std::vector<Step>& steps, const std::string& giverName) {
  steps.push_back(act("opens the gift panel", std::string("tap ") + kGiftButton));
  steps.push_back(act("picks a gift", std::string("tap ") + road::RoadPeers::kGiftName));
  steps.push_back(checked("sends it: the host receives it", std::string("tap ") + kSendGift, hostReceivedAGift));
  steps.push_back(act("sees the banner of the own gift", std::string("wait ") + kOwnGiftBanner));
  steps.push_back(act("closes the gift panel", kAboveThePanel));
  steps.push_back(act("sees the own gift's row, as every viewer does", "wait " + giverName + kOwnGiftRowText));
  // By then the closed panel has slid away and no longer takes taps.
  steps.push_back(act("sees the banner leave", std::string("wait-gone ") + kOwnGiftBanner));
}

namespace {

// A row or button opens one of the app's pages, drawn; its back button
// closes it.
void addSitePage(std::vector<Step>& steps, const SitePage& page) {
  steps.push_back(act(std::string("opens ") + page.opener, std::string("tap ") + page.opener));
  steps.push_back(act("sees the page screen", std::string("screen ") + kPageScreen));
  steps.push_back(act("sees the page drawn", std::string("wait ") + page.link));
  steps.push_back(act("closes the page", std::string("tap ") + kBackButton));
  steps.push_back(act("sees the page close", std::string("wait-gone ") + page.link));
}

void addOpenLogin(std::vector<Step>& steps) {
  steps.push_back(act("opens the login screen from the profile tab", std::string("tap ") + kMeTab));
  steps.push_back(act("sees the login screen", std::string("screen ") + kLoginScreen));
}

void addLogInByCode(std::vector<Step>& steps) {
  steps.push_back(act("logs in with the code from the text message", std::string("login ") + kTravellerMobile));
  steps.push_back(act("is back home", std::string("screen ") + kHomeScreen));
}

void addLogin(std::vector<Step>& steps) {
  addOpenLogin(steps);
  addLogInByCode(steps);
}

// Her head picture in the picture viewer, turned to landscape as soon as
// it opens (it turns once it may) and closed with a tap while the phone is
// still sideways: the profile comes back upright (its tab bar shows), the
// phone is turned upright too, and the tour goes on.
void addPictureViewer(std::vector<Step>& steps) {
  steps.push_back(act("opens the own profile tab", std::string("tap ") + kMeTab));
  steps.push_back(act("sees the own name", std::string("wait ") + kTravellerName));
  steps.push_back(act("opens her head picture", std::string("tap-at ") + kHeadPicture));
  steps.push_back(act("sees the picture viewer", std::string("screen ") + kViewerScreen));
  steps.push_back(act("turns the phone: the viewer turns with it", "rotate left"));
  steps.push_back(act("sees the picture in landscape", "shot picture-viewer-landscape"));
  steps.push_back(act("closes the viewer with a tap, the phone still sideways", std::string("tap-at ") + kViewerMiddle));
  steps.push_back(act("sees the viewer close", std::string("wait-gone ") + kViewerCount));
  steps.push_back(act("sees the profile upright, its tab bar on screen", std::string("wait ") + kMeTab));
  steps.push_back(act("turns the phone upright: the profile stands so already", "rotate portrait"));
  steps.push_back(act("is back on the profile tab", "shot picture-viewer-closed"));
}

void addLists(std::vector<Step>& steps) {
  steps.push_back(act("opens the newest lives", std::string("tap ") + kNewColumn));
  const AskedAgain lives("Live", "getList");
  steps.push_back(checked("sees a running live among the newest", std::string("wait ~") + kLiveTitle, lives.note()));
  steps.push_back(checked("pulls the list to refresh it: the world is asked again", kPullDown, lives.again()));
  steps.push_back(act("opens the lives of the hosts followed", std::string("tap ") + kFollowColumn));
  steps.push_back(act("sees the live of a host followed", std::string("wait ~") + kLiveTitle));
  steps.push_back(act("goes back to the hot lives", std::string("tap ") + kHotColumn));
  steps.push_back(act("opens the system messages", std::string("tap ") + kMessages));
  steps.push_back(act("sees the system messages", std::string("screen ") + kMessagesScreen));
  steps.push_back(act("sees her own system message", std::string("wait ") + kOwnMessage));
  steps.push_back(act("goes back", "back"));
  steps.push_back(act("opens the search", std::string("tap ") + kSearch));
  steps.push_back(act("sees the search", std::string("screen ") + kSearchScreen));
  steps.push_back(act("taps the search field", std::string("tap ") + kSearchField));
  steps.push_back(act("types a name", std::string("type ") + kSearchedName));
  steps.push_back(act("searches", "return"));
  steps.push_back(act("finds the traveller", std::string("wait ") + kSearchedSignature));
  steps.push_back(act("goes back", "back"));
}

void addProfile(std::vector<Step>& steps) {
  steps.push_back(act("opens the own profile tab", std::string("tap ") + kMeTab));
  steps.push_back(act("sees the own name", std::string("wait ") + kTravellerName));
  steps.push_back(act("opens the visited countries", std::string("tap ") + kCountriesRow));
  steps.push_back(act("goes back", "back"));
  steps.push_back(act("opens the contributor ranking", std::string("tap ") + kRankingRow));
  steps.push_back(act("sees that nobody has given her mileage yet", std::string("wait ") + kEmptyList));
  steps.push_back(act("goes back", "back"));
  steps.push_back(act("opens the hosts followed", std::string("tap ") + kFollowsRow));
  steps.push_back(act("sees a followed host", std::string("wait ") + kFollowedName));
  steps.push_back(act("opens her card", std::string("tap ") + kFollowedName));
  steps.push_back(
      checked("sees her home page on the card", std::string("wait ") + kFollowedPassport, cardShowsHomePage));
  steps.push_back(checked("unfollows her on the card", std::string("tap ") + kFollowing,
                          [](Tour& tour) { return followsHost(tour, false); }));
  steps.push_back(checked("follows her again", std::string("tap ") + kFollow,
                          [](Tour& tour) { return followsHost(tour, true); }));
  steps.push_back(act("goes back", "back"));
  steps.push_back(act("opens the fans", std::string("tap ") + kFansRow));
  steps.push_back(act("sees a fan", std::string("wait ") + kFanName));
  steps.push_back(act("goes back", "back"));
  steps.push_back(checked("opens the balance", std::string("tap ") + kBalance,
                          [](Tour& tour) { return balanceShown(tour); }));
  steps.push_back(act("goes back", "back"));
  steps.push_back(act("finds the settings row", std::string("scroll-to ") + kSettingsRow));
  steps.push_back(act("opens the settings", std::string("tap ") + kSettingsRow));
  steps.push_back(act("opens the black list", std::string("tap ") + kBlackListRow));
  steps.push_back(act("sees that she has blocked nobody", std::string("wait ") + kEmptyList));
  steps.push_back(act("goes back", "back"));
  steps.push_back(act("opens help and feedback", std::string("tap ") + kFeedbackRow));
  steps.push_back(act("goes back", "back"));
  for (const SitePage& page : kSettingsPages) addSitePage(steps, page);
  steps.push_back(act("goes back to the profile tab", "back"));
}

void addOutside(std::vector<Step>& steps) {
  // Coming back to the app asks the world again for the red dot of the system messages.
  const AskedAgain redDot("Index", "haveNewSysmsg");
  steps.push_back(checked("leaves the app", "background", redDot.note()));
  steps.push_back(checked("comes back to it: the red dot is asked for again", "foreground", redDot.again()));
  steps.push_back(act("leaves the app again", "background"));
  steps.push_back(act("opens a push about a live from outside the app", std::string("push ") + Tour::kPushMark));
  steps.push_back(act("is taken to the live", std::string("screen ") + kViewerRoomScreen));
  steps.push_back(act("watches the host's video", std::string("wait ") + kPlaying));
  // She renamed herself on the profile editor before.
  addOwnGift(steps, kNewName);
  steps.push_back(act("leaves the live", std::string("tap ") + kLeaveRoom));
  steps.push_back(act("is back home", std::string("screen ") + kHomeScreen));
  steps.push_back(act("another app opens the activity page by its address",
                      std::string("open ") + kPageURLStart + kPageName));
  steps.push_back(checked("sees the activity page, fetched from the world's pages",
                          std::string("screen ") + kPageScreen, pageServed));
  steps.push_back(act("sees the page drawn", std::string("wait ") + kReplayLink));
}

void addLogout(std::vector<Step>& steps) {
  steps.push_back(act("opens the own profile tab", std::string("tap ") + kMeTab));
  steps.push_back(act("finds the settings row", std::string("scroll-to ") + kSettingsRow));
  steps.push_back(act("opens the settings", std::string("tap ") + kSettingsRow));
  steps.push_back(act("finds the log-out row", std::string("scroll-to ") + kLogoutRow));
  steps.push_back(act("logs out", std::string("tap ") + kLogoutRow));
  steps.push_back(act("confirms", std::string("alert ") + kConfirm));
  steps.push_back(act("is logged out", std::string("wait-gone ") + kLogoutRow));
}

void addLogoutAndLoginAgain(std::vector<Step>& steps) {
  steps.push_back(act("goes back home", "back"));
  addLogout(steps);
  addWeChatLoginAndBinding(steps);
  addLogout(steps);
  addLogin(steps);
}

// A system message that names a live opens it.
void addSystemMessageLink(std::vector<Step>& steps) {
  steps.push_back(act("opens the system messages again", std::string("tap ") + kMessages));
  steps.push_back(act("sees the message about a followed host's live", std::string("wait ") + kLiveMessage));
  steps.push_back(act("taps it", std::string("tap ") + kLiveMessage));
  steps.push_back(act("is in her live", std::string("screen ") + kViewerRoomScreen));
  steps.push_back(act("leaves the live", std::string("tap ") + kLeaveRoom));
  steps.push_back(act("is back on the messages", std::string("screen ") + kMessagesScreen));
  steps.push_back(act("goes back", "back"));
}

// The launch advert the first run fetched and stored shows when the app is
// opened again; its picture leads to the world's activity page.
void addLaunchAdvert(std::vector<Step>& steps) {
  steps.push_back(act("quits the app and opens it again later", Tour::kRelaunch));
  steps.push_back(act("sees the launch advert the first run stored", std::string("screen ") + kLaunchAdvertScreen));
  steps.push_back(act("sees its countdown", std::string("wait ") + kCountdownShown));
  steps.push_back(act("taps the advert", kAdvertPoint));
  steps.push_back(act("sees the advert's page", std::string("screen ") + kPageScreen));
  steps.push_back(act("sees the page drawn", std::string("wait ") + kReplayLink));
}

}  // namespace

std::vector<Step> tourSteps() {
  std::vector<Step> steps;
  steps.push_back(act("opens the app", std::string("screen ") + kHomeScreen));
  addOpenLogin(steps);
  addSitePage(steps, kLoginAgreement);
  addLogInByCode(steps);
  addPictureViewer(steps);
  addProfile(steps);
  addAccountSteps(steps);
  steps.push_back(act("goes back to the lives", std::string("tap ") + kLiveTab));
  addLists(steps);
  addSystemMessageLink(steps);
  addOutside(steps);
  addLogoutAndLoginAgain(steps);
  addLaunchAdvert(steps);
  return steps;
}

}  // namespace tour
