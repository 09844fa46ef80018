/*
 * Converts between raw bytes and spaced uppercase hex text, so that tests can compare serialised
 * messages in readable form.
 */
#pragma once
// Helpers for golden-byte tests: bytes written as "08 00 4A 00" and back.

#include <cstdio>
#include <string>
#include <string_view>

namespace velquo::protocol::protocoltest {

// Characters that are not hex digits are skipped, so spacing is free. Digits pair up across gaps,
// and a last unpaired digit adds no byte.
inline std::string bytes(std::string_view hexText) {
  std::string out;
  unsigned value = 0;
  int digits = 0;
  for (char c : hexText) {
    int nibble = c >= '0' && c <= '9'   ? c - '0'
                 : c >= 'A' && c <= 'F' ? c - 'A' + 10
                 : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                        : -1;
    if (nibble < 0) continue;
    value = value * 16 + static_cast<unsigned>(nibble);
    if (++digits == 2) {
      out.push_back(static_cast<char>(value));
      value = 0;
      digits = 0;
    }
  }
  return out;
}

inline std::string hex(std::string_view data) {
  std::string out;
  char buffer[4];
  // Read as unsigned, because a negative char would be sign-extended and F5 would format as
  // FFFFFFF5.
  for (unsigned char c : data) {
    std::snprintf(buffer, sizeof buffer, "%02X", c);
    if (!out.empty()) out += ' ';
    out += buffer;
  }
  return out;
}

}  // namespace velquo::protocol::protocoltest
