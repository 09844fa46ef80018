/*
 * Builds the demo as a list of steps and plays it against local peers and two app processes. A
 * step is a function that gives either a console line for one app or, for the road itself, a
 * finished answer, so values known only at run time, such as a text message's code, are looked up
 * when the step's turn comes. run() starts the peers, then the apps, and hands each step to
 * runStep(), which sends the line, prints the answer and judges it by its "ok " prefix. The steps
 * depend on the screens and server state left by those before them, so their order matters.
 */
#include "tools/demo/road/MainRoad.h"

#include "platform/foundation/FileManager.h"

namespace road {
namespace {

using Actor = MainRoad::Actor;
using Step = MainRoad::Step;

// Screens, titles and texts of the app the road looks for.
constexpr const char* kHomeScreen = "HomeViewController";
constexpr const char* kLoginScreen = "LoginCoverVC";
constexpr const char* kMeTab = "我的";
constexpr const char* kPhoneField = "请输入手机号";
constexpr const char* kCodeField = "请输入验证码";
constexpr const char* kSendCode = "获取验证码";
constexpr const char* kCountdown = "~等待(";
constexpr const char* kLogin = "登录";
constexpr const char* kHotColumn = "全球";
constexpr const char* kGoLive = "开直播";
constexpr const char* kPermissionPrompt = "开启直播需要以下权限";
constexpr const char* kAllowCamera = "允许访问相机";
constexpr const char* kAllowMicrophone = "允许访问麦克风";
constexpr const char* kAllowLocation = "允许访问位置";
constexpr const char* kPreviewScreen = "PreviewLiveVC";
constexpr const char* kTitlePlaceholder = "给直播写个标题吧";
constexpr const char* kStartLive = "开始直播";
constexpr const char* kHostLiveScreen = "LiveVideoVC";
constexpr const char* kPublishingTip = "已连接,开始直播...";
constexpr const char* kViewerRoomScreen = "PlayLiveVC";
constexpr const char* kPlayingText = "播放中...";
constexpr const char* kChatField = "说点什么...";
// The viewer's chat line and how the room shows it: "<name>:<text>".
constexpr const char* kChatLine = "你好,巴黎";
// Repeats kChatLine after the viewer's shown name, so a change to that line or name must be made
// here too.
constexpr const char* kChatRow = "Mia:你好,巴黎";
// A tap on the video away from the buttons and the chat rows sends praise
// (while the keyboard or the gift panel is up it only closes it); the first praise
// of a room shows as a row "<name>:我点亮了" with its heart.
constexpr const char* kVideoMiddle = "187 333";
constexpr const char* kPraiseRow = "~Mia:我点亮了";
constexpr const char* kGiftButton = "礼";
constexpr const char* kSendGift = "发送";
// How the host's room shows a gift it was sent.
constexpr const char* kGiftReceived = "~送给你一个";
// How a viewer's room shows a gift, the giver's too.
constexpr const char* kGiftSent = "~送了一个";
// The room's counts as its badges show them.
constexpr const char* kOneViewer = "1人观看";
// Completed at run time with the host's mileage as the world holds it, which is why only the start
// of the text is fixed.
constexpr const char* kMileagePrefix = "里程：";
constexpr const char* kStopLive = "结束";
constexpr const char* kConfirmStop = "确定";
// The host's end card: the one viewer, and the mileage of the one gift.
constexpr const char* kHostEndCard = "1 人看过";
constexpr const char* kLiveOver = "直播已结束";
// The host bans the viewer from talking through the viewer's card: its
// more button, the sheet's ban, and how both rooms tell it. The viewer's
// next line is refused with the room's alert.
constexpr const char* kCardMore = "···";
constexpr const char* kBanTalk = "屏蔽他的发言";
constexpr const char* kCardClose = "×";
constexpr const char* kBanNotice = "~被管理员禁言了";
constexpr const char* kRefusedLine = "还在吗";
constexpr const char* kTalkBanned = "你已被禁言了，";
// The same text as kConfirmStop, but this one answers an alert through the "alert" command, while
// the other is a "tap".
constexpr const char* kAlertDone = "确定";
constexpr const char* kGoHome = "返回首页";
// The title the host gives the live; the viewer finds the live by it.
constexpr const char* kLiveTitle = "巴黎的清晨";

// How an app that quit and tore itself down ends.
constexpr const char* kCleanEnd = "exit status 0";

// Both prefixes end in a space and are compared at the very start of an answer, so "ok" alone or
// "okay" does not count as success.
constexpr const char* kOk = "ok ";
constexpr const char* kFail = "fail ";

// The name is printed and is also a folder name below the road's folder, so changing one moves
// that app's home and screens.
std::string nameOf(Actor actor) {
  switch (actor) {
    case Actor::Viewer:
      return "viewer";
    case Actor::Host:
      return "host";
    case Actor::Road:
      break;
  }
  return "road";
}

// Makes a step whose console line is known beforehand, such as "tap 登录". The line is copied into
// the function, so the step can outlive the arguments. An empty argument leaves the separating
// space, as in "return ".
Step command(Actor actor, std::string doing, const std::string& verb, const std::string& argument) {
  const std::string line = verb + " " + argument;
  return {actor, std::move(doing), [line](MainRoad&) { return line; }};
}

// The traveller of the world with this id; null before the peers start.
const peers::WorldTraveller* travellerOf(MainRoad& road, const std::string& uid) {
  return road.peers().world().traveller(uid);
}

// Logging in by phone: the number, a code asked for and read from the text
// message the server sent, and the login button, back to the home screen.
void addPhoneLogin(std::vector<Step>& steps, Actor actor, const std::string& uid) {
  // The app must be on its home screen here, where the profile tab can be tapped, and a successful
  // login leaves it there again.
  steps.push_back(command(actor, "opens the login screen from the profile tab", "tap", kMeTab));
  steps.push_back(command(actor, "sees the login screen", "screen", kLoginScreen));
  steps.push_back(command(actor, "taps the phone field", "tap", kPhoneField));
  // The number is read when the step runs, because the step list is built before the world is
  // loaded. An unknown id gives a "fail " answer, which runStep() takes as the result without
  // sending anything to the app.
  steps.push_back({actor, "types the phone number", [uid](MainRoad& road) {
                     const peers::WorldTraveller* traveller = travellerOf(road, uid);
                     return traveller ? "type " + traveller->mobile : std::string(kFail) + "no traveller " + uid;
                   }});
  steps.push_back(command(actor, "asks for a code", "tap", kSendCode));
  // The step that types the code looks for it once and does not wait, so this wait is what stands
  // between asking for the code and reading it.
  steps.push_back(command(actor, "sees the countdown of the code button", "wait", kCountdown));
  steps.push_back(command(actor, "taps the code field", "tap", kCodeField));
  // Looks up the last stage of the login in the peers' own world instead of a fixed code. An empty
  // code means none was sent to this number, and the step fails before anything is typed.
  steps.push_back({actor, "types the code from the text message", [uid](MainRoad& road) {
                     const std::string mobile = travellerOf(road, uid)->mobile;
                     const std::string code = road.peers().world().codeSentTo(mobile);
                     return code.empty() ? std::string(kFail) + "no code was sent to " + mobile : "type " + code;
                   }});
  steps.push_back(command(actor, "logs in", "tap", kLogin));
  steps.push_back(command(actor, "is back on the home screen", "screen", kHomeScreen));
  // The home screen does not show whether the messaging login is done, so the server is asked
  // directly. The later chat, gift and ban steps travel through messaging and would fail less
  // clearly without this check.
  steps.push_back({Actor::Road, "the app's messaging session is online at the messaging server",
                   [uid](MainRoad& road) {
                     const std::string messagingName = travellerOf(road, uid)->messagingName;
                     auto& server = road.peers().msgServer();
                     // Blocks until the name is online or the step time is over; the default 20
                     // seconds give 20000 milliseconds.
                     const bool online = server.waitUntil([&] { return server.online(messagingName); },
                                                          static_cast<int>(road.stepMilliseconds().count()));
                     return online ? std::string(kOk) + messagingName + " is online"
                                   : std::string(kFail) + messagingName + " never logged in";
                   }});
}

}  // namespace

// Only builds the list: no peer or app is touched until run() calls the steps' functions. The list
// can therefore be made before the road starts, and can be shortened or extended by a caller.
std::vector<Step> mainRoadSteps() {
  std::vector<Step> steps;
  steps.push_back(command(Actor::Viewer, "opens the app", "screen", kHomeScreen));
  addPhoneLogin(steps, Actor::Viewer, MainRoad::kViewerId);
  // The viewer opens the list before the host's live exists, so the list has to be reloaded by a
  // second tap once the host is live.
  steps.push_back(command(Actor::Viewer, "browses the hot list", "tap", kHotColumn));
  steps.push_back(command(Actor::Host, "opens the app", "screen", kHomeScreen));
  addPhoneLogin(steps, Actor::Host, MainRoad::kHostId);
  steps.push_back(command(Actor::Host, "taps the go-live button", "tap", kGoLive));
  steps.push_back(command(Actor::Host, "is asked for the camera, microphone and location", "wait", kPermissionPrompt));
  steps.push_back(command(Actor::Host, "allows the camera", "tap", kAllowCamera));
  steps.push_back(command(Actor::Host, "allows the microphone", "tap", kAllowMicrophone));
  steps.push_back(command(Actor::Host, "allows the location", "tap", kAllowLocation));
  steps.push_back(command(Actor::Host, "sees the preview", "screen", kPreviewScreen));
  steps.push_back(command(Actor::Host, "taps the title", "tap", kTitlePlaceholder));
  steps.push_back(command(Actor::Host, "types the live's title", "type", kLiveTitle));
  steps.push_back(command(Actor::Host, "starts the live", "tap", kStartLive));
  steps.push_back(command(Actor::Host, "is live after the count-down", "screen", kHostLiveScreen));
  // The viewer is sent to look for the live only after this tip, so that there is a stream to play
  // when the room opens.
  steps.push_back(command(Actor::Host, "sees the stream reach the server", "wait", kPublishingTip));
  steps.push_back(command(Actor::Viewer, "taps the hot list's title again to reload it", "tap", kHotColumn));
  // The title is both the host's typed text and the viewer's way to find the live, so it must
  // differ from the titles of other lives in the list.
  steps.push_back(command(Actor::Viewer, "sees the host's live in the hot list", "wait", kLiveTitle));
  steps.push_back(command(Actor::Viewer, "opens the live", "tap", kLiveTitle));
  steps.push_back(command(Actor::Viewer, "is in the room", "screen", kViewerRoomScreen));
  steps.push_back(command(Actor::Viewer, "watches the host's video", "wait", kPlayingText));
  steps.push_back(command(Actor::Viewer, "sees that one person watches", "wait", kOneViewer));
  // Both rooms must show a count of exactly one, so another viewer joining this live would break
  // these two steps and the end card's.
  steps.push_back(command(Actor::Host, "sees the viewer counted in the live", "wait", kOneViewer));
  steps.push_back(command(Actor::Viewer, "keeps a picture of the playing room", "shot", "PlayLiveVC-playing"));
  steps.push_back(command(Actor::Viewer, "taps the chat field", "tap", kChatField));
  steps.push_back(command(Actor::Viewer, "types a chat line", "type", kChatLine));
  steps.push_back(command(Actor::Viewer, "sends it", "return", ""));
  steps.push_back(command(Actor::Viewer, "sees the line in the room", "wait", kChatRow));
  steps.push_back(command(Actor::Host, "sees the viewer's line in the live", "wait", kChatRow));
  steps.push_back(command(Actor::Host, "keeps a picture of the live with the chat", "shot", "LiveVideoVC-chat"));
  // Sending the line leaves the keyboard up, and the first tap on the video only closes it. The
  // second tap at the same point is the one that sends the heart, so neither step can be dropped.
  steps.push_back(command(Actor::Viewer, "taps the video to close the keyboard", "tap-at", kVideoMiddle));
  steps.push_back(command(Actor::Viewer, "taps the video again to send a heart", "tap-at", kVideoMiddle));
  steps.push_back(command(Actor::Viewer, "sees the heart's line in the room", "wait", kPraiseRow));
  steps.push_back(command(Actor::Viewer, "keeps a picture of the room with the heart", "shot", "PlayLiveVC-praise"));
  const std::string hostId = MainRoad::kHostId;
  // Checks that the heart reached the application server, which the viewer's own row does not
  // prove. As the actor is the road, the returned text is the step's answer and is not sent to an
  // app.
  steps.push_back({Actor::Road, "the application server counted the viewer's heart for the live",
                   [hostId](MainRoad& road) {
                     // Waits up to one step's time for a first praise in the host's live.
                     const bool counted =
                         road.peers().data().waitForPraises(hostId, 1, road.stepMilliseconds());
                     return counted ? std::string(kOk) + "the live of " + hostId + " has a heart"
                                    : std::string(kFail) + "no praise reached the application server";
                   }});
  steps.push_back(command(Actor::Host, "sees the viewer's heart in the live", "wait", kPraiseRow));
  steps.push_back(command(Actor::Host, "keeps a picture of the live with the heart", "shot", "LiveVideoVC-praise"));
  steps.push_back(command(Actor::Viewer, "opens the gift panel", "tap", kGiftButton));
  steps.push_back(command(Actor::Viewer, "sees the gifts", "wait", RoadPeers::kGiftName));
  steps.push_back(command(Actor::Viewer, "picks a gift", "tap", RoadPeers::kGiftName));
  steps.push_back(command(Actor::Viewer, "sends it", "tap", kSendGift));
  steps.push_back(command(Actor::Host, "sees the gift", "wait", kGiftReceived));
  steps.push_back(command(Actor::Viewer, "sees its own gift's row, as every viewer does", "wait", kGiftSent));
  // Both rooms are checked against the world's total for the host, not the gift's price alone. The
  // total is read after both apps have shown the gift, so it has the gift in it; a total of 1250
  // gives the command "wait 里程：1250".
  for (Actor actor : {Actor::Host, Actor::Viewer}) {
    steps.push_back({actor, "sees the host's mileage with the gift's", [hostId](MainRoad& road) {
                       return "wait " + std::string(kMileagePrefix) + std::to_string(road.peers().world().mileage(hostId));
                     }});
  }
  steps.push_back(command(Actor::Host, "keeps a picture of the live with the gift", "shot", "LiveVideoVC-gift"));
  // The viewer's chat row is the way to her card, so it must still be on the host's screen at this
  // point.
  steps.push_back(command(Actor::Host, "opens the viewer's card from her line", "tap", kChatRow));
  steps.push_back(command(Actor::Host, "opens the card's more sheet", "tap", kCardMore));
  steps.push_back(command(Actor::Host, "bans the viewer from talking in the live", "alert", kBanTalk));
  steps.push_back(command(Actor::Host, "closes the card", "tap", kCardClose));
  steps.push_back(command(Actor::Host, "sees the ban told in the live", "wait", kBanNotice));
  steps.push_back(command(Actor::Viewer, "is told in the room that she may not talk", "wait", kBanNotice));
  // The gift panel is still open from the gift steps. This tap only closes it and sends no second
  // heart, and it uncovers the chat field for the next step.
  steps.push_back(command(Actor::Viewer, "closes the gift panel with a tap above it", "tap-at", kVideoMiddle));
  steps.push_back(command(Actor::Viewer, "taps the chat field", "tap", kChatField));
  steps.push_back(command(Actor::Viewer, "types another line", "type", kRefusedLine));
  steps.push_back(command(Actor::Viewer, "tries to send it", "return", ""));
  // The host's ban has been shown in the viewer's room before she types, so the refusal does not
  // depend on which message arrives first.
  steps.push_back(command(Actor::Viewer, "is refused: she is banned", "wait", kTalkBanned));
  steps.push_back(command(Actor::Viewer, "closes the refusal", "alert", kAlertDone));
  steps.push_back(command(Actor::Host, "taps the end button", "tap", kStopLive));
  steps.push_back(command(Actor::Host, "confirms the end", "tap", kConfirmStop));
  steps.push_back(command(Actor::Host, "sees the end card with the viewers", "wait", kHostEndCard));
  // The card shows what this live earned, so one gift means exactly one gift price here, unlike
  // the running total checked earlier.
  steps.push_back(command(Actor::Host, "sees the gift's mileage on the card", "wait",
                          "收获 " + std::to_string(RoadPeers::kGiftPrice) + " 里程"));
  steps.push_back(command(Actor::Host, "keeps a picture of the end card", "shot", "LiveVideoVC-end"));
  steps.push_back(command(Actor::Viewer, "sees that the live is over", "wait", kLiveOver));
  steps.push_back(command(Actor::Viewer, "keeps a picture of the end card", "shot", "PlayLiveVC-end"));
  steps.push_back(command(Actor::Viewer, "goes home from the end card", "tap", kGoHome));
  // Passes when the title disappears, so it waits for the list to catch up with the ended live
  // instead of looking once.
  steps.push_back(command(Actor::Viewer, "no longer finds the ended live in the hot list", "wait-gone", kLiveTitle));
  for (Actor actor : {Actor::Viewer, Actor::Host}) {
    // Quitting is a road step because quit() already returns an "ok " or "fail " answer; sent as
    // an app step, that answer would be taken for a console line.
    steps.push_back({Actor::Road, "the " + nameOf(actor) + " quits the app, which ends cleanly",
                     [actor](MainRoad& road) { return road.quit(actor); }});
  }
  return steps;
}

// Nothing is started here; peers() may be used only after run() has created them.
MainRoad::MainRoad(RoadOptions options) : options_(std::move(options)) {}

// The apps are stopped before the peers so that they do not lose their servers while quitting.
// Each pointer can be null when the start failed halfway, and an app that a step already quit is
// simply found not running.
MainRoad::~MainRoad() {
  if (viewer_) viewer_->stop();
  if (host_) host_->stop();
  if (peers_) peers_->stop();
}

std::string MainRoad::shotsOf(Actor actor) const { return options_.folder + "/" + nameOf(actor) + "/screens"; }

// Returns at the first step that fails, since later steps build on its screen. The apps and peers
// are left up afterwards and end in the destructor, so a caller can still ask for thread names or
// state. Steps are printed from 1, so index 4 of 80 reads "step 5 of 80".
bool MainRoad::run(const std::vector<Step>& steps) {
  if (!startAll()) return false;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    if (!runStep(i, steps[i])) {
      say("the road stopped at step " + std::to_string(i + 1) + " of " + std::to_string(steps.size()));
      return false;
    }
  }
  say("the road passed: " + std::to_string(steps.size()) + " steps");
  return true;
}

