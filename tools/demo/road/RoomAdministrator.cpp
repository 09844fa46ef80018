/*
 * Logs a messaging client in under one account and uses it to send commands and gift announcements
 * into chat rooms. Each kind of send builds an extension dictionary, wraps it in a message and
 * passes it to sendIntoRoom, which joins the room first. The extension carries the content, as the
 * message body is only a fixed action or an empty text. start comes before any send, and stop
 * drops the client, after which sends answer false.
 */
#include "tools/demo/road/RoomAdministrator.h"

#include "Src/live/session/LiveSessionSettings.h"
#include "Src/live/session/VelqMacroFile.h"
#include "engine/client/VQChatManager.h"
#include "engine/client/VQChatroomManager.h"
#include "engine/client/VQMessage.h"
#include "engine/client/VQMessageBody.h"
#include "engine/client/VQOptions.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/UserDefaults.h"

namespace road {
namespace {

// The action the room's command messages carry.
constexpr const char* kRoomCommandAction = "room";

}  // namespace

RoomAdministrator::RoomAdministrator(std::string name, std::string password, std::string folder)
    : name_(std::move(name)), password_(std::move(password)), folder_(std::move(folder)) {}

// Covers an owner that never called stop; after an earlier stop there is no client left and this
// does nothing.
RoomAdministrator::~RoomAdministrator() { stop(); }

// Each failing step writes its reason into "error" and yields false through the comma operator,
// skipping the steps after it. On success "error" is left as it was.
bool RoomAdministrator::start(const std::string& chatServer, int chatPort, const std::string& restServer,
                              std::string& error) {
  const std::string workPath = folder_ + "/engine";
  if (!foundation::FileManager::createDirectoryAtPath(workPath)) return error = "cannot make " + workPath, false;
  auto options = std::make_shared<vqsdk::VQOptions>(LiveSessionSettings::kDefaultAppkey,
                                                    std::make_shared<foundation::UserDefaults>(folder_ + "/defaults"));
  // Every option is set before the client is initialised with them. The server addresses come from
  // the caller, so DNS configuration is switched off, and HTTPS is off as well.
  options->setWorkPath(workPath);
  options->setEnableDnsConfig(false);
  options->setChatServer(chatServer);
  options->setChatPort(chatPort);
  options->setRestServer(restServer);
  options->setUsingHttps(false);
  // The network state is set by hand to WiFi before the client is built on it, so what this source
  // reports does not depend on the machine's real connection.
  network_ = std::make_shared<net::ManualReachabilitySource>();
  network_->set(net::NetworkType::WiFi);
  client_ = std::make_shared<vqsdk::VQClient>(network_);
  // A null result means success, here and for the log-in below.
  if (client_->initializeSDKWithOptions(options) != nullptr) return error = "the engine does not start", false;
  if (const auto failure = client_->loginWithUsername(name_, password_)) {
    return error = "the administrator cannot log in: " + failure->errorDescription, false;
  }
  return true;
}

void RoomAdministrator::stop() {
  // A client that is not logged in is simply released. Resetting the pointer makes a second stop
  // do nothing.
  if (client_ && client_->isLoggedIn()) client_->logout(false);
  client_.reset();
}

bool RoomAdministrator::sendLiveOver(const std::string& roomId, const std::string& hostUid, int watched) {
  return sendRoomCommand(roomId, commandExt(hostUid, ChatCommandLiveOver, watched));
}

bool RoomAdministrator::sendViewerCount(const std::string& roomId, const std::string& hostUid, long long viewers) {
  return sendRoomCommand(roomId, commandExt(hostUid, ChatCommandViewerCount, viewers));
}

bool RoomAdministrator::sendLiverIncome(const std::string& roomId, const std::string& hostUid, long long mileage) {
  return sendRoomCommand(roomId, commandExt(hostUid, ChatCommandLiverIncome, mileage));
}

bool RoomAdministrator::sendTalkBan(const std::string& roomId, const std::string& hostUid, const std::string& uid,
                                    const std::string& name, bool mayTalk) {
  return sendRoomCommand(roomId, talkBanExt(hostUid, uid, name, mayTalk));
}

foundation::Value RoomAdministrator::talkBanExt(const std::string& hostUid, const std::string& uid,
                                                const std::string& name, bool mayTalk) {
  // The viewer concerned, as a room message names its sender.
  foundation::Value person = foundation::Value::makeDictionary();
  person.setObject(uid, extUserInfoUid);
  person.setObject(name, extUserInfoNickName);
  // The number is 1 when the viewer may talk again and 0 when they are banned; the data entry
  // added next says whom it concerns.
  foundation::Value ext = commandExt(hostUid, ChatCommandRoomTalkBan, mayTalk ? 1 : 0);
  ext.setObject(person, chatCmdSysMessageDataKey);
  return ext;
}

// The shape the room commands share: the kind, the host's uid and one number whose meaning depends
// on the kind. For 12 viewers it holds the viewer count type, the host and 12.
foundation::Value RoomAdministrator::commandExt(const std::string& hostUid, int type, long long number) {
  foundation::Value ext = foundation::Value::makeDictionary();
  ext.setObject(type, chatCmdSysMessageType);
  ext.setObject(hostUid, chatCmdSysMessageId);
  ext.setObject(number, chatCmdSysMessageDataNum);
  return ext;
}

// The body is the same for every command, so a receiver tells them apart by the type in the
// extension.
bool RoomAdministrator::sendRoomCommand(const std::string& roomId, const foundation::Value& ext) {
  return sendIntoRoom(roomId, std::make_shared<vqsdk::VQMessage>(
                                  roomId, name_, roomId, std::make_shared<vqsdk::VQCmdMessageBody>(kRoomCommandAction),
                                  ext));
}

// The message goes out under the administrator's name with an empty text, so the giver is named
// only in the extension.
bool RoomAdministrator::announceGift(const std::string& roomId, const Giver& giver, const foundation::Value& detail) {
  return sendIntoRoom(roomId, std::make_shared<vqsdk::VQMessage>(roomId, name_, roomId,
                                                                 std::make_shared<vqsdk::VQTextMessageBody>(""),
                                                                 giftExt(giver, detail)));
}

foundation::Value RoomAdministrator::giftExt(const Giver& giver, const foundation::Value& detail) {
  // The giver as the giver's own app names a sender, head picture included.
  foundation::Value info = foundation::Value::makeDictionary();
  info.setObject(giver.uid, extUserInfoUid);
  info.setObject(giver.name, extUserInfoNickName);
  // Without a picture the key is left out, not sent empty.
  if (!giver.headPicture.empty()) info.setObject(giver.headPicture, extUserInfoHeadPicSrc);
  foundation::Value ext = foundation::Value::makeDictionary();
  ext.setObject(static_cast<int>(RoomMessageTypeGift), extMsgType);
  ext.setObject(0, extMesIsNoNeedShow);
  ext.setObject(info, extMsgUserInfo);
  ext.setObject(detail, extMsgDetailInfo);
  return ext;
}

// True means the room was joined and the message handed to the engine, not that it arrived: the
// send is asynchronous and no callback is passed to report a failure.
bool RoomAdministrator::sendIntoRoom(const std::string& roomId, const std::shared_ptr<vqsdk::VQMessage>& message) {
  if (!client_) return false;
  vqsdk::VQErrorPtr error;
  // Joins before each send, since nothing here records which rooms were joined earlier; a failed
  // join means nothing is sent.
  client_->roomManager()->joinChatroom(roomId, error);
  if (error) return false;
  // Set here for commands and gifts alike, as the methods that build the messages leave the chat
  // type alone.
  message->setChatType(vqsdk::VQChatTypeChatRoom);
  client_->chatManager()->asyncSendMessage(message, nullptr, nullptr);
  return true;
}

}  // namespace road
