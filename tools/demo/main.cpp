// The demo: two users log in through the messaging client interface, join
// one chat room, exchange room messages carrying the room message extension
// and leave again, printing each step as it happens.
//
//   demo --im HOST:PORT --rest HOST:PORT --room ID --user NAME:PASSWORD --user NAME:PASSWORD
//
// The servers are the local messaging server and REST peer (scripts/demo
// starts both). Delegate calls arrive on the main queue, which this program
// serves between its steps.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "engine/client/VQChatManager.h"
#include "engine/client/VQChatroomManager.h"
#include "engine/client/VQClient.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/JSONSerialization.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/Reachability.h"

namespace {

using foundation::Value;

constexpr char kAppkey[] = "travel#live";
// Longest the demo waits for one step's events, in seconds.
constexpr double kStepSeconds = 10.0;
// Length of one turn on the main queue. It is also what serveUntil adds to its clock per turn, so
// a step gets about 10.0 / 0.02 = 500 turns before it gives up.
constexpr double kPollSeconds = 0.02;
// Doubles as the number of messages each listener must count. That holds because there are exactly
// two users and each waits for the other's messages; with a third user each would be due twice as
// many.
constexpr int kMessagesPerUser = 2;

// Flushes after every line, so the steps show at once even when the output is a pipe or a file.
void say(const std::string& text) {
  std::printf("%s\n", text.c_str());
  std::fflush(stdout);
}

// A null error means success throughout the demo, so the result of any call can be passed here
// unchecked.
std::string describe(const vqsdk::VQErrorPtr& error) {
  return error ? std::to_string(error->code) + " " + error->errorDescription : "ok";
}

std::string json(const Value& value) { return foundation::JSONSerialization::dataWithJSONObject(value).text; }

// Lets the events of a step arrive and print, in seconds.
constexpr double kSettleSeconds = 0.5;

// Serves the main queue until `done` holds or the step's time is up.
bool serveUntil(const std::function<bool()>& done) {
  // Counts turns rather than measured time. The condition is handed to the run loop as well, so a
  // turn in which it comes to hold ends the wait at once.
  for (double waited = 0; waited < kStepSeconds; waited += kPollSeconds) {
    if (foundation::RunLoop::main().runUntil(done, kPollSeconds)) return true;
  }
  // One last look, for a condition that came to hold as the last turn ended.
  return done();
}

// Prints what one user hears, and counts the room messages.
class Listener : public vqsdk::VQClientDelegate,
                 public vqsdk::VQChatManagerDelegate,
                 public vqsdk::VQChatroomManagerDelegate {
 public:
  explicit Listener(std::string name) : name_(std::move(name)) {}

  void didConnectionStateChanged(int state) override {
    // Every state other than kConnected prints as down, whatever the reason.
    say("[" + name_ + "] connection " + (state == kConnected ? "up" : "down"));
  }
  void didReceiveMessages(const vqsdk::VQMessageArray& messages) override {
    for (const auto& message : messages) {
      // The cast gives null for a body that is not text. Such a message prints with an empty text
      // and still counts as received.
      const auto body = std::dynamic_pointer_cast<vqsdk::VQTextMessageBody>(message->body());
      say("[" + name_ + "] received from " + message->from() + " in room " + message->conversationId() + ": \"" +
          (body ? body->text() : std::string()) + "\" ext " + json(message->ext()));
      ++received;
    }
  }
  void didReceiveUserJoinedChatroom(const vqsdk::VQChatroomPtr& room, const std::string& username) override {
    say("[" + name_ + "] " + username + " joined room " + room->chatroomId());
  }
  void didReceiveUserLeavedChatroom(const vqsdk::VQChatroomPtr& room, const std::string& username) override {
    say("[" + name_ + "] " + username + " left room " + room->chatroomId());
  }

  // Read by main's wait for delivery. It is a plain int without a lock, which fits delegate calls
  // arriving on the main queue that main itself serves.
  int received = 0;

 private:
  std::string name_;
};

// Made from the command line with null pointers; main fills in the listener and the client before
// it uses either.
struct User {
  std::string name;
  std::string password;
  std::shared_ptr<vqsdk::VQClient> client;
  std::shared_ptr<Listener> listener;
};

bool splitPair(const char* text, std::pair<std::string, std::string>& out) {
  // Splits at the last colon, so a host may hold colons itself: "::1:5222" gives "::1" and "5222".
  // Without a colon, out stays as it was and the caller prints the usage.
  const char* colon = std::strrchr(text, ':');
  if (colon == nullptr) return false;
  out = {std::string(text, colon), std::string(colon + 1)};
  return true;
}

int usage() {
  std::fprintf(stderr,
               "usage: demo --im HOST:PORT --rest HOST:PORT --room ID --user NAME:PASSWORD --user NAME:PASSWORD\n");
  // Exit status 2 marks a wrong command line; a step that fails ends the demo with 1.
  return 2;
}

// The room message extension of the app: type, detail and the sender's info.
Value roomExtension(const User& user, int index) {
  Value info = Value::makeDictionary();
  info.setObject(user.name, "extUserInfoUid");
  info.setObject(user.name + " the traveller", "extUserInfoNickName");
  info.setObject("https://example.invalid/" + user.name + ".png", "extUserInfoHeadPicSrc");
  Value detail = Value::makeDictionary();
  // The detail holds a whole number, a truth value and a fraction, so the listener's printed ext
  // shows how each kind of value comes through.
  detail.setObject(index, "count");
  detail.setObject(true, "highlight");
  detail.setObject(48.8566, "latitude");
  Value ext = Value::makeDictionary();
  ext.setObject(int32_t{1}, "extMsgType");
  ext.setObject(info, "extMsgUserInfo");
  ext.setObject(detail, "extMsgDetailInfo");
  ext.setObject(int32_t{0}, "extMesIsNoNeedShow");
  return ext;
}

std::shared_ptr<vqsdk::VQOptions> makeOptions(const User& user, const std::pair<std::string, std::string>& im,
                                              const std::string& rest) {
  const std::string home = foundation::FileManager::homeDirectory();
  // Each user gets a work folder and a defaults file named after them. Both clients run in this
  // one process, and sharing either would mix their stored state.
  const std::string workPath = home + "/" + user.name;
  foundation::FileManager::createDirectoryAtPath(workPath);
  auto options = std::make_shared<vqsdk::VQOptions>(
      kAppkey, std::make_shared<foundation::UserDefaults>(home + "/" + user.name + ".defaults"));
  options->setWorkPath(workPath);
  // main logs each user in itself and prints the result, so the client must not do so on its own.
  options->setIsAutoLogin(false);
  options->setEnableDnsConfig(false);
  // The chat address goes in as a host and a numeric port, while the REST address stays one
  // HOST:PORT text.
  options->setChatServer(im.first);
  options->setChatPort(std::atoi(im.second.c_str()));
  options->setRestServer(rest);
  options->setUsingHttps(false);
  return options;
}

}  // namespace