// The peers must be up first, because the environment given to the apps contains the ports they
// listen on. On failure, whatever has started stays until the destructor stops it.
bool MainRoad::startAll() {
  say("== starting the local peers");
  peers_ = std::make_unique<RoadPeers>(options_.folder);
  std::string error;
  if (!peers_->start(error)) {
    say("cannot start the peers: " + error);
    return false;
  }
  for (const std::string& line : peers_->describe()) say("   " + line);
  say("== launching the viewer's and the host's app");
  // The console's answer may take longer than the step's own wait, so that a wait that runs out
  // can still report its "fail " in time. With the defaults this is 20 + 10 = 30 seconds.
  const double replySeconds = options_.stepSeconds + RoadOptions::kReplyMarginSeconds;
  for (Actor actor : {Actor::Viewer, Actor::Host}) {
    auto app = std::make_unique<AppInstance>(nameOf(actor), options_.appProgram,
                                             options_.folder + "/" + nameOf(actor) + "/home", shotsOf(actor),
                                             options_.stepSeconds, replySeconds);
    // The app is held locally until it has started, so viewer_ and host_ never point to one whose
    // start failed.
    if (!app->start(peers_->environment())) {
      say("cannot start " + options_.appProgram);
      return false;
    }
    say("   " + nameOf(actor) + ": home " + options_.folder + "/" + nameOf(actor) + "/home");
    (actor == Actor::Viewer ? viewer_ : host_) = std::move(app);
  }
  return true;
}

