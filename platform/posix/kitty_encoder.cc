/*
 * Turns PNG bytes into terminal escape sequences: the whole picture becomes base64 first, then is
 * cut into chunks, the first alone carrying the settings.
 */
#include "platform/posix/kitty_encoder.h"

#include <cstddef>

namespace {
constexpr char BASE64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string base64(const std::string& bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (size_t i = 0; i < bytes.size(); i += 3) {
    // Without the cast, bytes from 0x80 up could sign-extend over the other bits.
    unsigned value = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) value |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) value |= static_cast<unsigned char>(bytes[i + 2]);
    out += BASE64[(value >> 18) & 63];
    out += BASE64[(value >> 12) & 63];
    out += i + 1 < bytes.size() ? BASE64[(value >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? BASE64[value & 63] : '=';
  }
  return out;
}
}  // namespace

std::string kitty_picture(const std::string& png) {
  // A multiple of 4, so no base64 group is split between chunks.
  constexpr size_t CHUNK = 4096;
  std::string data = base64(png);
  std::string out;
  for (size_t at = 0; at < data.size() || at == 0; at += CHUNK) {
    // A full final chunk already counts as last: 3072 bytes give 4096 characters and one chunk, no
    // empty one after it.
    bool last = at + CHUNK >= data.size();
    out += "\x1b_G";
    if (at == 0) out += "a=T,f=100,t=d,q=2,";
    out += last ? "m=0;" : "m=1;";
    out.append(data, at, CHUNK);
    out += "\x1b\\";
    if (data.empty()) break;
  }
  return out;
}
