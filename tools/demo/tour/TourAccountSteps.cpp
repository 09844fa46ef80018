// The account, money and outside-world steps of the tour. Money moves are
// checked in the world's books and on the screen; the failed payment is the
// world's offer that its data marks as refused.
#include "tools/demo/tour/TourAccountSteps.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>

#include "Src/media/UploadImageSettings.h"
#include "platform/services/camera/AssetsLibrary.h"

namespace tour {
namespace {

using Step = Tour::Step;
using Check = std::function<std::string(Tour&)>;

// Who tours (travellers.json): Mia, balance 100, mileage 3000.
constexpr const char* kTravellerId = "2001";
constexpr const char* kOldName = "Mia";
// What she types after her name, making kNewName.
constexpr const char* kNameAddition = "在里昂";
// The photo she has in the phone's library: one of the world's pictures.
constexpr const char* kLibraryPhoto = "cover-venice.png";

// Screens and texts of the app.
constexpr const char* kMeTab = "我的";
constexpr const char* kEdit = "编辑";
constexpr const char* kEditScreen = "UserInfoEditVC";
constexpr const char* kNameRow = "昵称";
constexpr const char* kNameScreen = "UserNickNameEditVC";
constexpr const char* kSave = "保存";
constexpr const char* kBackButton = "<";
constexpr const char* kFromLibrary = "从相册中选取";
constexpr const char* kTakePhoto = "拍照";
// The camera's shutter and its way out.
constexpr const char* kShutter = "拍照";
constexpr const char* kCancel = "取消";
constexpr const char* kPickerScreen = "UIImagePickerController";
constexpr const char* kCropperScreen = "VPImageCropperViewController";
constexpr const char* kCropDone = "确定";
// The head picture's middle on the edit screen: below the top bar (64),
// half the 120-point header down, in the middle of the 375-point screen.
constexpr const char* kHeadPoint = "187 124";
constexpr const char* kBalance = "余额";
constexpr const char* kAccountScreen = "MyAccountVC";
constexpr const char* kRecharged = "充值成功";
// Offers (money.json): by the store 6元 -> 60, by WeChat 30元 -> 300; the
// 488元 offer is refused by the payment.
constexpr const char* kStoreOffer = "6元";
constexpr long long kStoreOfferMoney = 60;
constexpr const char* kWeChatOffer = "30元";
constexpr long long kWeChatOfferMoney = 300;
constexpr const char* kRefusedOffer = "488元";
constexpr const char* kRefusal = "支付未完成，请稍后再试";
// "order_type" of a recharge by WeChat order.
constexpr int kWeChatOrderType = 1;
constexpr const char* kMileage = "收到的里程";
constexpr const char* kExchangeScreen = "KMToMoneyVC";
// The smallest exchange (money.json): 1000 mileage for 100.
constexpr const char* kExchangeOffer = "1000里程";
constexpr long long kExchangeCost = 1000;
constexpr long long kExchangeMoney = 100;
constexpr const char* kShare = "分享";
constexpr const char* kShared = "哇哈哈，分享成功！";
constexpr const char* kPageScreen = "ActivityViewController";
constexpr const char* kViewerRoomScreen = "PlayLiveVC";
constexpr const char* kCloseRoom = "✕";
constexpr const char* kHomeScreen = "HomeViewController";
// Where the app keeps its settings below its home, and the key the activity
// page keeps its visit under (pages/activity.html).
constexpr const char* kSettingsFolder = "Library/Preferences";
constexpr const char* kPageVisitKey = "winter-season-visitor";
// The app's URL scheme opening the world's activity page (type 2: a page).
constexpr const char* kPageURL = "zavevozazerizezer://?2={pages}activity.html";
// The page screen's close button, shown once the page has a history.
constexpr const char* kClosePage = "关闭";

// The platforms of the share panel and how each stand-in answers.
struct SharePlatform {
  const char* title;
  const char* answer;
};
constexpr SharePlatform kSharePlatforms[] = {
    {"微信", "wechat share ok"}, {"朋友圈", "wechat share ok"}, {"QQ", "qq share ok"},
    {"QQ空间", "qq share ok"},   {"微博", "weibo share ok"},
};

// What the world or the phone does by itself in a step, not the person.
Step meanwhile(std::string doing, std::function<std::string(Tour&)> happen) {
  return {std::move(doing), "", std::move(happen)};
}

std::string expect(long long books, long long wanted, const std::string& what) {
  return books == wanted ? std::string()
                         : what + " is " + std::to_string(books) + ", not " + std::to_string(wanted);
}

Check balanceIs(long long wanted) {
  return [wanted](Tour& tour) { return expect(tour.peers().world().balance(kTravellerId), wanted, "the balance"); };
}

// The balance in the books is shown on the screen of the last answer.
Check balanceShownIs(long long wanted) {
  return [wanted](Tour& tour) {
    const std::string why = expect(tour.peers().world().balance(kTravellerId), wanted, "the balance");
    if (!why.empty()) return why;
    return tour.lastAnswer().find(" " + std::to_string(wanted) + " |") != std::string::npos
               ? std::string()
               : "the screen does not show the balance " + std::to_string(wanted);
  };
}

std::string profileSays(Tour& tour, const char* key, bool (*holds)(const std::string&)) {
  const std::string value = tour.peers().world().userDic(kTravellerId, kTravellerId)[key].stringValue();
  return holds(value) ? std::string() : std::string(key) + " in the books is \"" + value + "\"";
}

std::string putPhotoInLibrary(Tour& tour) {
  namespace fs = std::filesystem;
  const fs::path roll = fs::path(tour.appHome()) / services::PhotoLibraryDevice::kDefaultRootRelativePath /
                        services::PhotoLibraryDevice::kCameraRollFolderName;
  std::error_code error;
  fs::create_directories(roll, error);
  fs::copy_file(fs::path(peers::LocalWorld::defaultPictureFolder()) / kLibraryPhoto, roll / kLibraryPhoto,
                fs::copy_options::overwrite_existing, error);
  return error ? "cannot put a photo in the library: " + error.message() : std::string();
}

std::string payOpenOrder(Tour& tour) {
  const auto orders = tour.peers().world().openOrdersOf(kTravellerId);
  if (orders.empty()) return "no open WeChat order in the books";
  return tour.peers().world().payOrder(orders.back()) ? std::string() : "the order " + orders.back() + " was not paid";
}

// The activity page, once it has the bridge, keeps its visit in the app's
// settings (the bridge's saveObj); the settings file then names the key.
std::string pageKeptItsVisit(Tour& tour) {
  namespace fs = std::filesystem;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(fs::path(tour.appHome()) / kSettingsFolder, error)) {
    std::ifstream file(entry.path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (bytes.find(kPageVisitKey) != std::string::npos) return std::string();
  }
  return std::string("the app's settings keep no \"") + kPageVisitKey + "\" from the page";
}

// The books' head picture is a new one uploaded, addressed where the object
// store serves it back to every app: not the one `previous` holds, which it
// then becomes.
Check newHeadUploaded(std::shared_ptr<std::string> previous) {
  return [previous](Tour& tour) {
    std::string uploads;
    for (const auto& [name, value] : tour.peers().environment()) {
      if (name == UploadImageSettings::kStorageBaseURLVariable) uploads = value + "/";
    }
    const std::string head = tour.peers().world().userDic(kTravellerId, kTravellerId)["head_pic"].stringValue();
    if (uploads.empty()) return std::string("the app is not told where uploaded pictures are served");
    if (head.rfind(uploads, 0) != 0) return "the head picture in the books is \"" + head + "\"";
    if (head == *previous) return "the head picture in the books is still \"" + head + "\"";
    *previous = head;
    return std::string();
  };
}

void addProfileEditing(std::vector<Step>& steps) {
  steps.push_back(act("opens the own profile tab", std::string("tap ") + kMeTab));
  steps.push_back(act("finds the edit button", std::string("scroll-to ") + kEdit));
  steps.push_back(act("edits the profile", std::string("tap ") + kEdit));
  steps.push_back(act("sees the profile editor", std::string("screen ") + kEditScreen));
  steps.push_back(act("opens the nickname", std::string("tap ") + kNameRow));
  steps.push_back(act("sees the nickname editor", std::string("screen ") + kNameScreen));
  steps.push_back(act("taps the nickname field", std::string("tap ") + kOldName));
  steps.push_back(act("adds to the nickname", std::string("type ") + kNameAddition));
  steps.push_back(checked("saves it", std::string("tap ") + kSave, [](Tour& tour) {
    return profileSays(tour, "username", [](const std::string& name) { return name == kNewName; });
  }));
  steps.push_back(act("sees the new nickname in the editor", std::string("wait ") + kNewName));
  const auto head = std::make_shared<std::string>();
  steps.push_back(act("taps the head picture", std::string("tap-at ") + kHeadPoint));
  steps.push_back(act("chooses to take a photo", std::string("alert ") + kTakePhoto));
  steps.push_back(act("sees what the camera films", std::string("screen ") + kPickerScreen));
  steps.push_back(act("changes her mind", std::string("tap ") + kCancel));
  steps.push_back(act("is back on the profile editor", std::string("screen ") + kEditScreen));
  steps.push_back(act("taps the head picture again", std::string("tap-at ") + kHeadPoint));
  steps.push_back(act("chooses to take a photo", std::string("alert ") + kTakePhoto));
  steps.push_back(act("sees what the camera films", std::string("screen ") + kPickerScreen));
  steps.push_back(act("presses the shutter", std::string("tap ") + kShutter));
  steps.push_back(act("sees the photo in the cropper", std::string("screen ") + kCropperScreen));
  steps.push_back(checked("crops it as the head picture", std::string("tap ") + kCropDone, newHeadUploaded(head)));
  steps.push_back(act("is back on the profile editor", std::string("screen ") + kEditScreen));
  steps.push_back(meanwhile("has a photo of Venice in the phone's library", putPhotoInLibrary));
  steps.push_back(act("taps the head picture", std::string("tap-at ") + kHeadPoint));
  steps.push_back(act("chooses the photo library", std::string("alert ") + kFromLibrary));
  steps.push_back(act("sees the library", std::string("screen ") + kPickerScreen));
  steps.push_back(act("picks the photo", "pick 1"));
  steps.push_back(act("sees the cropper", std::string("screen ") + kCropperScreen));
  steps.push_back(checked("crops it as the head picture", std::string("tap ") + kCropDone, newHeadUploaded(head)));
  steps.push_back(act("is back on the profile editor", std::string("screen ") + kEditScreen));
  // The editor turns the back swipe off: its back button takes her back.
  steps.push_back(act("goes back to the profile tab", std::string("tap ") + kBackButton));
  steps.push_back(act("sees the new nickname on the profile tab", std::string("wait ") + kNewName));
}

void addMoney(std::vector<Step>& steps) {
  constexpr long long kStart = 100;
  constexpr long long kMileageStart = 3000;
  constexpr long long kAfterStore = kStart + kStoreOfferMoney;
  constexpr long long kAfterWeChat = kAfterStore + kWeChatOfferMoney;
  constexpr long long kAfterExchange = kAfterWeChat + kExchangeMoney;
  steps.push_back(act("opens the balance", std::string("tap ") + kBalance));
  steps.push_back(act("sees the account screen", std::string("screen ") + kAccountScreen));
  steps.push_back(checked("sees the balance of the books", std::string("wait ") + kStoreOffer, balanceShownIs(kStart)));
  steps.push_back(checked("recharges by a store purchase", std::string("tap ") + kStoreOffer, balanceIs(kAfterStore)));
  steps.push_back(checked("sees the new balance", std::string("wait ") + std::to_string(kAfterStore),
                          balanceShownIs(kAfterStore)));
  steps.push_back(act("goes back", "back"));
  steps.push_back(meanwhile("the service turns recharges to WeChat orders", [](Tour& tour) {
    tour.peers().world().setOrderType(kWeChatOrderType);
    return std::string();
  }));
  steps.push_back(act("opens the balance again", std::string("tap ") + kBalance));
  steps.push_back(act("sees the offers", std::string("wait ") + kWeChatOffer));
  steps.push_back(checked("orders a recharge paid in WeChat", std::string("tap ") + kWeChatOffer, [](Tour& tour) {
    return tour.peers().world().openOrdersOf(kTravellerId).empty() ? "no WeChat order in the books" : "";
  }));
  steps.push_back(meanwhile("the payment platform tells the world the order is paid", payOpenOrder));
  steps.push_back(checked("pays in WeChat and comes back", "answer wechat pay ok", balanceIs(kAfterWeChat)));
  steps.push_back(act("sees the recharge done", std::string("wait ") + kRecharged));
  steps.push_back(checked("sees the new balance", std::string("wait ") + std::to_string(kAfterWeChat),
                          balanceShownIs(kAfterWeChat)));
  steps.push_back(act("orders the offer the payment refuses", std::string("tap ") + kRefusedOffer));
  steps.push_back(checked("is told the payment failed", std::string("wait ") + kRefusal, balanceIs(kAfterWeChat)));
  steps.push_back(act("goes back", "back"));
  steps.push_back(act("sees the new balance on the profile tab", std::string("wait ") + std::to_string(kAfterWeChat)));
  steps.push_back(act("opens the mileage received", std::string("tap ") + kMileage));
  steps.push_back(act("sees the mileage exchange", std::string("screen ") + kExchangeScreen));
  steps.push_back(checked("exchanges mileage for balance", std::string("tap ") + kExchangeOffer, [](Tour& tour) {
    const std::string why = expect(tour.peers().world().mileage(kTravellerId), kMileageStart - kExchangeCost, "the mileage");
    return why.empty() ? balanceIs(kAfterExchange)(tour) : why;
  }));
  steps.push_back(act("sees the mileage left", std::string("wait ") + std::to_string(kMileageStart - kExchangeCost)));
  steps.push_back(act("goes back", "back"));
  steps.push_back(act("sees the new balance on the profile tab", std::string("wait ") + std::to_string(kAfterExchange)));
}

void addSharing(std::vector<Step>& steps) {
  for (const SharePlatform& platform : kSharePlatforms) {
    steps.push_back(act("opens the share panel", std::string("tap ") + kShare));
    steps.push_back(act(std::string("shares to ") + platform.title, std::string("tap ") + platform.title));
    // The note shows for two seconds of the app's time, so it is looked for
    // in what the app showed as it took the answer, not in a later command
    // a busy machine may send after the note has gone.
    steps.push_back(checked(std::string("confirms in ") + platform.title + " and is told the share is done",
                            std::string("answer ") + platform.answer, [](Tour& tour) {
                              return tour.lastAnswer().find(kShared) != std::string::npos
                                         ? std::string()
                                         : std::string("the app did not say \"") + kShared + "\"";
                            }));
    steps.push_back(act("sees the note go", std::string("wait-gone ") + kShared));
  }
}

void addWebPage(std::vector<Step>& steps) {
  steps.push_back(act("another app opens the activity page by its address", std::string("open ") + kPageURL));
  steps.push_back(act("sees the activity page", std::string("screen ") + kPageScreen));
  steps.push_back(act("sees the page drawn", std::string("wait ") + kReplayLink));
  steps.push_back(meanwhile("the page gets the app's bridge and keeps its visit through it", pageKeptItsVisit));
  steps.push_back(act("shakes the phone: the page asks the app for a live", "shake"));
  steps.push_back(act("is taken to the live the page named", std::string("screen ") + kViewerRoomScreen));
  // The seeded live has no stream: the room says so and she closes it.
  steps.push_back(act("leaves the room", std::string("tap ") + kCloseRoom));
  steps.push_back(act("is back on the activity page", std::string("screen ") + kPageScreen));
  steps.push_back(act("sees the page drawn again", std::string("wait ") + kReplayLink));
  steps.push_back(act("taps the page's link to the Kyoto replay", std::string("tap ") + kReplayLink));
  steps.push_back(act("sees the replay, with the page's close button", std::string("wait ") + kClosePage));
  steps.push_back(act("goes back to the activity page", std::string("tap ") + kBackButton));
  steps.push_back(act("sees the activity page again", std::string("wait ") + kReplayLink));
  steps.push_back(act("closes the page", std::string("tap ") + kBackButton));
  steps.push_back(act("is back on the profile tab", std::string("screen ") + kHomeScreen));
}

}  // namespace

void addAccountSteps(std::vector<Step>& steps) {
  addProfileEditing(steps);
  addMoney(steps);
  addSharing(steps);
  addWebPage(steps);
}

}  // namespace tour