// Runs one step to its answer, prints both, and records the step only when it passed.
bool MainRoad::runStep(std::size_t index, const Step& step) {
  const std::string number = std::to_string(index + 1);
  std::string reply = step.command(*this);
  // For an app's step the text is a console line, unless it already begins with "fail " because
  // the step could not build its line. Such a failure, like a road check's answer, is kept as the
  // reply and not sent. rfind with position 0 tests only the start of the text.
  if (step.actor != Actor::Road && reply.rfind(kFail, 0) != 0) {
    say("[" + nameOf(step.actor) + "] " + number + ". " + step.doing + ": " + reply);
    reply = instance(step.actor)->send(reply);
  } else {
    say("[" + nameOf(step.actor) + "] " + number + ". " + step.doing);
  }
  say("      -> " + reply);
  // Any answer without the "ok " prefix fails the step, an empty one included. The log's path is
  // printed only for an app's step, as the road has no instance.
  if (reply.rfind(kOk, 0) != 0) {
    if (AppInstance* app = instance(step.actor)) say("      the app's log: " + app->logPath());
    return false;
  }
  passed_.push_back(nameOf(step.actor) + ": " + step.doing);
  return true;
}

// Turns the way the process ended into an answer. No app or an empty ending means it was not
// running; "exit status 0" is the one success; "exit status 1" or "killed by signal 9" fails and
// names the log. The log is read from the app only after the empty case has returned, so the
// pointer is not null there.
std::string MainRoad::quit(Actor actor) {
  AppInstance* app = instance(actor);
  const std::string ended = app ? app->stop() : std::string();
  if (ended.empty()) return std::string(kFail) + "the " + nameOf(actor) + "'s app was not running";
  if (ended != kCleanEnd) return std::string(kFail) + "the app ended with " + ended + ", see " + app->logPath();
  return std::string(kOk) + "the app ended with " + ended;
}

std::vector<std::string> MainRoad::threadNamesOf(Actor actor) {
  const AppInstance* app = instance(actor);
  return app ? app->threadNames() : std::vector<std::string>();
}

// The pointer is borrowed and stays owned by this object. It is null for the road and for an app
// that has not started, so callers that can meet those cases test it.
AppInstance* MainRoad::instance(Actor actor) {
  switch (actor) {
    case Actor::Viewer:
      return viewer_.get();
    case Actor::Host:
      return host_.get();
    case Actor::Road:
      break;
  }
  return nullptr;
}

// Flushed after each line, so that progress shows at once even when the output is a pipe or a
// file.
void MainRoad::say(const std::string& line) {
  std::fprintf(options_.out, "%s\n", line.c_str());
  std::fflush(options_.out);
}

}  // namespace road
