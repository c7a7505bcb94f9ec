// PNG pictures in the web build, which has no libpng (emscripten's port of it would be
// downloaded): the same 16-colour picture written by a small encoder of its own, an 8-bit palette
// image whose data is deflate's stored blocks. Same interface and failures as platform/png_file.h.
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/picture_file.h"
#include "platform/png_file.h"

namespace {
uint32_t crc32_of(const std::string& bytes, size_t from) {
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = from; i < bytes.size(); ++i) {
    crc ^= static_cast<unsigned char>(bytes[i]);
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

void put_u32(std::string& bytes, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) bytes += static_cast<char>((value >> shift) & 0xFF);
}

void put_chunk(std::string& bytes, const char type[5], const std::string& data) {
  put_u32(bytes, static_cast<uint32_t>(data.size()));
  size_t start = bytes.size();
  bytes.append(type, 4);
  bytes += data;
  put_u32(bytes, crc32_of(bytes, start));
}

// The zlib stream of the filtered rows (filter 0 before each row) in stored blocks.
std::string zlib_stored(const uint8_t* pixels, int width, int height) {
  std::string raw;
  raw.reserve(static_cast<size_t>(height) * (width + 1));
  for (int y = 0; y < height; ++y) {
    raw += '\0';
    raw.append(reinterpret_cast<const char*>(pixels) + static_cast<size_t>(y) * width,
               static_cast<size_t>(width));
  }
  std::string z("\x78\x01", 2);
  constexpr size_t BLOCK = 65535;
  for (size_t at = 0; at < raw.size() || at == 0; at += BLOCK) {
    size_t length = raw.size() - at < BLOCK ? raw.size() - at : BLOCK;
    z += static_cast<char>(at + length >= raw.size() ? 1 : 0);
    z += static_cast<char>(length & 0xFF);
    z += static_cast<char>(length >> 8);
    z += static_cast<char>(~length & 0xFF);
    z += static_cast<char>((~length >> 8) & 0xFF);
    z.append(raw, at, length);
    if (raw.empty()) break;
  }
  uint32_t a = 1, b = 0;
  for (unsigned char c : raw) {
    a = (a + c) % 65521;
    b = (b + a) % 65521;
  }
  put_u32(z, (b << 16) | a);
  return z;
}
}  // namespace

int encode_png_picture(const uint8_t* pixels, int width, int height, const Rgb palette[16],
                       std::string& bytes, const std::string&) {
  bytes.clear();
  if (pixels == nullptr || width <= 0 || height <= 0) return EINVAL;
  bytes.assign("\x89PNG\r\n\x1a\n", 8);
  std::string header;
  put_u32(header, static_cast<uint32_t>(width));
  put_u32(header, static_cast<uint32_t>(height));
  header += std::string("\x08\x03\x00\x00\x00", 5);  // 8 bits, palette, deflate, filter 0, no interlace
  put_chunk(bytes, "IHDR", header);
  std::string colours;
  for (int i = 0; i < 16; ++i) {
    colours += static_cast<char>(palette[i].red);
    colours += static_cast<char>(palette[i].green);
    colours += static_cast<char>(palette[i].blue);
  }
  put_chunk(bytes, "PLTE", colours);
  put_chunk(bytes, "IDAT", zlib_stored(pixels, width, height));
  put_chunk(bytes, "IEND", std::string());
  return 0;
}

int write_png_picture(const std::string& path, const uint8_t* pixels, int width, int height,
                      const Rgb palette[16], const std::string&, std::string*) {
  std::string bytes;
  int failed = encode_png_picture(pixels, width, height, palette, bytes);
  if (failed != 0) return failed;
  return write_picture_file(path, [&](std::FILE* file) {
    return std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  });
}

// The page's pictures need no libpng: the encoder above is the program's own.
bool png_library_loads(const std::string&, std::string&) { return true; }