int main(int argc, char** argv) {
  std::pair<std::string, std::string> im;
  std::string rest;
  std::string room;
  std::vector<User> users;
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    // Every option takes a value, so a last argument standing alone, "--help" included, prints the
    // usage.
    if (i + 1 >= argc) return usage();
    const char* value = argv[++i];
    std::pair<std::string, std::string> pair;
    if (option == "--im" && splitPair(value, pair)) {
      im = pair;
    } else if (option == "--rest") {
      rest = value;
    } else if (option == "--room") {
      room = value;
    } else if (option == "--user" && splitPair(value, pair)) {
      users.push_back(User{pair.first, pair.second, nullptr, nullptr});
    } else {
      return usage();
    }
  }
  if (im.first.empty() || rest.empty() || room.empty() || users.size() != 2) return usage();

  // Both users' networks are reachable for the whole demo.
  auto network = std::make_shared<net::ManualReachabilitySource>();
  network->set(net::NetworkType::WiFi);
  for (User& user : users) {
    // The listener is attached before the client starts, so that the first connection change is
    // heard too. The chat and room delegates follow after the login.
    user.listener = std::make_shared<Listener>(user.name);
    user.client = std::make_shared<vqsdk::VQClient>(network);
    user.client->addDelegate(user.listener);
    if (const auto error = user.client->initializeSDKWithOptions(makeOptions(user, im, rest))) {
      say("[" + user.name + "] start failed: " + describe(error));
      return 1;
    }
    say("[" + user.name + "] engine started (interface " + vqsdk::VQClient::version() + ")");
    const auto error = user.client->loginWithUsername(user.name, user.password);
    say("[" + user.name + "] login: " + describe(error));
    if (error) return 1;
    user.client->chatManager()->addDelegate(user.listener);
    user.client->roomManager()->addDelegate(user.listener);
  }

  // Both users join before anything is sent, as a message sent earlier would find the other user
  // outside the room and the counts below would fall short. The first user is already in when the
  // second joins.
  for (User& user : users) {
    vqsdk::VQErrorPtr error;
    const auto joined = user.client->roomManager()->joinChatroom(room, error);
    say("[" + user.name + "] join room " + room + ": " + describe(error));
    if (error || !joined) return 1;
  }
  // The condition never holds, so this serves the main queue for the whole half second. Events
  // queued during the logins and joins print here, before the first message goes out.
  foundation::RunLoop::main().runUntil([] { return false; }, kSettleSeconds);

  int completed = 0;
  for (int index = 1; index <= kMessagesPerUser; ++index) {
    for (User& user : users) {
      const std::string text = "hello " + std::to_string(index) + " from " + user.name;
      auto message = std::make_shared<vqsdk::VQMessage>(room, user.name, room,
                                                        std::make_shared<vqsdk::VQTextMessageBody>(text),
                                                        roomExtension(user, index));
      message->setChatType(vqsdk::VQChatTypeChatRoom);
      say("[" + user.name + "] sending \"" + text + "\"");
      // The callback runs after this loop has moved on, so it keeps its own copy of the name. The
      // counter is captured by reference and lives as long as main.
      const std::string name = user.name;
      user.client->chatManager()->asyncSendMessage(
          message, nullptr, [name, &completed](vqsdk::VQMessagePtr sent, vqsdk::VQErrorPtr sendError) {
            say("[" + name + "] sent " + sent->messageId() + ": " + describe(sendError));
            // Counts failed sends too: it says that a send has finished, not that it succeeded.
            // Delivery is judged by what the listeners received.
            ++completed;
          });
    }
  }
  // 2 messages times 2 users makes 4 finished sends, while each listener waits for 2.
  const int expected = kMessagesPerUser * static_cast<int>(users.size());
  const bool delivered = serveUntil([&] {
    return completed == expected && users[0].listener->received == kMessagesPerUser &&
           users[1].listener->received == kMessagesPerUser;
  });
  say(delivered ? "every room message was delivered" : "some room messages did not arrive");

  // Leaving and logging out happen even when messages are missing. Their errors are printed but do
  // not change the exit status, which rests on delivery alone.
  for (User& user : users) {
    vqsdk::VQErrorPtr error;
    user.client->roomManager()->leaveChatroom(room, error);
    say("[" + user.name + "] leave room " + room + ": " + describe(error));
  }
  // Serves the queue once more before the logouts, so that news of the leaving still prints.
  foundation::RunLoop::main().runUntil([] { return false; }, kSettleSeconds);
  for (User& user : users) say("[" + user.name + "] logout: " + describe(user.client->logout(false)));
  return delivered ? 0 : 1;
}
