/*
 * Turns Base64 text into bytes and back, and decrypts AES-256 data with OpenSSL. To read an
 * encrypted text, a caller decodes it first and passes the bytes to aes256Decrypt with the key.
 * The functions share no state, and both decoding directions report failure as an empty optional.
 */
#include "engine/client/VQDataUtil.h"

#include <openssl/evp.h>

#include <memory>

namespace vqsdk {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr size_t kAesKeyBytes = 32;
constexpr size_t kAesBlockBytes = 16;

// Gives the 6-bit value of a Base64 character, the inverse of indexing kAlphabet: 'A' is 0, 'a'
// 26, '0' 52 and '/' 63. The -1 lets the decoder skip everything else.
int sextet(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

std::optional<foundation::Data> VQDataUtil::dataWithBase64EncodedString(const std::string& text) {
  foundation::Data out;
  uint32_t accumulator = 0;
  int pending = 0;
  for (unsigned char c : text) {
    const int value = sextet(c);
    if (value < 0) continue;
    accumulator = (accumulator << 6) | static_cast<uint32_t>(value);
    // Four characters carry 24 bits, which make three bytes: "TWFu" has the values 19, 22, 5 and
    // 46 and gives "Man".
    if (++pending == 4) {
      out.push_back(static_cast<uint8_t>(accumulator >> 16));
      out.push_back(static_cast<uint8_t>(accumulator >> 8));
      out.push_back(static_cast<uint8_t>(accumulator));
      accumulator = 0;
      pending = 0;
    }
  }
  // Two leftover characters hold 12 bits, of which the low 4 are filler: "TQ" is 19 and 16, so
  // 1232 >> 4 gives 77, "M". Three hold 18 bits with 2 of filler. One alone has only 6 bits, too
  // few for a byte.
  if (pending == 2) {
    out.push_back(static_cast<uint8_t>(accumulator >> 4));
  } else if (pending == 3) {
    out.push_back(static_cast<uint8_t>(accumulator >> 10));
    out.push_back(static_cast<uint8_t>(accumulator >> 2));
  }
  if (out.empty()) return std::nullopt;
  return out;
}

std::string VQDataUtil::base64EncodedString(const foundation::Data& data, size_t wrapWidth) {
  // Rounding down keeps a group of four from being split across lines: 78 becomes 76, and 1 to 3
  // become 0, which means no wrapping.
  const size_t width = wrapWidth / 4 * 4;
  std::string out;
  size_t lineLength = 0;
  auto put = [&](const char group[4], bool last) {
    out.append(group, 4);
    lineLength += 4;
    if (width != 0 && lineLength == width && !last) {
      out += "\r\n";
      lineLength = 0;
    }
  };
  size_t i = 0;
  for (; i + 3 <= data.size(); i += 3) {
    const uint32_t n = (data[i] << 16) | (data[i + 1] << 8) | data[i + 2];
    const char group[4] = {kAlphabet[(n >> 18) & 63], kAlphabet[(n >> 12) & 63], kAlphabet[(n >> 6) & 63],
                           kAlphabet[n & 63]};
    put(group, false);
  }
  const size_t rest = data.size() - i;
  if (rest > 0) {
    // Missing bytes count as zero bits, and "=" stands for each group character without data, so
    // the single byte "M" becomes "TQ==".
    const uint32_t n = (data[i] << 16) | (rest == 2 ? data[i + 1] << 8 : 0);
    const char group[4] = {kAlphabet[(n >> 18) & 63], kAlphabet[(n >> 12) & 63],
                           rest == 2 ? kAlphabet[(n >> 6) & 63] : '=', '='};
    put(group, true);
  }
  return out;
}

std::optional<foundation::Data> VQDataUtil::aes256Decrypt(const foundation::Data& cipher,
                                                          const foundation::Data& key) {
  // The cipher reads 32 key bytes whatever the buffer's size, so a shorter key must be refused
  // here; bytes beyond 32 are ignored.
  if (key.size() < kAesKeyBytes || cipher.empty()) return std::nullopt;
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(EVP_CIPHER_CTX_new(),
                                                                          &EVP_CIPHER_CTX_free);
  // ECB uses no initialization vector, hence the null last argument. Padding stays on, which is
  // OpenSSL's default.
  if (!context || EVP_DecryptInit_ex(context.get(), EVP_aes_256_ecb(), nullptr, key.data(), nullptr) != 1) {
    return std::nullopt;
  }
  // OpenSSL may need up to one block more than the input length while decrypting.
  foundation::Data plain(cipher.size() + kAesBlockBytes);
  int written = 0;
  int finalBytes = 0;
  // The update holds back the last block until the final call has checked and removed its padding,
  // so the final bytes go right after `written`. Input that is not a multiple of 16 bytes fails
  // there.
  if (EVP_DecryptUpdate(context.get(), plain.data(), &written, cipher.data(), static_cast<int>(cipher.size())) != 1 ||
      EVP_DecryptFinal_ex(context.get(), plain.data() + written, &finalBytes) != 1) {
    return std::nullopt;
  }
  // Cuts the buffer to the real text: 32 cipher bytes holding 20 characters give 16 from the
  // update and 4 from the final call.
  plain.resize(static_cast<size_t>(written + finalBytes));
  return plain;
}

}  // namespace vqsdk
