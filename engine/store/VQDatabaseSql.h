#pragma once
// Internal to the store: the table and column names of the engine database,
// defined once, and the helpers that build statement texts from fixed
// templates and LIKE patterns that match literally. Values never enter a
// statement text; they are bound.

#include <initializer_list>
#include <string>
#include <string_view>

namespace velquo::db {

inline constexpr const char* kProfile = "profile";
inline constexpr const char* kUserName = "username";
inline constexpr const char* kToken = "token";
inline constexpr const char* kTokenSavedTime = "token_savedtime";
inline constexpr const char* kRosterVersion = "rosterversion";

inline constexpr const char* kMessage = "message";
inline constexpr const char* kMsgId = "msgid";
inline constexpr const char* kMsgTime = "msgtime";
inline constexpr const char* kMsgDirection = "msgdirection";
inline constexpr const char* kConversation = "conversation";
inline constexpr const char* kMsgBody = "msgbody";
inline constexpr const char* kIsRead = "isread";
inline constexpr const char* kIsAcked = "isacked";
inline constexpr const char* kIsDelivered = "isdelivered";
inline constexpr const char* kIsListened = "islistened";
inline constexpr const char* kStatus = "status";
inline constexpr const char* kMsgType = "msgtype";
inline constexpr const char* kBodyType = "bodytype";
inline constexpr const char* kServerTime = "servertime";

inline constexpr const char* kConversationTable = "conversation";
inline constexpr const char* kId = "id";
inline constexpr const char* kType = "type";
inline constexpr const char* kExt = "ext";
inline constexpr const char* kUnreadCount = "unreadcount";

inline constexpr const char* kContact = "contact";
inline constexpr const char* kBlackList = "blacklist";

inline constexpr const char* kGroup = "group";
inline constexpr const char* kGroupId = "groupid";
inline constexpr const char* kGroupSubject = "groupsubject";
inline constexpr const char* kGroupDescription = "groupdescription";
inline constexpr const char* kGroupStyle = "groupstyle";
inline constexpr const char* kMaxUsersCount = "maxuserscount";
inline constexpr const char* kGroupOwner = "groupowner";
inline constexpr const char* kMembers = "members";
inline constexpr const char* kBannedList = "bannedlist";
inline constexpr const char* kIsBlocked = "isblocked";
inline constexpr const char* kMembersCount = "memberscount";

inline constexpr const char* kChatroom = "chatroom";
inline constexpr const char* kChatroomId = "chatroomid";
inline constexpr const char* kChatroomOwner = "chatroomowner";
inline constexpr const char* kChatroomSubject = "chatroomsubject";
inline constexpr const char* kChatroomDescription = "chatroomdescription";

inline constexpr const char* kListSeparator = ",";

// Result columns of the conversation aggregates.
inline constexpr const char* kTotalCount = "totalCount";
inline constexpr const char* kReadCount = "readCount";

inline constexpr const char* kBegin = "BEGIN TRANSACTION;";
inline constexpr const char* kEnd = "END TRANSACTION;";
inline constexpr const char* kRollback = "ROLLBACK TRANSACTION;";

// The escape character of every LIKE pattern the store builds.
inline constexpr char kLikeEscape = '\\';

// The template with each "%s" replaced, in order, by the next name.
std::string format(std::string_view templateText, std::initializer_list<std::string_view> names);

// The fragment with "%", "_" and the escape character escaped.
std::string likeEscaped(const std::string& fragment);

// A bound LIKE pattern matching any text that contains `fragment` literally
// ("%", "_" and the escape character are escaped). Use with " ESCAPE '\'".
std::string containsPattern(const std::string& fragment);

// The text as the message JSON writer writes it, without the quotes, so a
// search matches the stored form of a value.
std::string jsonEscaped(const std::string& text);

// `"key":"value"` as it stands in the stored JSON.
std::string jsonMember(const char* key, const std::string& value);

}  // namespace velquo::db
