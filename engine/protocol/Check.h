#pragma once
// Guards for programming errors in the protocol layer: an enumeration setter
// given a value outside its enumeration, an index outside a list. Input from
// the network never reaches these (parsing does not use the guarded setters),
// so a failure means a caller broke its contract and the program stops.

namespace velquo::protocol {

[[noreturn]] void checkFailed(const char* condition);

#define VQ_CHECK(condition) \
  ((condition) ? static_cast<void>(0) : ::velquo::protocol::checkFailed(#condition))

}  // namespace velquo::protocol
