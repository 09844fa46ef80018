/*
 * Fills an in-memory world from a folder of JSON files and HTML pages, then answers log-in, page
 * and advert requests from it. load() sets the picture origin and lets read() fill the tables;
 * install() then registers handlers that look things up in them. Log-in runs from sendCode(),
 * which stores a code per mobile, through takeCode(), which spends it, to welcome(), which issues
 * the key caller() later checks. What changes while serving is guarded by mutex_, which is not
 * recursive, so code already holding it must call the Locked variants or helpers that take no
 * lock.
 */
#include "tests/peers/world/LocalWorld.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/foundation/JSONSerialization.h"
#include "platform/foundation/Text.h"
#include "tests/peers/world/WorldReplies.h"

namespace peers {
namespace {

using foundation::Digest;
using foundation::Value;

// Digits of a text-message code made for a number without a fixed one.
constexpr unsigned kCodeModulus = 1000000;

// On failure the error starts with the file name, so the caller can pass it on unchanged; on
// success error is left as it was.
std::optional<Value> readJSON(const std::string& folder, const std::string& name, std::string& error) {
  std::ifstream file(folder + "/" + name, std::ios::binary);
  if (!file) {
    error = name + ": cannot be read";
    return std::nullopt;
  }
  std::stringstream text;
  text << file.rdbuf();
  foundation::JSONResult parsed = foundation::JSONSerialization::JSONObjectWithData(text.str());
  if (!parsed.ok()) {
    error = name + ": " + parsed.error;
    return std::nullopt;
  }
  return std::move(parsed.value);
}

// An empty page file yields an empty string, not nullopt: only a file that cannot be opened counts
// as a failure.
std::optional<std::string> readPage(const std::string& folder, const std::string& name, std::string& error) {
  std::ifstream file(folder + "/pages/" + name, std::ios::binary);
  if (!file) {
    error = "pages/" + name + ": cannot be read";
    return std::nullopt;
  }
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

std::vector<std::string> texts(const Value& list) {
  std::vector<std::string> out;
  for (const Value& item : list.arrayValue()) out.push_back(item.stringValue());
  return out;
}

}  // namespace

std::string LocalWorld::defaultFolder() { return TL_WORLD_DATA_DIR; }

std::string LocalWorld::defaultPictureFolder() { return TL_WORLD_PICTURE_DIR; }

std::unique_ptr<LocalWorld> LocalWorld::load(const std::string& folder, const std::string& pictureOrigin,
                                             const std::string& receiptKey, std::string& error) {
  // The constructor is private, so std::make_unique could not call it.
  std::unique_ptr<LocalWorld> world(new LocalWorld());
  // Set before read(), because traveller heads and page pictures are turned into addresses with
  // this origin while loading.
  world->pictureOrigin_ = pictureOrigin;
  world->receiptKey_ = receiptKey;
  // A failed read destroys the half-filled world, so a caller gets either a complete one or null.
  if (!world->read(folder, error)) return nullptr;
  return world;
}

// Parses the whole list of JSON files before storing from them, and stops at the first fault so
// that error describes that one.
bool LocalWorld::read(const std::string& folder, std::string& error) {
  const char* files[] = {"travellers.json", "countries.json", "lives.json", "gifts.json", "money.json",
                         "messages.json",   "carousel.json",  "adverts.json", "badwords.json", "pushes.json",
                         "site.json"};
  std::map<std::string, Value> data;
  for (const char* name : files) {
    std::optional<Value> value = readJSON(folder, name, error);
    if (!value) return false;
    data[name] = std::move(*value);
  }
  // The || skips readMoney() once readTravellers() has failed, which keeps the first error
  // message.
  if (!readTravellers(data["travellers.json"], error) || !readMoney(data["money.json"], error)) return false;
  for (const auto& [code, country] : data["countries.json"].dictionaryValue()) countries_[code] = country;
  lives_ = data["lives.json"];
  messages_ = data["messages.json"];
  carousel_ = data["carousel.json"];
  adverts_ = data["adverts.json"];
  badWords_ = data["badwords.json"]["deny"];
  pushes_ = data["pushes.json"];
  for (const Value& gift : data["gifts.json"].arrayValue()) {
    gifts_.push_back({gift["id"].stringValue(), gift["type"].intValue(), gift["name"].stringValue(),
                      gift["price"].longLongValue(), gift["combo"].boolValue(), gift["pic"].stringValue()});
  }
  // The pointers let one loop check the members in place without copying them. The comma
  // expression sets error and then returns false.
  for (const Value* list : {&lives_, &messages_, &carousel_, &pushes_}) {
    if (!list->isArray()) return error = "lives, messages, carousel and pushes must be lists", false;
  }
  // Only these pages have their picture marks replaced; the site and bucket pages below are stored
  // as read.
  for (const std::string page : {"activity.html", "replay-kyoto.html", "replay-aurora.html"}) {
    const std::optional<std::string> text = readPage(folder, page, error);
    if (!text) return false;
    pages_[page] = withPictureAddresses(*text);
  }
  return readSitePages(data["site.json"], folder, error);
}

// Pairs each section of site.json with the map it fills, so both go through the same checks. Keys
// are the paths served, values the file names under pages/.
bool LocalWorld::readSitePages(const Value& site, const std::string& folder, std::string& error) {
  for (const auto& [part, pages] : {std::pair{"product", &sitePages_}, std::pair{"bucket", &bucketPages_}}) {
    for (const auto& [path, name] : site[part].dictionaryValue()) {
      // Paths are handed to the page server as they stand, so "/about" is accepted while "about"
      // or an empty key fails the load.
      if (path.empty() || path.front() != '/') return error = "site.json: \"" + path + "\" is not a path", false;
      const std::optional<std::string> text = readPage(folder, name.stringValue(), error);
      if (!text) return false;
      (*pages)[path] = *text;
    }
  }
  return true;
}

std::string LocalWorld::withPictureAddresses(std::string page) {
  const std::string mark = std::string(kPagePictureMark) + "/";
  for (std::size_t at = page.find(mark); at != std::string::npos; at = page.find(mark, at)) {
    const std::size_t name = at + mark.size();
    // A name runs up to a quote, a space or ">"; with none of them left it runs to the end of the
    // page.
    const std::size_t end = page.find_first_of("\"' >", name);
    // The name must be taken before the replacement, which shifts the positions in at, name and
    // end.
    pagePictures_.insert(page.substr(name, end == std::string::npos ? std::string::npos : end - name));
    // Only the mark without its slash is replaced, so the slash stays to separate origin and name.
    page.replace(at, std::string(kPagePictureMark).size(), pictureOrigin_);
    // Searching resumes after the inserted origin, so inserted text is not scanned again and the
    // loop moves forward.
    at += pictureOrigin_.size();
  }
  return page;
}

// Spreads each entry over the traveller list and the tables keyed by traveller id. It takes no
// lock because load() has not yet handed the world to anyone.
bool LocalWorld::readTravellers(const Value& list, std::string& error) {
  if (!list.isArray() || list.count() == 0) return error = "travellers.json: a list of travellers", false;
  for (const Value& entry : list.arrayValue()) {
    WorldTraveller traveller;
    traveller.id = entry["id"].stringValue();
    traveller.name = entry["username"].stringValue();
    traveller.mobile = entry["mobile"].stringValue();
    traveller.smsCode = entry["sms_code"].stringValue();
    traveller.messagingName = entry["messaging"]["name"].stringValue();
    traveller.messagingPassword = entry["messaging"]["password"].stringValue();
    traveller.host = entry["host"].boolValue();
    const Value& account = entry["platform"];
    if (account.isDictionary()) {
      traveller.platformAccount = {account["type"].stringValue(),     account["id"].stringValue(),
                                   account["union_id"].stringValue(), account["nickname"].stringValue(),
                                   pictureURL(entry["head"].stringValue()), entry["sex"].stringValue()};
    }
    // The traveller joins the list only at the end of the loop body, so a match here is an earlier
    // entry with the same id. The "this->" is needed because the local variable hides the method.
    if (traveller.id.empty() || traveller.mobile.empty() || this->traveller(traveller.id)) {
      return error = "travellers.json: every traveller needs its own id and a mobile", false;
    }
    Value profile = Value::makeDictionary();
    // Only keys present in the entry are copied, so a missing field stays absent from the profile.
    // The spellings must match the data's keys exactly.
    for (const char* key : {"username", "sex", "signature", "country", "province", "city", "head", "live_all_dur",
                            "received_prasie_num", "new", "km_go_type"}) {
      if (entry.containsKey(key)) profile.setObject(entry[key], key);
    }
    profiles_[traveller.id] = profile;
    // Gift income and the balance number both start at 0, whatever the opening balance.
    books_[traveller.id] = {entry["balance"].longLongValue(), entry["mileage"].longLongValue(), 0, 0};
    visitedCountries_[traveller.id] = texts(entry["countries"]);
    // Pair order carries the meaning: follower first here, host first in the bans below. The ids
    // are not looked up, so an entry may name a traveller further down the list.
    for (const std::string& followed : texts(entry["follows"])) follows_.insert({traveller.id, followed});
    for (const std::string& banned : texts(entry["bans"])) bans_.insert({traveller.id, banned});
    if (entry["refuses_followers"].boolValue()) refusesFollowers_.insert(traveller.id);
    if (entry["unread_messages"].boolValue()) unreadMessages_.insert(traveller.id);
    if (traveller.host) hosts_.insert(traveller.id);
    // Must come last: the move empties the local traveller, whose id the lines above use as key.
    travellers_.push_back(std::move(traveller));
  }
  return true;
}

// The handlers capture this world and the world keeps the server's address, so the world must
// outlive request handling and the server must live as long as pageURL() may ask it.
void LocalWorld::install(AppServer& server) {
  {
    // The lock covers only the pointer and is released before the installers run; one that locked
    // mutex_ itself would otherwise deadlock.
    std::lock_guard lock(mutex_);
    server_ = &server;
  }
  installLogin(server);
  installPeople(server);
  installLives(server);
  installMoney(server);
  installPages(server);
}

void LocalWorld::setBroadcastingLives(LiveSource source) {
  std::lock_guard lock(mutex_);
  broadcasting_ = std::move(source);
}

void LocalWorld::setSaleListener(SaleListener listener) {
  std::lock_guard lock(mutex_);
  saleListener_ = std::move(listener);
}

void LocalWorld::setBanListener(BanListener listener) {
  std::lock_guard lock(mutex_);
  banListener_ = std::move(listener);
}

// Takes no lock, since the list does not change after loading, so it can be called with or without
// mutex_ held. The pointer stays valid as long as the world does.
const WorldTraveller* LocalWorld::traveller(const std::string& uid) const {
  const auto found =
      std::find_if(travellers_.begin(), travellers_.end(), [&](const WorldTraveller& t) { return t.id == uid; });
  return found == travellers_.end() ? nullptr : &*found;
}

Value LocalWorld::userDic(const std::string& uid, const std::string& viewerUid) const {
  const WorldTraveller* found = traveller(uid);
  std::lock_guard lock(mutex_);
  return found ? userDicLocked(*found, viewerUid) : Value();
}

// Without an "accesskey" the "Luid" alone decides. A key that is sent must equal the one from the
// latest log-in, so a traveller who has not logged in yet fails with any key.
const WorldTraveller* LocalWorld::caller(const AppRequest& request) const {
  const WorldTraveller* found = traveller(request.param("Luid"));
  if (!found || !request.has("accesskey")) return found;
  std::lock_guard lock(mutex_);
  const auto key = accessKeys_.find(found->id);
  return key != accessKeys_.end() && key->second == request.param("accesskey") ? found : nullptr;
}

std::string LocalWorld::codeSentTo(const std::string& mobile) const {
  std::lock_guard lock(mutex_);
  const auto it = codes_.find(mobile);
  return it == codes_.end() ? std::string() : it->second;
}

// A match erases the code, so it works once; a mismatch leaves it for another try. Comparing and
// erasing under one lock keeps two simultaneous requests from both spending it.
bool LocalWorld::takeCode(const AppRequest& request) {
  std::lock_guard lock(mutex_);
  const auto it = codes_.find(request.param("mobile"));
  if (it == codes_.end() || request.param("code") != Digest::md5(it->second)) return false;
  codes_.erase(it);
  return true;
}

bool LocalWorld::mayBroadcast(const std::string& uid) const {
  std::lock_guard lock(mutex_);
  return hosts_.count(uid) != 0;
}

std::string LocalWorld::pictureURL(const std::string& name) const {
  if (name.empty() || name.find("://") != std::string::npos) return name;
  return pictureOrigin_ + "/" + name;
}

// A page origin set by setPageOrigin() wins over the installed server's; with neither the result
// is empty. It must not lock mutex_, because advert() reaches it through targetOf() while holding
// it.
std::string LocalWorld::pageURL(const std::string& name) const {
  if (name.empty()) return std::string();
  if (!pageOrigin_.empty()) return pageOrigin_ + kPagePrefix + name;
  if (!server_) return std::string();
  const std::string base = server_->baseURL();
  return base.substr(0, base.find('/', base.find("//") + 2)) + kPagePrefix + name;
}

// The presence of "page" decides, not its value: an empty page gives an empty address rather than
// falling back to the host.
Value LocalWorld::targetOf(const Value& entry) const {
  return entry.containsKey("page") ? Value(pageURL(entry["page"].stringValue())) : entry["host"];
}

void LocalWorld::setPageOrigin(std::string origin) { pageOrigin_ = std::move(origin); }

void LocalWorld::addPagesTo(WebPageServer& server) const {
  for (const auto& [name, body] : pages_) {
    server.setPage(kPagePrefix + name, WebPage(body));
  }
  for (const auto& [path, body] : sitePages_) server.setPage(path, WebPage(body));
}

const std::map<std::string, std::string>& LocalWorld::bucketPages() const { return bucketPages_; }

// Gathers names into a set, so a picture used in several places appears once, and empty names are
// left out. The lock is needed for the profiles, which can be edited while serving.
std::set<std::string> LocalWorld::pictureNames() const {
  std::lock_guard lock(mutex_);
  std::set<std::string> names;
  const auto add = [&](const Value& name) {
    if (!name.stringValue().empty()) names.insert(name.stringValue());
  };
  for (const auto& [uid, profile] : profiles_) add(profile["head"]);
  for (const auto& [code, country] : countries_) add(country["flag"]);
  for (const Value& live : lives_.arrayValue()) add(live["cover"]);
  for (const Value& message : messages_.arrayValue()) add(message["pic"]);
  for (const Value& entry : carousel_.arrayValue()) add(entry["pic"]);
  for (const auto& [place, advert] : adverts_.dictionaryValue()) add(advert["pic"]);
  for (const Gift& gift : gifts_) add(gift.picture);
  names.insert(pagePictures_.begin(), pagePictures_.end());
  return names;
}

// pictureNames() has released the lock by the time files are read. A missing file ends the loop,
// but pictures added before it stay on the server.
bool LocalWorld::addPicturesTo(PictureServer& server, const std::string& folder, std::string& error) const {
  for (const std::string& name : pictureNames()) {
    std::ifstream file(folder + "/" + name, std::ios::binary);
    if (!file) return error = "picture " + name + " is not in " + folder, false;
    std::stringstream bytes;
    bytes << file.rdbuf();
    server.addPicture(name, bytes.str(), "image/png");
  }
  return true;
}

// Log-in.

void LocalWorld::installLogin(AppServer& server) {
  // The app calls this first and "loginNew" second; the two are linked only by the code stored
  // under the mobile.
  server.setHandler("User", "sendSmsCode", [this](const AppRequest& r) { return sendCode(r); });
  server.setHandler("User", "loginNew", [this](const AppRequest& r) { return login(r); });
  server.setHandler("User", "pfLogin", [this](const AppRequest& r) { return platformLogin(r); });
  server.setHandler("User", "bindUnionid", [this](const AppRequest& r) { return bindWeChat(r); });
  server.setGetHandler(kTextMessagesPath, [this](const AppRequest& r) { return textMessages(r); });
}

AppReply LocalWorld::sendCode(const AppRequest& request) {
  const std::string mobile = request.param("mobile");
  if (mobile.empty() || request.param("ak") != Digest::md5(Digest::md5(mobile))) return refusal("手机号有误");
  const auto known = std::find_if(travellers_.begin(), travellers_.end(),
                                  [&](const WorldTraveller& t) { return t.mobile == mobile; });
  // A number without a traveller still gets a code; that it has no account shows only at login().
  std::string code = known == travellers_.end() ? std::string() : known->smsCode;
  if (code.empty()) {
    // Room for six digits and the terminating zero. The modulus keeps the number at 999999 or
    // below, and the padding turns 42 into "000042".
    char random[8];
    std::snprintf(random, sizeof random, "%06u",
                  static_cast<unsigned>(foundation::SecureRandom::uint32() % kCodeModulus));
    code = random;
  }
  // Locks only for the store, which replaces any code sent to this mobile before.
  std::lock_guard lock(mutex_);
  codes_[mobile] = code;
  return accepted("验证码已发送");
}

// Reads the code without spending it, so it can be fetched repeatedly until a log-in takes it;
// after that the answer is 404.
AppReply LocalWorld::textMessages(const AppRequest& request) const {
  const auto mobile = request.query.find("mobile");
  const std::string code = mobile == request.query.end() ? std::string() : codeSentTo(mobile->second);
  if (code.empty()) return AppReply::raw(404, "");
  AppReply reply = AppReply::raw(200, kTextMessagePrefix + code);
  reply.contentType = "text/plain; charset=utf-8";
  return reply;
}

AppReply LocalWorld::login(const AppRequest& request) {
  const std::string mobile = request.param("mobile");
  // The code is spent before the account is looked up, so a number without an account needs a new
  // code for its next try.
  if (!takeCode(request)) return refusal("验证码错误");
  const auto account = std::find_if(travellers_.begin(), travellers_.end(),
                                    [&](const WorldTraveller& t) { return t.mobile == mobile; });
  if (account == travellers_.end()) return refusal(kNoAccountMessage);
  return welcome(*account);
}

// Takes the lock itself, so it must be called without it; the user dictionary therefore comes from
// userDicLocked(), as userDic() would lock again.
AppReply LocalWorld::welcome(const WorldTraveller& traveller) {
  std::lock_guard lock(mutex_);
  const std::string accessKey = Digest::md5(traveller.id + "|" + std::to_string(foundation::SecureRandom::uint32()) +
                                            "|" + std::to_string(foundation::SecureRandom::uint32()));
  // Overwrites the key of an earlier log-in, which caller() refuses from then on.
  accessKeys_[traveller.id] = accessKey;
  Value user = userDicLocked(traveller, traveller.id);
  user.setObject(accessKey, "accesskey");
  user.setObject(traveller.messagingPassword, "zq_password");
  return accepted("登录成功", Value::Dictionary{{"user", user}});
}

// Pages, adverts.

void LocalWorld::installPages(AppServer& server) {
  server.setGetHandler(kAdvertPath, [this](const AppRequest& r) { return advert(r); });
  server.setGetHandler(kAdvertClickPath, [](const AppRequest&) { return accepted(""); });
  for (const auto& [name, body] : pages_) {
    // One handler serves all these routes: it captures only the world, and page() finds the body
    // again from the request path.
    server.setGetHandler(kPagePrefix + name, [this](const AppRequest& r) { return page(r); });
  }
}

AppReply LocalWorld::page(const AppRequest& request) const {
  // Drops the prefix's five characters, so "/web/activity.html" looks up "activity.html". A path
  // shorter than the prefix would make substr() throw; the registered routes all begin with it.
  const auto found = pages_.find(request.path.substr(std::string(kPagePrefix).size()));
  if (found == pages_.end()) return AppReply::raw(404, "");
  AppReply reply = AppReply::raw(200, found->second);
  reply.contentType = "text/html; charset=utf-8";
  return reply;
}

// Holds the lock throughout, so that counting a fetch and deciding on withdrawal are one step for
// simultaneous requests.
AppReply LocalWorld::advert(const AppRequest& request) {
  const auto place = request.query.find("adplace_id");
  std::lock_guard lock(mutex_);
  const Value& entry = place == request.query.end() ? Value::null() : adverts_[place->second];
  // "No advert" names its place with a negative type, so the app drops what it kept for the place.
  const Value none = Value::Dictionary{
      {"type", kNoAdvertType}, {"adplace_id", place == request.query.end() ? std::string() : place->second}};
  // Also catches a request without "adplace_id", whose entry is null; past this point place is
  // known to be a valid iterator.
  if (!entry.isDictionary()) return AppReply::envelope(0, kNoAdvertMessage, none);
  // An advert with "withdrawn_after" N is withdrawn once it was fetched N times.
  const int fetched = advertFetches_[place->second]++;
  // The count holds the fetches before this one: with N = 2 the first two see 0 and 1 and get the
  // advert, and the third sees 2 and does not.
  if (entry.containsKey("withdrawn_after") && fetched >= entry["withdrawn_after"].intValue()) {
    return AppReply::envelope(0, kNoAdvertMessage, none);
  }
  Value advert = Value::Dictionary{{"adplace_id", place->second},
                                   {"ad_id", entry["ad_id"]},
                                   {"type", entry["type"]},
                                   {"ad_name", entry["ad_name"]},
                                   {"ad_desc", entry["ad_desc"]},
                                   {"has_pad", entry["has_pad"]},
                                   {"show_freq", entry["show_freq"]}};
  advert.setObject(targetOf(entry), "id");
  const std::string picture = pictureURL(entry["pic"].stringValue());
  // The data has one picture per advert, so every size the reply names carries the same address.
  for (const char* key : {"pic", "iphone_pic", "iphone5_pic", "iphone6_pic", "iphone6p_pic", "pad_pic"}) {
    advert.setObject(picture, key);
  }
  return AppReply::envelope(1, "", advert);
}

}  // namespace peers
