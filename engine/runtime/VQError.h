#pragma once
// VQError: the outcome of an engine operation, an integer code (0 success)
// and a short English description. An empty description is replaced by the
// standard text of the code from the engine's fixed error table.
//
// Thread safety: a VQError is a plain value with no lock; it belongs to the
// operation that fills it. The code table is read-only and may be read from
// any thread.

#include <cstdint>
#include <string>

#include "engine/runtime/VQBaseObject.h"

namespace velquo {

class VQError : public VQBaseObject {
 public:
  enum VQErrorCode : int32_t {
    NO_ERROR = 0,
    GENERAL_ERROR = 1,
    NETWORK_NOT_AVAILABLE = 2,

    INVALID_APP_KEY = 100,
    INVALID_USER_NAME = 101,
    INVALID_PASSWORD = 102,
    INVALID_URL = 103,

    USER_ALREADY_LOGIN = 200,
    USER_NOT_LOGIN = 201,
    USER_AUTHENTICATION_FAILED = 202,
    USER_ALREADY_EXIST = 203,
    USER_NOT_FOUND = 204,
    USER_ILLEGAL_ARGUMENT = 205,
    USER_LOGIN_ANOTHER_DEVICE = 206,
    USER_REMOVED = 207,
    USER_REG_FAILED = 208,
    UPDATE_APNS_CONFIGS_FAILED = 209,
    USER_PERMISSION_DENIED = 210,

    SERVER_NOT_REACHABLE = 300,
    SERVER_TIMEOUT = 301,
    SERVER_BUSY = 302,
    SERVER_UNKNOWN_ERROR = 303,
    // Raised by the server-list manager when no usable host is known; it has
    // no entry in the table, so its description stays empty.
    SERVER_GET_DNSLIST_FAILED = 304,

    FILE_NOT_FOUND = 400,
    FILE_INVALID = 401,
    FILE_UPLOAD_FAILED = 402,
    FILE_DOWNLOAD_FAILED = 403,

    MESSAGE_INVALID = 500,
    MESSAGE_INCLUDE_ILLEGAL_CONTENT = 501,

    GROUP_INVALID_ID = 600,
    GROUP_ALREADY_JOINED = 601,
    GROUP_NOT_JOINED = 602,
    GROUP_PERMISSION_DENIED = 603,
    GROUP_MEMBERS_FULL = 604,
    GROUP_NOT_EXIST = 605,

    CHATROOM_INVALID_ID = 700,
    CHATROOM_ALREADY_JOINED = 701,
    CHATROOM_NOT_JOINED = 702,
    CHATROOM_PERMISSION_DENIED = 703,
    CHATROOM_MEMBERS_FULL = 704,
    CHATROOM_NOT_EXIST = 705,

    CALL_INVALID_ID = 800,
    CALL_IS_BUSY = 801,
    CALL_REMOTE_OFFLINE = 802,
    CALL_CONNECTION_ERROR = 803,
  };

  // Keeps the code as given (negative values included); an empty
  // description takes the table's text of the code.
  explicit VQError(int32_t code = NO_ERROR, const std::string& description = "");

  // Ignored for a negative code. Otherwise stores the code and the given
  // description, or the table's text when the description is empty.
  void setErrorCode(int32_t code, const std::string& description = "");

  // The table's standard text of a code; empty for a code not in the table.
  static std::string standardDescription(int32_t code);

  int32_t code;
  std::string description;
};

}  // namespace velquo
