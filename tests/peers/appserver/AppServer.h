#pragma once
// The local application server: an HTTP(S) server on 127.0.0.1 that speaks the
// app's server API. Every request is a POST whose query carries "m" (module)
// and "a" (action) and whose multipart body carries the other parameters and
// "sign"; the server checks the sign with the request-signing phrase and signs
// each reply in its "sign" header with the reply-signing phrase.
//
// GET requests reach the handler set for their path (the target without
// its query), unsigned and unchecked: adverts, pages, the message box.
//
// Answers come from, in this order: one-shot replies a test scripted for the
// action, a standing handler for the action, or a refusal. A reply can carry a
// fault: a wrong or missing signature, a body that is not JSON, any HTTP
// status, a delay, or a connection closed before the body. A request whose
// sign does not check is refused with kBadSignFlag and never reaches a script
// or handler. Every request is recorded.
//
// Purchases: a request that carries a non-empty "purchase_id" (kPurchaseIdKey)
// reaches its standing handler once per id and action; a repeat of the id,
// a retry, gets the first answer again without the handler running, so it
// is never charged twice. Purchases with the same id are answered one at a
// time.
//
// Thread safety: every public member may be called from any thread while the
// server runs on its own threads. Handlers run on the server's threads.

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"
#include "tests/peers/common/LocalHttpServer.h"
#include "tests/peers/common/ReplyScript.h"
#include "tests/peers/common/RequestLog.h"

namespace peers {

// The two phrases the server shares with the app.
struct AppServerPhrases {
  std::string requestSign;
  std::string replySign;
};

struct AppReply : PeerReply {
  enum class Signing { Valid, Invalid, Absent };

  Signing signing = Signing::Valid;
  // Empty: JSON.
  std::string contentType;

  // The flat reply envelope: "flag", "msg" and the payload's keys beside them.
  static AppReply envelope(int flag, const std::string& msg,
                           const foundation::Value& payload = foundation::Value());
  // A successful page: "list", "last_id" and "have_next" (1 or 0).
  static AppReply page(const foundation::Value& list, const std::string& lastId, bool haveNext,
                       const std::string& msg = "");
  // Body bytes exactly as given.
  static AppReply raw(int status, std::string body);
};

struct AppRequest {
  std::string method;
  std::string target;  // path and query exactly as sent
  std::string module;  // the query's "m"
  std::string action;  // the query's "a"
  std::string path;    // the target without its query
  std::map<std::string, std::string> query;
  std::map<std::string, std::string> params;  // multipart parts by name, "sign" included
  std::string contentType;
  bool signValid = false;

  bool has(const std::string& name) const { return params.count(name) != 0; }
  std::string param(const std::string& name) const;
};

class AppServer {
 public:
  using Handler = std::function<AppReply(const AppRequest&)>;

  // The flag and message of the refusal of a request whose sign fails, and of
  // an action nobody answers.
  static constexpr int kBadSignFlag = -1;
  static constexpr const char* kBadSignMessage = "签名错误";
  static constexpr int kUnknownActionFlag = 0;
  static constexpr const char* kUnknownActionMessage = "未知操作";
  static constexpr const char* kPurchaseIdKey = "purchase_id";

  explicit AppServer(AppServerPhrases phrases);
  ~AppServer();
  AppServer(const AppServer&) = delete;
  AppServer& operator=(const AppServer&) = delete;

  // Starts plain HTTP on `port` of 127.0.0.1 (0: a free one); false when it cannot.
  bool start(int port = 0);
  // Starts HTTPS with the given certificate and key (not taken over).
  bool startHttps(X509* certificate, EVP_PKEY* key, int port = 0);
  void stop();

  int port() const { return server_.port(); }
  // The API endpoint the app appends its query to: "<scheme>://127.0.0.1:<port>/?".
  std::string baseURL() const;

  // Queues `reply` as the next answer to module/action.
  void script(const std::string& module, const std::string& action, AppReply reply);
  // The next answer to module/action, whichever answers it, is lost on the
  // way: the action runs (a purchase counts as answered), then the
  // connection closes before the body, as when the network drops.
  void loseNextReply(const std::string& module, const std::string& action);
  // Answers module/action whenever no scripted reply is waiting.
  void setHandler(const std::string& module, const std::string& action, Handler handler);
  // Answers GET requests to `path`; the request's "query" holds their query.
  void setGetHandler(const std::string& path, Handler handler);

  std::vector<AppRequest> requests() const;
  std::vector<AppRequest> requestsTo(const std::string& module, const std::string& action) const;
  void clearRequests();

  // The signatures both sides compute: the request sign over the given
  // parameters ("m" and "a" included, "sign" excluded), and the reply sign of
  // a body.
  std::string requestSign(const std::map<std::string, std::string>& signedParams) const;
  std::string replySign(const std::string& body) const;

 private:
  void handle(const httplib::Request& req, httplib::Response& res);
  AppRequest parse(const httplib::Request& req) const;
  AppReply answer(const AppRequest& request);
  AppReply answerGet(const AppRequest& request);
  AppReply answerPurchase(const AppRequest& request, const Handler& handler);
  void send(const httplib::Request& req, const AppReply& reply, httplib::Response& res);

  const AppServerPhrases phrases_;
  LocalHttpServer server_;
  ReplyScript<AppReply> scripts_;  // by "module/action"
  RequestLog<AppRequest> requests_;

  std::mutex mutex_;
  std::map<std::string, Handler> handlers_;  // by "module/action"
  std::map<std::string, Handler> getHandlers_;  // by path
  std::multiset<std::string> lostReplies_;  // by "module/action"

  std::mutex purchaseMutex_;  // held while a purchase's handler runs
  std::map<std::string, AppReply> purchases_;  // by "module/action/purchase_id"
};

}  // namespace peers
